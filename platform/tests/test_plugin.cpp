// A plug-in for the library-loading tests.
extern "C" __attribute__((visibility("default"))) int PluginAnswer() { return 42; }

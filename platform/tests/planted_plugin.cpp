// What another account puts in place of a plug-in: the same export, another answer.
extern "C" __attribute__((visibility("default"))) int PluginAnswer() { return 666; }

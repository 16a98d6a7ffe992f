// A library that a test plug-in finds beside itself.
extern "C" int OriginBesideAnswer() { return 5; }

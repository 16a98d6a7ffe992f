// A test plug-in that needs a library beside itself, found through RUNPATH $ORIGIN.
extern "C" int OriginBesideAnswer();
extern "C" int OriginAnswer() { return OriginBesideAnswer(); }

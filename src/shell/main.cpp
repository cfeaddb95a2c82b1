// The executable's entry point. The program's own main is TalveroMain, so that tests can run it
// in-process on the test desktop.
int TalveroMain(int iArgc, char* szArg[]);

int main(int argc, char* argv[]) { return TalveroMain(argc, argv); }

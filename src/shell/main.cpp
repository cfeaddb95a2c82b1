// The executable's entry point. The program's own main is TalveroMain, so that tests can run it
// in-process on the test desktop. The desktop answers its own options first (--help,
// --version, and "--" before a directory whose name begins with "-").
#include "pmapi.h"

int TalveroMain(int iArgc, char* szArg[]);

int main(int argc, char* argv[]) {
  int iExit = 0;
  if (!DeskOptions(&argc, argv, &iExit)) return iExit;
  return TalveroMain(argc, argv);
}

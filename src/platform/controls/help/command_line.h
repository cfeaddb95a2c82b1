// The desktop's own command line (DeskOptions in pmapi.h): the words it answers itself, and the
// texts it answers with, written from the key table (help_keys.h).
#pragma once

#include <string>

namespace plat::help {

enum class DeskOption {
  None,          // the program's argument, or none: everything goes to the program as it came
  Help,          // "--help"
  Version,       // "--version"
  EndOfOptions,  // "--": taken away, the next argument is the program's even if it begins with "-"
};

// What the first argument asks of the desktop. Only the exact words count.
DeskOption FirstOption(int argc, const char* const argv[]);

// The usage "--help" writes: the argument, the keys (laid out for `cols` columns), where the
// documentation is.
std::string UsageText(int cols = 80);
// What "--version" writes: "talvero" and the project's version, with a line end.
std::string VersionText();

}  // namespace plat::help

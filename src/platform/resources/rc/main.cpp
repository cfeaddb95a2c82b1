// talvero_rc: compiles a resource script into a C++ source that registers its resources.
//
//     talvero_rc SCRIPT.rc -o OUTPUT.cpp
//
// On an error it prints "file:line: error: message", writes nothing and exits with status 1, so
// that the build stops there.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "resources/rc/script.h"

namespace {

int Usage() {
  std::cerr << "usage: talvero_rc SCRIPT.rc -o OUTPUT.cpp\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (input.empty() && !arg.empty() && arg[0] != '-') {
      input = arg;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty()) return Usage();

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << input << ": error: cannot read the script\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  plat::rc::ParseResult parsed = plat::rc::ParseScript(text.str(), input);
  if (!parsed.ok) {
    std::cerr << parsed.error << "\n";
    return 1;
  }
  std::string source = plat::rc::EmitCpp(parsed.script, input);

  // Written beside the output and renamed over it, so that an interrupted run never leaves a
  // half-written source that the build would take for finished.
  std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out.flush()) {
      std::cerr << output << ": error: cannot write the generated source\n";
      std::remove(temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::cerr << output << ": error: cannot write the generated source\n";
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}

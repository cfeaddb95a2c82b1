/*
 * Classifies the first command-line argument and acts on it before the program reads the rest.
 * DeskOptions returns TRUE when the program should carry on, with a leading "--" removed, and
 * FALSE once the usage or version text has been written, with *piExit telling whether that worked.
 */
#include "controls/help/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/help/help_keys.h"
#include "controls/help/help_lines.h"
#include "display/surface.h"
#include "pmapi.h"

#ifndef TALVERO_VERSION
#error "TALVERO_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace plat::help {
namespace {

// The key rows are indented under their headings.
constexpr int kIndent = 2;

}  // namespace

DeskOption FirstOption(int argc, const char* const argv[]) {
  // Only argv[1] is looked at, so "--help" after a directory goes to the program untouched.
  if (argc < 2 || argv[1] == nullptr) return DeskOption::None;
  if (std::strcmp(argv[1], "--help") == 0) return DeskOption::Help;
  if (std::strcmp(argv[1], "--version") == 0) return DeskOption::Version;
  if (std::strcmp(argv[1], "--") == 0) return DeskOption::EndOfOptions;
  return DeskOption::None;
}

std::string UsageText(int cols) {
  std::string out =
      "Usage: talvero [DIRECTORY]\n"
      "       talvero -- DIRECTORY\n"
      "       talvero --help | --version\n"
      "\n"
      "Opens a window on DIRECTORY (default: the current directory) that shows it and\n"
      "every directory below it. \"--\" ends the options, for a DIRECTORY whose name\n"
      "begins with \"-\".\n"
      "\n"
      "Keys (F1 shows them in the desktop):\n";
  // Key rows are indented afterwards, so the layout gets that much less: 78 of 80 columns.
  const HelpText text = LayOutHelp(cols - kIndent);
  for (const HelpLine& line : text.lines) {
    std::string row;
    if (line.heading) {
      row = "\n" + line.keys;
    } else if (!line.keys.empty() || !line.does.empty()) {
      row = std::string(kIndent, ' ') + line.keys;
      // With doesCol 20, keys 6 cells wide get 14 spaces; keys of 20 or more still get one.
      if (!line.does.empty())
        row += std::string(static_cast<size_t>(std::max(1, text.doesCol - TextCells(line.keys))),
                           ' ') +
               line.does;
    }
    // Wholly empty lines are dropped; the blank line before a heading comes from its own "\n".
    if (!row.empty()) out += row + "\n";
  }
  out +=
      "\n"
      "More: the manual page (man talvero), README.md and docs/ of the source.\n";
  return out;
}

std::string VersionText() { return std::string("talvero ") + TALVERO_VERSION + "\n"; }

}  // namespace plat::help

BOOL DeskOptions(int* piArgc, char* apszArgv[], int* piExit) {
  using plat::help::DeskOption;
  *piExit = 0;
  const DeskOption option = plat::help::FirstOption(*piArgc, apszArgv);
  if (option == DeskOption::None) return TRUE;
  // "talvero -- -x" leaves argc 2 and "-x" in argv[1]; a second "--" would stay.
  if (option == DeskOption::EndOfOptions) {
    // argv[argc] is the terminating null pointer: it moves down with the rest.
    for (int i = 1; i < *piArgc; ++i) apszArgv[i] = apszArgv[i + 1];
    --*piArgc;
    return TRUE;
  }
  const std::string text =
      option == DeskOption::Help ? plat::help::UsageText() : plat::help::VersionText();
  // fwrite may only fill the buffer, so a full disk can show up first in the fflush below.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  *piExit = written && std::fflush(stdout) == 0 ? 0 : 1;
  return FALSE;
}

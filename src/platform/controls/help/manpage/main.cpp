// talvero_manpage: a build-time tool that writes the manual page talvero.1 from the key table
// (help_keys.h), so that the page lists exactly the keys the help window shows.
//
//   talvero_manpage VERSION OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "controls/help/help_keys.h"

namespace {

// Text as roff reads it: a backslash is written as "\e", a minus as "\-" (so that keys and
// options are not hyphens), and a line that would begin with a control character gets "\&".
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

void WritePage(std::ostream& out, std::string_view version) {
  out << ".TH TALVERO 1 \"\" \"talvero " << Roff(version) << "\" \"User Commands\"\n"
      << ".SH NAME\n"
      << "talvero \\- a multi\\-window directory browser for the terminal\n"
      << ".SH SYNOPSIS\n"
      << ".B talvero\n"
      << ".RI [ DIRECTORY ]\n"
      << ".br\n"
      << ".B talvero \\-\\-\n"
      << ".I DIRECTORY\n"
      << ".br\n"
      << ".B talvero\n"
      << ".BR \\-\\-help \" | \" \\-\\-version\n"
      << ".SH DESCRIPTION\n"
      << ".B talvero\n"
      << "opens a window on\n"
      << ".I DIRECTORY\n"
      << "(default: the current directory) that shows it and every directory below it in a\n"
      << "container with five views. A context menu switches views, sorts, arranges icons,\n"
      << "opens windows on subdirectories and brings other windows forward; editing a name in\n"
      << "place renames the entry on disk. The program ends when its last window is closed.\n"
      << ".SH OPTIONS\n"
      << "Only these exact words are options, and only as the first argument. Every other\n"
      << "argument goes to the program as it came: the first is the directory, further ones\n"
      << "are ignored.\n"
      << ".TP\n"
      << ".B \\-\\-help\n"
      << "Print a short usage with the keys and exit.\n"
      << ".TP\n"
      << ".B \\-\\-version\n"
      << "Print the version and exit.\n"
      << ".TP\n"
      << ".B \\-\\-\n"
      << "End of the options: the next argument is the directory, even if its name begins\n"
      << "with \"\\-\".\n"
      << ".SH KEYS\n"
      << "F1 shows these keys in the desktop, in a window of its own.\n";
  for (const plat::help::KeyGroup& g : plat::help::KeyGroups()) {
    out << ".SS " << Roff(g.heading) << "\n";
    for (const plat::help::KeyRow& r : g.rows)
      out << ".TP\n.B " << Roff(r.keys) << "\n" << Roff(r.does) << "\n";
  }
  out << ".SH EXIT STATUS\n"
      << "0.\n"
      << ".SH SEE ALSO\n"
      << "README.md and the design notes in docs/ of the source.\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: talvero_manpage VERSION OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  WritePage(out, argv[1]);
  out.close();
  if (!out) {
    std::cerr << "talvero_manpage: cannot write " << argv[2] << "\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}

// Host file names and the names the kernel shows for them. The program takes "\" for a
// separator, so a host name cannot reach it as it stands; the two forms are one-to-one:
//
//   host "\"                     kernel U+E05C, the backslash stand-in (drawn as "\")
//   host U+E05C, U+E05D, U+E05E  kernel U+E05D followed by that character (the name escape)
//   anything else                itself, byte for byte (invalid UTF-8 included)
//
// A host name whose kernel form would pass the 255 bytes an entry holds (a long name with
// backslashes or escaped characters) is shown abbreviated: as much of its kernel form as fits
// in 236 bytes, cut between characters, then U+E05E, the abbreviation mark (drawn as "~"), then
// 16 upper-case hexadecimal digits of a 64-bit hash of the whole host name. An abbreviated name
// is turned back by looking in its directory for the host name that gives exactly that form.
//
// A kernel name that no host name gives (U+E05D before anything but the three characters it
// escapes, or at the end) names nothing: it is refused as an invalid name.
#pragma once

#include <string>
#include <string_view>

#include "pmapi.h"

namespace plat {

inline constexpr char32_t kBackslashStandIn = 0xE05C;
inline constexpr const char* kBackslashStandInUtf8 = "\xEE\x81\x9C";
inline constexpr char32_t kNameEscape = 0xE05D;
inline constexpr const char* kNameEscapeUtf8 = "\xEE\x81\x9D";
inline constexpr char32_t kAbbreviationMark = 0xE05E;
inline constexpr const char* kAbbreviationMarkUtf8 = "\xEE\x81\x9E";

namespace kernel {

// The kernel name for a host name: at most 255 bytes, and no two host names give the same one.
std::string KernelNameFromHost(std::string_view hostName);
// The same appended to *out, which allocates nothing for a name that is its own kernel name once
// *out has room.
void AppendKernelNameFromHost(std::string_view hostName, std::string* out);

// The host name that a kernel name stands for. `hostDir` is the host directory the name is
// in, searched only for an abbreviated name. ERROR_INVALID_NAME for a kernel name no host name
// gives, ERROR_FILE_NOT_FOUND for an abbreviated name nothing in the directory gives.
APIRET HostNameFromKernel(std::string_view hostDir, std::string_view kernelName,
                          std::string* hostName);

// True when a host name is its own kernel name (the common case, and the only one in which a
// kernel name may be looked up as a host name directly).
bool IsOwnKernelName(std::string_view hostName);

}  // namespace kernel
}  // namespace plat

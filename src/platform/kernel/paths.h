// Kernel paths and host paths. The platform has one drive, C:, whose root is the host's "/".
// A kernel path may use "\" or "/" as separators, may be relative to the process's working
// directory and may begin with "C:" ("C:" alone is the root). A backslash inside a host name
// travels through the kernel as kBackslashStandIn (kernel/names.h); these functions are the
// only place where the two forms meet.
#pragma once

#include <string>
#include <string_view>

#include "pmapi.h"

namespace plat::kernel {

// Strips a leading drive from `path`. "C:" or "c:" gives NO_ERROR with *rest the text behind
// it and *hadDrive true; another letter and a colon gives ERROR_INVALID_DRIVE; a path without
// a drive gives NO_ERROR with *rest = path.
APIRET SplitDrive(std::string_view path, std::string_view* rest, bool* hadDrive);

// The host path for the part of a kernel path behind its drive: separators become "/", the
// stand-in becomes "\", repeated separators collapse, and a relative path (also the empty one)
// is put under the working directory. The result is absolute.
std::string HostPathFromRest(std::string_view rest);

// The whole translation: drive, then HostPathFromRest; "C:" alone is the root.
APIRET HostPathFromKernel(std::string_view path, std::string* host);

// A host file name as the kernel shows it: each "\" becomes the stand-in.
std::string KernelNameFromHost(std::string_view hostName);

// An absolute host path as the kernel writes a directory: without the leading "/", with "\"
// between components and host backslashes as the stand-in; "" for the root.
std::string KernelPathFromHost(std::string_view hostPath);

// The process's working directory, or "" when the host cannot say.
std::string WorkingDirectory();

inline bool IsKernelSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace plat::kernel

// Kernel paths and host paths. The platform has one drive, C:, whose root is the host's "/".
// A kernel path may use "\" or "/" as separators, may be relative to the process's working
// directory and may begin with "C:" ("C:" alone is the root). Each name of a path is mapped
// between its host and kernel forms by the one pair of functions in kernel/names.h (a host
// backslash travels through the kernel as kBackslashStandIn); these functions apply it to
// whole paths.
#pragma once

#include <string>
#include <string_view>

#include "kernel/names.h"
#include "pmapi.h"

namespace plat::kernel {

// Strips a leading drive from `path`. "C:" or "c:" gives NO_ERROR with *rest the text behind
// it and *hadDrive true; another letter and a colon gives ERROR_INVALID_DRIVE; a path without
// a drive gives NO_ERROR with *rest = path.
APIRET SplitDrive(std::string_view path, std::string_view* rest, bool* hadDrive);

// The host path for the part of a kernel path behind its drive: separators become "/", each
// name becomes its host name (HostNameFromKernel), repeated separators collapse, and a relative
// path (also the empty one) is put under the working directory. ERROR_INVALID_NAME for a name
// no host name gives; ERROR_FILE_NOT_FOUND (the last name) or ERROR_PATH_NOT_FOUND (a directory
// on the way) for an abbreviated name that its directory does not hold.
APIRET HostPathFromRest(std::string_view rest, std::string* host);

// The whole translation: drive, then HostPathFromRest; "C:" alone is the root.
APIRET HostPathFromKernel(std::string_view path, std::string* host);

// An absolute host path as the kernel writes a directory: without the leading "/", with "\"
// between components and each name in its kernel form (KernelNameFromHost); "" for the root.
std::string KernelPathFromHost(std::string_view hostPath);

// The process's working directory, or "" when the host cannot say.
std::string WorkingDirectory();

inline bool IsKernelSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace plat::kernel

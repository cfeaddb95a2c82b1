#include "kernel/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "kernel/names.h"

namespace plat::kernel {
namespace {

// The first byte of every character the name mapping gives a meaning to.
constexpr char kMappingLead = kBackslashStandInUtf8[0];

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void AppendSeparator(std::string* out) {
  if (out->empty() || out->back() != '/') out->push_back('/');
}

}  // namespace

APIRET SplitDrive(std::string_view path, std::string_view* rest, bool* hadDrive) {
  *hadDrive = false;
  *rest = path;
  if (path.size() < 2 || path[1] != ':' || !IsAsciiLetter(path[0])) return NO_ERROR;
  if (path[0] != 'C' && path[0] != 'c') return ERROR_INVALID_DRIVE;
  *hadDrive = true;
  *rest = path.substr(2);
  return NO_ERROR;
}

APIRET HostPathFromRest(std::string_view rest, std::string* host) {
  std::string out;
  if (rest.empty() || !IsKernelSeparator(rest.front())) {
    out = WorkingDirectory();
    // Without a working directory the path stays relative and the host resolves it.
    if (!out.empty()) AppendSeparator(&out);
  } else {
    out.push_back('/');
  }
  out.reserve(out.size() + rest.size() + 1);
  for (size_t i = 0; i < rest.size();) {
    if (IsKernelSeparator(rest[i])) {
      AppendSeparator(&out);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < rest.size() && !IsKernelSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(i, end - i);
    // Most names are their host names; only one that may hold a character of the mapping is
    // translated (and an abbreviated one looked up in the directory built so far).
    if (name.find(kMappingLead) == std::string_view::npos) {
      out.append(name);
    } else {
      std::string hostName;
      if (APIRET rc = HostNameFromKernel(out, name, &hostName); rc != NO_ERROR) {
        return rc == ERROR_FILE_NOT_FOUND && end < rest.size() ? ERROR_PATH_NOT_FOUND : rc;
      }
      out.append(hostName);
    }
    i = end;
  }
  *host = std::move(out);
  return NO_ERROR;
}

APIRET HostPathFromKernel(std::string_view path, std::string* host) {
  std::string_view rest;
  bool hadDrive = false;
  if (APIRET rc = SplitDrive(path, &rest, &hadDrive); rc != NO_ERROR) return rc;
  if (hadDrive && rest.empty()) {
    host->assign(1, '/');  // (assigning a literal upsets GCC 12's overlap check)
    return NO_ERROR;
  }
  return HostPathFromRest(rest, host);
}

std::string KernelPathFromHost(std::string_view hostPath) {
  std::string out;
  size_t i = 0;
  while (i < hostPath.size()) {
    while (i < hostPath.size() && hostPath[i] == '/') ++i;
    size_t end = hostPath.find('/', i);
    if (end == std::string_view::npos) end = hostPath.size();
    if (end > i) {
      if (!out.empty()) out.push_back('\\');
      out += KernelNameFromHost(hostPath.substr(i, end - i));
    }
    i = end;
  }
  return out;
}

std::string WorkingDirectory() {
  // getcwd(nullptr, 0) sizes the buffer itself, so a deep working directory is no problem.
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd || cwd.get()[0] != '/') return std::string();
  return std::string(cwd.get());
}

}  // namespace plat::kernel

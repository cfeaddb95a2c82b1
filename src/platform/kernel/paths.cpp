#include "kernel/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "kernel/names.h"

namespace plat::kernel {
namespace {

constexpr std::string_view kStandIn = kBackslashStandInUtf8;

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

std::string HostPathFromRest(std::string_view rest) {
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
    } else if (rest.compare(i, kStandIn.size(), kStandIn) == 0) {
      out.push_back('\\');
      i += kStandIn.size();
    } else {
      // The run up to the next separator or possible stand-in goes over in one piece.
      size_t end = i + 1;
      while (end < rest.size() && !IsKernelSeparator(rest[end]) && rest[end] != kStandIn[0]) ++end;
      out.append(rest, i, end - i);
      i = end;
    }
  }
  return out;
}

APIRET HostPathFromKernel(std::string_view path, std::string* host) {
  std::string_view rest;
  bool hadDrive = false;
  if (APIRET rc = SplitDrive(path, &rest, &hadDrive); rc != NO_ERROR) return rc;
  *host = hadDrive && rest.empty() ? std::string("/") : HostPathFromRest(rest);
  return NO_ERROR;
}

std::string KernelNameFromHost(std::string_view hostName) {
  if (hostName.find('\\') == std::string_view::npos) return std::string(hostName);
  std::string out;
  out.reserve(hostName.size());
  for (char c : hostName) {
    if (c == '\\') {
      out.append(kStandIn);
    } else {
      out.push_back(c);
    }
  }
  return out;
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

#include "kernel/names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "kernel/find_entry.h"

namespace plat::kernel {
namespace {

// The three characters the mapping gives a meaning share their first two UTF-8 bytes.
constexpr char kLead0 = '\xEE';
constexpr char kLead1 = '\x81';
constexpr char kStandInLast = '\x9C';
constexpr char kEscapeLast = '\x9D';
constexpr char kMarkLast = '\x9E';
constexpr size_t kSpecialSize = 3;

constexpr size_t kHashDigits = 16;
// The most of a kernel form an abbreviated name keeps: the rest of the entry is the mark and
// the hash.
constexpr size_t kAbbreviatedPrefix = kMaxEntryName - kSpecialSize - kHashDigits;

// The last byte of the special character at text[i] (the stand-in, the escape or the mark),
// or 0 when there is none there.
char SpecialAt(std::string_view text, size_t i) {
  if (text.size() - i < kSpecialSize || text[i] != kLead0 || text[i + 1] != kLead1) return 0;
  const char last = text[i + 2];
  return last == kStandInLast || last == kEscapeLast || last == kMarkLast ? last : 0;
}

// The end of the host character at name[i]: a well-formed UTF-8 sequence is one character, any
// other byte is one of its own. An abbreviation never cuts a character in two.
size_t CharacterEnd(std::string_view name, size_t i) {
  const auto lead = static_cast<unsigned char>(name[i]);
  const size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (lead >= 0xF5 || name.size() - i < len) return i + 1;
  for (size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return i + 1;
  }
  return i + len;
}

// Appends the kernel form of one host character.
void AppendKernelCharacter(std::string_view ch, std::string* out) {
  if (ch == "\\") {
    out->append(kBackslashStandInUtf8);
    return;
  }
  if (ch.size() == kSpecialSize && SpecialAt(ch, 0) != 0) out->append(kNameEscapeUtf8);
  out->append(ch);
}

uint64_t NameHash(std::string_view name) {
  uint64_t h = 0xCBF29CE484222325ULL;  // FNV-1a
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ULL;
  }
  return h;
}

std::string AbbreviatedKernelName(std::string_view hostName) {
  std::string out;
  for (size_t i = 0; i < hostName.size();) {
    const size_t end = CharacterEnd(hostName, i);
    std::string ch;
    AppendKernelCharacter(hostName.substr(i, end - i), &ch);
    if (out.size() + ch.size() > kAbbreviatedPrefix) break;
    out += ch;
    i = end;
  }
  out.append(kAbbreviationMarkUtf8);
  char digits[kHashDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llX",
                static_cast<unsigned long long>(NameHash(hostName)));
  out.append(digits, kHashDigits);
  return out;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The last abbreviation each thread turned back: every path below an abbreviated directory
// (the icon of each entry listed there) goes through it again. Only its own thread touches it.
// It answers while its entry is there (the host name gives exactly that kernel name); once the
// entry has gone, the directory is searched again, as if nothing had been remembered.
struct FoundAbbreviation {
  std::string dir, kernelName, hostName;
};
thread_local FoundAbbreviation t_lastFound;

// The name in `hostDir` whose kernel form is the abbreviated `kernelName`.
APIRET FindAbbreviated(std::string_view hostDir, std::string_view kernelName,
                       std::string* hostName) {
  const std::string dir = hostDir.empty() ? std::string(".") : std::string(hostDir);
  struct stat st {};
  if (t_lastFound.dir == dir && t_lastFound.kernelName == kernelName &&
      lstat((dir + "/" + t_lastFound.hostName).c_str(), &st) == 0) {
    *hostName = t_lastFound.hostName;
    return NO_ERROR;
  }
  const std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
  if (!d) return ERROR_FILE_NOT_FOUND;
  while (const dirent* e = readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (!IsOwnKernelName(name) && KernelNameFromHost(name) == kernelName) {
      *hostName = std::string(name);
      t_lastFound = FoundAbbreviation{dir, std::string(kernelName), *hostName};
      return NO_ERROR;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace

void AppendKernelNameFromHost(std::string_view hostName, std::string* out) {
  if (IsOwnKernelName(hostName)) {
    out->append(hostName);
    return;
  }
  const size_t start = out->size();
  for (size_t i = 0; i < hostName.size();) {
    const size_t end = CharacterEnd(hostName, i);
    AppendKernelCharacter(hostName.substr(i, end - i), out);
    i = end;
  }
  if (out->size() - start <= kMaxEntryName) return;
  out->resize(start);
  out->append(AbbreviatedKernelName(hostName));
}

std::string KernelNameFromHost(std::string_view hostName) {
  std::string out;
  if (!IsOwnKernelName(hostName)) out.reserve(hostName.size() + 2 * kSpecialSize);
  AppendKernelNameFromHost(hostName, &out);
  return out;
}

APIRET HostNameFromKernel(std::string_view hostDir, std::string_view kernelName,
                          std::string* hostName) {
  std::string out;
  out.reserve(kernelName.size());
  for (size_t i = 0; i < kernelName.size();) {
    switch (SpecialAt(kernelName, i)) {
      case kStandInLast:
        out.push_back('\\');
        i += kSpecialSize;
        break;
      case kEscapeLast:
        if (SpecialAt(kernelName, i + kSpecialSize) == 0) return ERROR_INVALID_NAME;
        out.append(kernelName.substr(i + kSpecialSize, kSpecialSize));
        i += 2 * kSpecialSize;
        break;
      case kMarkLast:
        return FindAbbreviated(hostDir, kernelName, hostName);
      default:
        out.push_back(kernelName[i]);
        ++i;
    }
  }
  *hostName = std::move(out);
  return NO_ERROR;
}

bool IsOwnKernelName(std::string_view hostName) {
  if (hostName.size() > kMaxEntryName) return false;
  for (size_t i = 0; i < hostName.size(); ++i) {
    if (hostName[i] == '\\' || SpecialAt(hostName, i) != 0) return false;
  }
  return true;
}

}  // namespace plat::kernel

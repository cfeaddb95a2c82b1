// The benchmark trees, made by a seeded generator of our own: the same seed gives the same tree on
// every machine (our own random numbers, no library distribution, whose results differ between
// implementations).
//
//   medium  10,000 directories up to 6 levels deep (longest relative path 200 bytes), 89,000 files
//           with heavy-tailed counts per directory (a few hold about 2,000, most a handful),
//           1,000 symbolic links (60% to files of the tree, 20% to "." or "..", 20% dangling),
//           sparse files of log-uniform sizes up to a few GiB, times uniform over 2000-2024 with
//           30% sharing one of 20 batch times, random names, about 550 of the directories dot
//           directories (listed, never read by the program).
//   wide    one directory of 100,000 files, 1% of 4,096 bytes, the rest empty.
//   deep    a chain of one-character directories as deep as a 260-character kernel path allows
//           below the tree's own path, 3 files on each level.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_trees {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, n).
  uint64_t Below(uint64_t n) { return Next() % n; }
  // In (0, 1]: 53 bits, never 0, so 1/u and log(u) are finite.
  double Unit() { return (static_cast<double>(Next() >> 11) + 1.0) / 9007199254740992.0; }
  bool Chance(double p) { return Unit() <= p; }

 private:
  uint64_t state_;
};

struct MadeTree {
  std::string root;  // the host path of the tree's directory
  long cDirs = 0;    // directories made, the root included
  long cFiles = 0;
  long cLinks = 0;
};

inline std::string MakeTempRoot(const char* what) {
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/talvero-" + what + "-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) abort();
  return buf.data();
}

// 2000-01-01 to 2024-12-31, in seconds since the epoch.
constexpr int64_t kTimeFirst = 946684800;
constexpr int64_t kTimeLast = 1735689599;

inline void SetTime(const std::string& path, int64_t t) {
  const timespec ts[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
  utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

inline void MakeFile(const std::string& path, int64_t size, int64_t t) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (size > 0 && ftruncate(fd, size) != 0) perror("ftruncate");  // sparse: no data written
  close(fd);
  SetTime(path, t);
}

inline std::string RandomName(Random& r, size_t cchMin, size_t cchMax) {
  static constexpr char kChars[] =
      "abcdefghijklmnopqrstuvwxyz0123456789_-ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const size_t cch = cchMin + r.Below(cchMax - cchMin + 1);
  std::string s;
  for (size_t i = 0; i < cch; ++i) {
    // Mostly lower case and digits, as real trees are.
    const size_t n = r.Chance(0.9) ? 38 : sizeof kChars - 1;
    s.push_back(kChars[r.Below(n)]);
  }
  return s;
}

struct MediumShape {
  int cDirs = 10000;
  int maxDepth = 6;
  size_t maxRelPath = 200;
  int cFiles = 89000;
  int cLinks = 1000;
  int cDotDirs = 550;
  int largestDir = 2000;  // the cap of the heavy tail, in files
};

// The Pareto(1) weights capped at a level that makes the largest directory hold about `largest`
// of `total` files; returns the counts, summing to `total`.
inline std::vector<int> HeavyTailedCounts(Random& r, size_t n, int total, int largest) {
  std::vector<double> w(n);
  for (double& x : w) x = 1.0 / r.Unit();
  double lo = 1.0, hi = *std::max_element(w.begin(), w.end());
  for (int i = 0; i < 60; ++i) {
    const double cap = (lo + hi) / 2;
    double sum = 0;
    for (double x : w) sum += std::min(x, cap);
    (total * cap / sum > largest ? hi : lo) = cap;
  }
  double sum = 0;
  for (double& x : w) sum += (x = std::min(x, lo));
  std::vector<int> counts(n);
  int given = 0;
  for (size_t i = 0; i < n; ++i) given += counts[i] = static_cast<int>(total * w[i] / sum);
  for (size_t i = 0; given < total; i = (i + 1) % n, ++given) ++counts[i];
  return counts;
}

// Each maker builds its tree in the new directory `root`.
inline MadeTree MakeMedium(const std::string& root, uint64_t seed = 1, MediumShape shape = {}) {
  Random r(seed);
  MadeTree t;
  t.root = root;
  mkdir(root.c_str(), 0755);
  struct Dir {
    std::string rel;  // "" for the root, else "a/b/c"
    int depth;
  };
  std::vector<Dir> dirs{{"", 0}};
  std::vector<std::string> names{""};
  // Directories: each under a directory chosen at random among those that may have children,
  // so the tree grows bushy near the top and thins out below. Some are dot directories.
  int cDot = 0;
  while (static_cast<int>(dirs.size()) <= shape.cDirs) {
    const Dir& parent = dirs[r.Below(dirs.size())];
    if (parent.depth >= shape.maxDepth) continue;
    if (!parent.rel.empty() && names[&parent - dirs.data()][0] == '.') {
      if (!r.Chance(0.3)) continue;  // dot directories hold fewer directories of their own
    }
    const bool dot =
        cDot < shape.cDotDirs && r.Chance(static_cast<double>(shape.cDotDirs) / shape.cDirs * 1.05);
    std::string name = (dot ? "." : "") + RandomName(r, 1, 14);
    std::string rel = parent.rel.empty() ? name : parent.rel + "/" + name;
    if (rel.size() > shape.maxRelPath) continue;
    if (!std::filesystem::create_directory(t.root + "/" + rel)) continue;  // a name taken twice
    if (dot) ++cDot;
    names.push_back(name);
    dirs.push_back(Dir{std::move(rel), parent.depth + 1});
  }
  t.cDirs = static_cast<long>(dirs.size());

  // Files, with sizes log-uniform from 0 to 4 GiB (as sparse files) and times mostly uniform.
  int64_t batchTimes[20];
  for (int64_t& bt : batchTimes)
    bt = kTimeFirst + static_cast<int64_t>(r.Below(kTimeLast - kTimeFirst));
  auto randomTime = [&] {
    if (r.Chance(0.3)) return batchTimes[r.Below(20)];
    return kTimeFirst + static_cast<int64_t>(r.Below(kTimeLast - kTimeFirst));
  };
  const std::vector<int> counts = HeavyTailedCounts(r, dirs.size(), shape.cFiles, shape.largestDir);
  std::vector<std::string> files;
  files.reserve(shape.cFiles);
  for (size_t i = 0; i < dirs.size(); ++i) {
    const std::string dir = dirs[i].rel.empty() ? t.root : t.root + "/" + dirs[i].rel;
    for (int k = 0; k < counts[i]; ++k) {
      std::string name = (r.Chance(0.03) ? "." : "") + RandomName(r, 1, 20);
      if (r.Chance(0.7)) name += "." + RandomName(r, 1, 4);
      const std::string path = dir + "/" + name;
      if (path.size() - t.root.size() > shape.maxRelPath + 1) continue;
      if (access(path.c_str(), F_OK) == 0) continue;
      const double e = r.Unit() * 32;  // 2^0 .. 2^32 bytes; a few are empty
      const int64_t size = r.Chance(0.05) ? 0 : static_cast<int64_t>(std::exp2(e)) - 1;
      MakeFile(path, size, randomTime());
      files.push_back(path);
      ++t.cFiles;
    }
  }

  // Links: to files elsewhere in the tree, to "." or "..", or to nothing.
  for (int k = 0; k < shape.cLinks; ++k) {
    const Dir& d = dirs[r.Below(dirs.size())];
    const std::string dir = d.rel.empty() ? t.root : t.root + "/" + d.rel;
    const std::string path = dir + "/" + RandomName(r, 1, 12) + ".lnk";
    const double kind = r.Unit();
    std::string target;
    if (kind <= 0.6 && !files.empty()) {
      target = files[r.Below(files.size())];
    } else if (kind <= 0.8) {
      target = r.Chance(0.5) ? "." : "..";
    } else {
      target = "missing-" + RandomName(r, 4, 8);
    }
    if (symlink(target.c_str(), path.c_str()) != 0) continue;
    SetTime(path, randomTime());
    ++t.cLinks;
  }
  for (size_t i = dirs.size(); i-- > 1;) SetTime(t.root + "/" + dirs[i].rel, randomTime());
  return t;
}

inline MadeTree MakeWide(const std::string& root, uint64_t seed = 1, int cFiles = 100000) {
  Random r(seed);
  MadeTree t;
  t.root = root;
  mkdir(root.c_str(), 0755);
  t.cDirs = 1;
  for (int k = 0; k < cFiles; ++k) {
    char name[32];
    snprintf(name, sizeof name, "f%06d.dat", k);
    MakeFile(t.root + "/" + name, r.Chance(0.01) ? 4096 : 0, kTimeFirst + k);
    ++t.cFiles;
  }
  return t;
}

// The longest kernel path of a directory the program reads: "C:" + host path + "\*.*" within
// 260 characters.
constexpr size_t kMaxReadHostPath = 260 - 2 - 4;

inline MadeTree MakeDeep(const std::string& root, uint64_t seed = 1) {
  Random r(seed);
  MadeTree t;
  t.root = root;
  mkdir(root.c_str(), 0755);
  t.cDirs = 1;
  std::string dir = t.root;
  for (;;) {
    for (int k = 0; k < 3; ++k) {
      MakeFile(dir + "/f" + std::to_string(k), static_cast<int64_t>(r.Below(1 << 20)),
               kTimeFirst + static_cast<int64_t>(r.Below(kTimeLast - kTimeFirst)));
      ++t.cFiles;
    }
    if (dir.size() + 2 > kMaxReadHostPath) break;
    dir += "/a";
    mkdir(dir.c_str(), 0755);
    ++t.cDirs;
  }
  return t;
}

inline void RemoveTree(const std::string& root) {
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

}  // namespace bench_trees

#include "platform/rtl/paths.h"

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <time.h>
#include <unordered_map>
#include <vector>

#include "platform/rtl/strings.h"

namespace rtl {
namespace {

// Only lookups happen here: opendir/readdir and stat, no globbing, no shell.
std::mutex cacheMutex;

// A cached listing stands for its folder while the folder's stamp (device, inode, change and
// modification times) is as it was read. Adding, removing or renaming an entry gives the folder a
// new change time, but a change within the time stamp granularity of the one before may leave the
// stamp as it was: the stamp only counts when it was already this old at the read (FAT keeps
// two seconds).
constexpr int64_t kSettled = 3'000'000'000; // ns

int64_t Nanoseconds(const timespec& t) {
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Listed {
  std::vector<std::string> names; // sorted
  struct stat st = {};
  bool settled = false;
};
std::unordered_map<std::string, Listed> listings; // by folder
size_t folderReads = 0;

struct SplitPath {
  bool absolute = false;
  std::vector<std::string> parts;
};

SplitPath Split(const std::string& path) {
  SplitPath sp;
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  sp.absolute = !p.empty() && p[0] == '/';
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    if (!part.empty() && part != ".") sp.parts.push_back(part);
    i = j + 1;
  }
  return sp;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string Root(bool absolute) {
  return absolute ? "/" : "";
}

std::string JoinAll(bool absolute, const std::vector<std::string>& parts) {
  std::string r = Root(absolute);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) r.push_back('/');
    r.insert(r.end(), parts[i].begin(), parts[i].end());
  }
  if (r.empty()) r = ".";
  return r;
}

// The listing of a folder, read when it is not cached or reread is set; on return reread tells
// whether it was read now.
const Listed& Listing(const std::string& folder, bool& reread) {
  auto it = listings.find(folder);
  if (it != listings.end() && !reread) return it->second;
  reread = true;
  ++folderReads;
  Listed l;
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now); // before the stamp is taken, so never later than it
  if (DIR* d = opendir(folder.empty() ? "." : folder.c_str())) {
    l.settled =
        fstat(dirfd(d), &l.st) == 0 && Nanoseconds(l.st.st_ctim) + kSettled < Nanoseconds(now);
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") l.names.push_back(n);
    }
    closedir(d);
  }
  std::sort(l.names.begin(), l.names.end()); // the same choice every time among case twins
  auto& slot = listings[folder];
  slot = std::move(l);
  return slot;
}

// Whether a cached listing still holds every entry of its folder, without reading it.
bool Unchanged(const std::string& folder, const Listed& l) {
  struct stat st;
  if (!l.settled || ::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
  auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  return st.st_dev == l.st.st_dev && st.st_ino == l.st.st_ino && same(st.st_ctim, l.st.st_ctim) &&
         same(st.st_mtim, l.st.st_mtim);
}

bool FindEntry(const std::vector<std::string>& names, const std::string& name, std::string& found) {
  if (std::binary_search(names.begin(), names.end(), name)) {
    found = name; // exact case first
    return true;
  }
  for (const std::string& n : names) {
    if (SameText(n, name)) {
      found = n;
      return true;
    }
  }
  return false;
}

bool Exists(const std::string& path) {
  struct stat st;
  return path.empty() || ::stat(path.c_str(), &st) == 0; // "" is the current folder
}

// How far a path resolved: at[i] is the real path of its first i parts (at[0] the root).
struct Walked {
  size_t done = 0;
  std::vector<std::string> at;
  bool found = false;
};

// Resolves part by part with cached listings; the folders of parts from freshFrom on are read
// again, and so is the folder of a part its cached listing lacks (it may have been made since),
// unless the folder is unchanged.
void Walk(const SplitPath& sp, size_t freshFrom, Walked& w) {
  w.at.assign(1, Root(sp.absolute));
  for (w.done = 0; w.done < sp.parts.size(); ++w.done) {
    const std::string& cur = w.at.back();
    const std::string& part = sp.parts[w.done];
    std::string found = part;
    if (part != "..") {
      bool fresh = w.done >= freshFrom;
      const Listed& l = Listing(cur, fresh);
      bool hit = FindEntry(l.names, part, found);
      if (!hit && !fresh && !Unchanged(cur, l)) {
        fresh = true;
        hit = FindEntry(Listing(cur, fresh).names, part, found);
      }
      if (!hit) return;
    }
    w.at.push_back(Join(cur, found));
  }
}

// A miss in a fresh or unchanged listing of a folder that exists is final. Only a path through a
// cached name that is gone (a folder renamed or removed) is walked again, reading the folders from
// the one that held that name.
Walked Lookup(const SplitPath& sp) {
  Walked w;
  Walk(sp, sp.parts.size(), w);
  bool there = Exists(w.at.back());
  w.found = there && w.done == sp.parts.size();
  if (there) return w;
  size_t gone = 1;
  while (Exists(w.at[gone])) ++gone;
  Walk(sp, gone - 1, w);
  w.found = w.done == sp.parts.size() && Exists(w.at.back());
  return w;
}

std::string ResolveLocked(const SplitPath& sp) {
  std::string exact = JoinAll(sp.absolute, sp.parts);
  if (Exists(exact)) return exact;
  Walked w = Lookup(sp);
  if (!w.found) return "";
  return w.at.back().empty() ? "." : w.at.back();
}

} // namespace

std::string ResolvePath(const std::string& path) {
  if (path.empty()) return "";
  SplitPath sp = Split(path);
  std::lock_guard<std::mutex> lock(cacheMutex);
  return ResolveLocked(sp);
}

bool FileExists(const std::string& path) {
  std::string r = ResolvePath(path);
  struct stat st;
  return !r.empty() && ::stat(r.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileCheck::Exists(const std::string& path) {
  if (path.empty()) return false;
  if (path != path_) {
    SplitPath sp = Split(path);
    exact_ = JoinAll(sp.absolute, sp.parts);
    path_ = path;
  }
  // The resolver answers with the path as written whenever something is there.
  struct stat st;
  if (::stat(exact_.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  return FileExists(path);
}

bool DirectoryExists(const std::string& path) {
  std::string r = ResolvePath(path);
  struct stat st;
  return !r.empty() && ::stat(r.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ResolveForWrite(const std::string& path) {
  SplitPath sp = Split(path);
  if (sp.parts.empty()) return "";
  std::lock_guard<std::mutex> lock(cacheMutex);
  // An existing file of another case is written over rather than doubled.
  std::string exact = JoinAll(sp.absolute, sp.parts);
  if (Exists(exact)) return exact;
  Walked w = Lookup(sp);
  if (w.found) return w.at.back();
  // Otherwise the longest existing folder prefix, with the rest kept as written.
  size_t n = std::min(w.done, sp.parts.size() - 1);
  while (n > 0 && !Exists(w.at[n])) --n;
  std::string r = w.at[n];
  for (size_t i = n; i < sp.parts.size(); ++i) r = Join(r, sp.parts[i]);
  return r;
}

std::string DataFile(const std::string& base, const std::string& name) {
  for (size_t i = 0; i < name.size();) {
    size_t j = name.find_first_of("/\\", i);
    if (j == std::string::npos) j = name.size();
    if (j - i == 2 && name[i] == '.' && name[i + 1] == '.') return "";
    i = j + 1;
  }
  if (!base.empty()) return base + name;
  size_t start = name.find_first_not_of("/\\");
  return start == std::string::npos ? "" : name.substr(start);
}

std::string IncludeTrailingDelimiter(const std::string& path) {
  // An empty folder stays empty (the current folder), never the root.
  if (path.empty() || path.back() == '/' || path.back() == '\\') return path;
  return path + "/";
}

size_t PathFolderReads() {
  std::lock_guard<std::mutex> lock(cacheMutex);
  return folderReads;
}

void ClearPathCache() {
  std::lock_guard<std::mutex> lock(cacheMutex);
  listings.clear();
}

} // namespace rtl

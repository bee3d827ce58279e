#include "platform/rtl/paths.h"

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "platform/rtl/strings.h"

namespace rtl {
namespace {

// Only lookups happen here: opendir/readdir and stat, no globbing, no shell.
std::mutex cacheMutex;
std::unordered_map<std::string, std::vector<std::string>> listings; // folder -> sorted names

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

const std::vector<std::string>& Listing(const std::string& folder, bool reread) {
  auto it = listings.find(folder);
  if (it != listings.end() && !reread) return it->second;
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.empty() ? "." : folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end()); // the same choice every time among case twins
  auto& slot = listings[folder];
  slot = std::move(names);
  return slot;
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

// Resolves the first count parts; a miss in a cached listing reads the folder again.
bool ResolveParts(const SplitPath& sp, size_t count, bool reread, std::string& out) {
  std::string cur = Root(sp.absolute);
  for (size_t i = 0; i < count; ++i) {
    const std::string& part = sp.parts[i];
    if (part == "..") {
      cur = Join(cur, part);
      continue;
    }
    std::string found;
    if (!FindEntry(Listing(cur, reread), part, found) &&
        (reread || !FindEntry(Listing(cur, true), part, found)))
      return false;
    cur = Join(cur, found);
  }
  out = cur.empty() ? "." : cur;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string ResolveLocked(const SplitPath& sp) {
  std::string exact = JoinAll(sp.absolute, sp.parts);
  if (Exists(exact)) return exact;
  std::string r;
  if (ResolveParts(sp, sp.parts.size(), false, r) && Exists(r)) return r;
  // A cached listing named something that is gone: look again with fresh listings.
  if (ResolveParts(sp, sp.parts.size(), true, r) && Exists(r)) return r;
  return "";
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
  std::string r = ResolveLocked(sp);
  if (!r.empty()) return r;
  // Otherwise resolve the longest existing folder prefix and keep the rest as written.
  for (size_t n = sp.parts.size() - 1;; --n) {
    std::string prefix;
    bool ok = n == 0 ? (prefix = Root(sp.absolute), true)
                     : (ResolveParts(sp, n, false, prefix) && Exists(prefix));
    if (ok) {
      for (size_t i = n; i < sp.parts.size(); ++i) prefix = Join(prefix, sp.parts[i]);
      return prefix;
    }
    if (n == 0) break;
  }
  return "";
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

void ClearPathCache() {
  std::lock_guard<std::mutex> lock(cacheMutex);
  listings.clear();
}

} // namespace rtl

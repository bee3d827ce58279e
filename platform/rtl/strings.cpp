/*
 * Byte-wise text helpers and whole-file reading and writing. LoadLines builds on ReadFile for the
 * raw bytes and on SplitLines for the breaking, and a failure in reading comes back as false with
 * the output emptied. WriteFileAtomic goes through a temporary file that WriteAll fills and a
 * rename puts in place, so the path names either the old contents or the new. Case conversion and
 * comparison change A-Z and a-z alone; other bytes pass as they are.
 */
#include "platform/rtl/strings.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/app/term_signal.h"

namespace rtl {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF is one break, not two: "a\r\n\nb" gives "a", "" and "b".
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

bool ReadFile(const std::string& path, std::string& data, size_t maxBytes) {
  data.clear();
  // Non-blocking open, so a pipe or device named like a data file cannot stall the caller.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= maxBytes;
  if (ok) data.reserve(size_t(st.st_size));
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    // A subtraction cannot wrap here: data never holds more than maxBytes, because a block that
    // would pass the limit is refused before it is appended.
    if (size_t(n) > maxBytes - data.size()) ok = false; // it grew while read
    if (!ok) break;
    data.append(buf, size_t(n));
  }
  ::close(fd);
  if (!ok) data.clear();
  return ok;
}

bool LoadLines(const std::string& path, std::vector<std::string>& lines, size_t maxBytes) {
  std::string data;
  if (!ReadFile(path, data, maxBytes)) {
    lines.clear();
    return false;
  }
  lines = SplitLines(data);
  return true;
}

namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(size_t(n));
  }
  return true;
}

} // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data) {
  if (path.empty()) return false;
  app::WriteInFlight inFlight; // a termination request waits for it
  size_t slash = path.find_last_of('/');
  std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  // The temporary file sits beside the target because a rename cannot cross file systems.
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // Keep the permissions of the file being replaced; a new file gets the usual 0644.
  struct stat st;
  mode_t mode = (::stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
  // mkstemp creates the file readable by its owner alone, so the mode has to be set before the
  // rename.
  fchmod(fd, mode);
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  bool ok = WriteAll(fd, data) && fsync(fd) == 0;
  // close comes first in the expression, so the descriptor is released even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  // Failures from here on are not reported: the new file is already in place.
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

} // namespace rtl

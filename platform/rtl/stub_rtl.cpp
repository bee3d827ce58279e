// Temporary stand-ins until the run-time library lands.
#include <cctype>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

namespace rtl {
// Gathers each line in cur and stores it at a break, so "a\n\nb" keeps its empty middle line. Text
// left after the last break is a line only when it is not empty.
std::vector<std::string> SplitLines(std::string_view t) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\r' || c == '\n') {
      out.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else
      cur += c;
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}
std::string JoinLines(const std::vector<std::string>& l) {
  std::string s;
  for (auto& x : l) s += x + "\r\n";
  return s;
}
bool ReadFile(const std::string& p, std::string& d) {
  // Binary mode keeps CR and LF as they are on disk, leaving line breaks to SplitLines.
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  d = ss.str();
  return !f.bad();
}
bool LoadLines(const std::string& p, std::vector<std::string>& l) {
  std::string d;
  // On failure l keeps what it held before.
  if (!ReadFile(p, d)) return false;
  l = SplitLines(d);
  return true;
}
std::string LowerCase(std::string_view s) {
  std::string r(s);
  // The cast matters: tolower is undefined for negative values other than EOF, which a signed char
  // above 127 would give.
  for (auto& c : r) c = char(std::tolower((unsigned char)c));
  return r;
}
std::string IntToStr(int64_t v) {
  return std::to_string(v);
}
bool TryStrToInt(std::string_view s, int32_t& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be consumed, so "12x" is refused, and so is empty text.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// The state shared by seeding and drawing, with no lock around it.
static uint32_t seed = 0;
void RandSeed(uint32_t s) {
  seed = s;
}
void Randomize() {
  // The clock counts whole seconds here, so calls within the same second restart the same
  // sequence.
  seed = uint32_t(std::time(nullptr));
}
int32_t Random(int32_t n) {
  seed = seed * 0x08088405u + 1;
  // The product's upper 32 bits scale the seed to [0, n): a seed of 0x80000000 with n = 10 gives
  // 5. The seed has already moved when n <= 0.
  return n <= 0 ? 0 : int32_t((uint64_t(seed) * uint32_t(n)) >> 32);
}
std::string ResolvePath(const std::string& path) {
  std::string p;
  for (char c : path) {
    if (c == '\\') c = '/';
    // Looks at the last character written, so a mixed run such as "\/" shrinks to one "/" as well.
    // A leading separator stays.
    if (c == '/' && !p.empty() && p.back() == '/') continue;
    p += c;
  }
  // Letter case is passed on unchanged, so matching it is left to the file system.
  return std::filesystem::exists(p) ? p : std::string();
}
bool FileExists(const std::string& p) {
  auto r = ResolvePath(p);
  // The empty result of a failed lookup is ruled out before the file type is asked for.
  return !r.empty() && std::filesystem::is_regular_file(r);
}
std::string IncludeTrailingDelimiter(const std::string& p) {
  return !p.empty() && p.back() == '/' ? p : p + "/";
}
} // namespace rtl

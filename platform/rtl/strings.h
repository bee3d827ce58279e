#pragma once
// 8-bit strings and string lists.
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Largest file read whole unless a reader names its own limit.
constexpr size_t kMaxFileBytes = size_t(64) << 20;

// Splits text into lines at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// Each line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
// Reads a whole file (path as given, no resolving). False when it cannot be read or holds more
// than maxBytes (checked before anything is read: a data file may name a huge one).
bool ReadFile(const std::string& path, std::string& data, size_t maxBytes = kMaxFileBytes);
// Reads a file as lines. False when it cannot be read or is larger than maxBytes.
bool LoadLines(const std::string& path, std::vector<std::string>& lines,
               size_t maxBytes = kMaxFileBytes);
// Writes a temporary file in the same folder, flushes it and renames it over path.
bool WriteFileAtomic(const std::string& path, std::string_view data);

std::string LowerCase(std::string_view s); // ASCII only
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
std::string Trim(std::string_view s); // blanks and control characters at both ends

} // namespace rtl

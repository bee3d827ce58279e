/*
 * Keeps an INI file as its raw lines and answers reads by scanning them, so comments, blank lines
 * and odd text survive a write. Reads find the section's line range through a lazily built index,
 * then search that range for the key; the typed readers convert the text found. The typed writers
 * end in WriteString, which edits a copy of the lines, swaps it in, drops the index and saves the
 * whole file. A failed save swaps the old lines back.
 */
#include "platform/rtl/inifile.h"

#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

namespace rtl {
namespace {

// Settings, slots and texture lists are small; a huge file is read as an empty one.
constexpr size_t kMaxIniFileBytes = size_t(4) << 20;

// Some editors start a UTF-8 file with a byte order mark; left in, it hides the first section.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// "[name]" (blanks around allowed) gives the trimmed name.
bool SectionName(const std::string& line, std::string& name) {
  // Text after the bracket is ignored: "[ Video ] x" gives "Video", and "[]" is a section with an
  // empty name. name is left alone when the line is no header.
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(std::string_view(t).substr(1, close - 1));
  return true;
}

// Splits at the first "=", so "a=b=c" gives key "a" and value "b=c". There is no comment syntax:
// ";a=1" is a key named ";a". key and value are overwritten even when an empty key makes the
// result false.
bool KeyOf(const std::string& line, std::string& key, std::string& value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(std::string_view(line).substr(0, eq));
  value = Trim(std::string_view(line).substr(eq + 1));
  return !key.empty();
}

// Lines [begin, end) of the first section with this name; begin is the line after the header.
bool FindSection(const std::vector<std::string>& lines, const std::string& section, size_t& begin,
                 size_t& end) {
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!SectionName(lines[i], name) || !SameText(name, section)) continue;
    begin = i + 1;
    end = begin;
    while (end < lines.size() && !SectionName(lines[end], name)) ++end;
    return true;
  }
  return false;
}

// The first match wins; index and value are set only on a hit.
bool FindKeyIn(const std::vector<std::string>& lines, size_t begin, size_t end,
               const std::string& key, size_t& index, std::string& value) {
  std::string k, v;
  for (size_t i = begin; i < end; ++i) {
    if (KeyOf(lines[i], k, v) && SameText(k, Trim(key))) {
      index = i;
      value = v;
      return true;
    }
  }
  return false;
}

// Scans the given lines rather than the index, so it can work on WriteString's copy.
bool FindKey(const std::vector<std::string>& lines, const std::string& section,
             const std::string& key, size_t& index, std::string& value) {
  size_t begin, end;
  return FindSection(lines, section, begin, end) && FindKeyIn(lines, begin, end, key, index, value);
}

// A line break inside a name or value would forge further lines in the file.
std::string OneLine(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  LoadLines(path_, lines_, kMaxIniFileBytes);
  if (!lines_.empty() && lines_[0].starts_with(kBom)) {
    lines_[0].erase(0, kBom.size());
    bom_ = true;
  }
}

bool IniFile::SectionLines(const std::string& section, size_t& begin, size_t& end) const {
  // The ranges are line numbers, so a change to lines_ must clear indexed_. For "[A]", "x=1",
  // "[B]" the index holds a = [1, 2) and b = [3, 3). Even a const read may fill the index here, so
  // concurrent reads need a lock outside.
  if (!indexed_) {
    sections_.clear();
    std::string name, current;
    size_t first = 0;
    bool open = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (!SectionName(lines_[i], name)) continue;
      if (open) sections_.emplace(current, std::make_pair(first, i)); // keeps the first
      current = LowerCase(name);
      first = i + 1;
      open = true;
    }
    // The last section has no header after it to close it, so it runs to the end of the file.
    if (open) sections_.emplace(current, std::make_pair(first, lines_.size()));
    indexed_ = true;
  }
  auto it = sections_.find(LowerCase(section));
  if (it == sections_.end()) return false;
  begin = it->second.first;
  end = it->second.second;
  return true;
}

// A key that is present with nothing after "=" gives an empty text, not def.
std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  size_t index, begin, end;
  std::string value;
  return SectionLines(section, begin, end) && FindKeyIn(lines_, begin, end, key, index, value)
             ? value
             : def;
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                             int32_t def) const {
  int32_t v;
  return TryStrToInt(ReadString(section, key, ""), v) ? v : def;
}

// Any nonzero integer counts as true; text that does not parse as an integer gives def.
bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
  double v;
  return TryStrToFloat(ReadString(section, key, ""), v) ? v : def;
}

bool IniFile::SectionExists(const std::string& section) const {
  size_t begin, end;
  return SectionLines(section, begin, end);
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
  size_t index, begin, end;
  std::string value;
  return SectionLines(section, begin, end) && FindKeyIn(lines_, begin, end, key, index, value);
}

// Names come in file order, in the spelling of their first occurrence.
std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  std::string name;
  for (const std::string& line : lines_) {
    if (!SectionName(line, name)) continue;
    bool known = false;
    for (const std::string& n : names) known = known || SameText(n, name);
    if (!known) names.push_back(name);
  }
  return names;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  size_t begin, end;
  if (!SectionLines(section, begin, end)) return keys;
  std::string k, v;
  for (size_t i = begin; i < end; ++i) {
    if (!KeyOf(lines_[i], k, v)) continue;
    bool known = false;
    for (const std::string& n : keys) known = known || SameText(n, k);
    if (!known) keys.push_back(k);
  }
  return keys;
}

bool IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  // Trimmed after OneLine, so a line break at either end of a name vanishes instead of leaving a
  // blank.
  std::string sec = Trim(OneLine(section)), k = Trim(OneLine(key));
  std::string line = k + "=" + OneLine(value);
  std::vector<std::string> lines = lines_;
  size_t index, begin, end;
  std::string old;
  if (FindKey(lines, sec, k, index, old)) {
    lines[index] = line;
  } else if (FindSection(lines, sec, begin, end)) {
    // After the section's last non-blank line, so blank separators stay where they are.
    size_t at = end;
    while (at > begin && Trim(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + std::ptrdiff_t(at), line);
  } else {
    lines.push_back("[" + sec + "]");
    lines.push_back(line);
  }
  // From here lines holds the old text, which the second swap restores if saving fails.
  std::swap(lines, lines_);
  indexed_ = false;
  if (Save()) return true;
  std::swap(lines, lines_); // keep memory equal to the disk
  return false;
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  return WriteString(section, key, IntToStr(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  return WriteString(section, key, FloatToStr(value));
}

// The constructor cut the mark off the first line, so it is put back in front here.
bool IniFile::Save() const {
  return WriteFileAtomic(path_, (bom_ ? std::string(kBom) : std::string()) + JoinLines(lines_));
}

} // namespace rtl

#pragma once
// INI files as the desktop platform's INI class treats them: sections and keys compared without
// case, the first occurrence wins, lines without "=" ignored on read and kept on write, a leading
// UTF-8 byte order mark skipped on read and kept on write. Every write reaches the disk at once,
// through a temporary file renamed over the old one.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rtl {

class IniFile {
public:
  explicit IniFile(std::string path); // reads the file when it exists (path as given)

  const std::string& FileName() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  double ReadFloat(const std::string& section, const std::string& key, double def) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const; // key names

  // Each returns false when the file could not be written.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, int32_t value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  bool WriteFloat(const std::string& section, const std::string& key, double value);

private:
  bool Save() const;
  // Lines [begin, end) of the first section of this name.
  bool SectionLines(const std::string& section, size_t& begin, size_t& end) const;
  std::string path_;
  std::vector<std::string> lines_;
  bool bom_ = false; // the file began with a UTF-8 byte order mark; a write keeps it
  // First section of each lower-cased name, built on the first read after a change: a file of
  // many sections must not cost a pass over all its lines per lookup.
  mutable std::unordered_map<std::string, std::pair<size_t, size_t>> sections_;
  mutable bool indexed_ = false;
};

} // namespace rtl

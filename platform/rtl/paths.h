#pragma once
// Data paths are written with backslashes, leading separators and mixed case; every file access
// goes through this resolver, which finds the file whatever the case of each component.
#include <cstddef>
#include <string>

namespace rtl {

// Normalises separators ("\\" and doubled ones become one "/") and finds the existing file or
// folder that matches each component without regard to case. Returns the real path, or an empty
// text when nothing matches. Directory listings are cached and read again on a miss, unless the
// folder is unchanged since.
std::string ResolvePath(const std::string& path);
bool FileExists(const std::string& path);      // a regular file at the resolved path
bool DirectoryExists(const std::string& path); // a folder at the resolved path
// FileExists for one path asked about again and again (a sound's file at every play): the path as
// written is worked out once, and while something is there under that spelling one stat answers.
class FileCheck {
public:
  bool Exists(const std::string& path);

private:
  std::string path_, exact_;
};
// Path for writing a file that may not exist yet: the folder is resolved, the name kept.
std::string ResolveForWrite(const std::string& path);
// A file name taken from data (a map, a mesh, a texture list, a script) under a folder: base +
// name, with leading separators of the name staying under base ("\\Maps\\Menu.map"), also
// when base is empty (the current folder). Empty when a part of the name is "..", which would
// leave the folder: callers treat that as a file not found.
std::string DataFile(const std::string& base, const std::string& name);
// "a/b" -> "a/b/"; a path that already ends with a separator is kept.
std::string IncludeTrailingDelimiter(const std::string& path);
void ClearPathCache();
size_t PathFolderReads(); // folders listed since the start, to check what a lookup costs

} // namespace rtl

#pragma once
// A new, empty folder under the system's temporary folder. mkdtemp picks a name no one holds:
// a name made of the process id can meet a folder that a killed run left behind.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

inline std::filesystem::path NewTempFolder(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(name.data())) throw std::system_error(errno, std::generic_category(), name);
  return name;
}

#pragma once
// A new, empty folder under the system's temporary folder. mkdtemp picks a name no one holds:
// a name made of the process id can meet a folder that a killed run left behind.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

// The bundled data as a benchmark finds it: laid out beside the build's programs, else the
// source tree's data folder next to the build folder.
inline std::filesystem::path BundledData(const std::string& exeFolder) {
  const std::filesystem::path build = std::filesystem::path(exeFolder) / "..";
  if (std::filesystem::exists(build / "meshes") && std::filesystem::exists(build / "Maps"))
    return std::filesystem::absolute(build);
  return std::filesystem::absolute(build / ".." / "data");
}

inline std::filesystem::path NewTempFolder(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(name.data())) throw std::system_error(errno, std::generic_category(), name);
  return name;
}

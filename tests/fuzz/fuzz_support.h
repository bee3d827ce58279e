#pragma once
// A scratch data folder for the fuzz targets: each input becomes a file in it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

inline std::filesystem::path FuzzFolder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tarn-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d / "Maps");
    std::filesystem::create_directories(d / "Meshes");
    return d;
  }();
  return dir;
}

inline void WriteInput(const std::string& rel, const uint8_t* data, size_t size) {
  std::ofstream(FuzzFolder() / rel, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

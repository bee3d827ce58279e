/*
 * Hands a test a private directory under the system temp path that lasts as long as the object;
 * Write and Read both resolve names through operator/, so what is written under a name is read
 * back under the same one.
 */
#pragma once
// A fresh folder per test, removed with everything in it afterwards.
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

struct RtlTempDir {
  std::string path;
  RtlTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarn-rtl-XXXXXX").string();
    // mkdtemp fills in the X's in place and returns the same buffer, so tmpl has to be a writable
    // string.
    path = mkdtemp(tmpl.data());
  }
  ~RtlTempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  void Write(const std::string& name, const std::string& data) const {
    // An ofstream does not create directories: for "a/b.txt" the folder "a" has to exist before
    // the file is opened.
    std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
    std::ofstream(*this / name, std::ios::binary) << data;
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

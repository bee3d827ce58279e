#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

class TVessa3D_MapProperties {
public:
  std::string FileName;
  std::string MapMusic;
  void Clear() {}
  void ReadMapInfo(const std::string&) {}
};

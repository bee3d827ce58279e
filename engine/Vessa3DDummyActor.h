#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <string>

class TVessa3D_DummyActorList {
public:
  void Clear() {}
  void ReadDummySection(const std::string&) {}
  int Count() const { return 0; }
};

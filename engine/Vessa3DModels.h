#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
class TVessa3D_ModelList {
public:
  void Clear() {}
};

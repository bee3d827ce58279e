#pragma once
// The network part: created and kept by the engine, with nothing to do yet.
class TVessa3D_Network {
public:
  TVessa3D_Network() = default;
};

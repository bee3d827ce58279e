#pragma once
// The scrolling camera (placeholder until it is built).
class TTARN_Camera {
public:
  void ClearSwitches() {}
};

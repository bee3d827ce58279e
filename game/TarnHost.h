#pragma once
// What the game asks of the window that runs it: map loads, a frame drawn at once, the display
// mode, the time scale of the frame and the window's caption.
#include <cstdint>
#include <string>

class TTARNHost {
public:
  virtual void LoadLevel(const std::string& mapName, bool isGameLevel) = 0;
  virtual void RenderFrameNow() = 0;
  virtual void SetDisplayMode(bool fullScreen, int32_t width, int32_t height) = 0;
  virtual float GetTimeScale() const = 0;
  virtual void SetTimeScale(float scale) = 0;
  virtual std::string HostCaption() const = 0;

protected:
  ~TTARNHost() = default;
};

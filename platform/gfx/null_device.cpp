#include "platform/gfx/null_device.h"

namespace gfx {

NullDevice::NullDevice(const PresentParams& params) {
  params_ = params;
}

bool NullDevice::Reset(const PresentParams& params) {
  Calls.push_back("Reset");
  ++Resets;
  if (FailReset) return false;
  params_ = params;
  ResetStates();
  InScene = false;
  Status = DeviceStatus::Ok;
  return true;
}

bool NullDevice::BeginScene() {
  Calls.push_back("BeginScene");
  if (InScene) return false;
  InScene = true;
  ++Scenes;
  return true;
}

bool NullDevice::EndScene() {
  Calls.push_back("EndScene");
  if (!InScene) return false;
  InScene = false;
  return true;
}

bool NullDevice::Present() {
  Calls.push_back("Present");
  ++Presents;
  return Status == DeviceStatus::Ok;
}

void NullDevice::Clear(bool target, bool depth, uint32_t argb) {
  Calls.push_back(std::string("Clear") + (target ? " target" : "") + (depth ? " depth" : ""));
  ++Clears;
  if (target) LastClearColor = argb;
}

void NullDevice::DrawPrimitive(Primitive type, int startVertex, int primitiveCount) {
  Calls.push_back("DrawPrimitive");
  Draws.push_back({type, startVertex, primitiveCount, layout_, stream_, stageTextures_});
}

void NullDevice::DrawPrimitiveUP(Primitive type, int primitiveCount, const void*, int) {
  Calls.push_back("DrawPrimitiveUP");
  Draws.push_back({type, 0, primitiveCount, layout_, 0, stageTextures_});
}

bool NullDevice::ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) {
  width = params_.Width;
  height = params_.Height;
  pixels.assign(size_t(width) * size_t(height), LastClearColor);
  return true;
}

} // namespace gfx

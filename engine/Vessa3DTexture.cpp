/*
 * Implements the four texture kinds behind one load and release interface. Static textures come
 * from an image file, a blank surface or the pixel rows of a map section; multi-textures only
 * describe stages and animation frames, whose texture indices the manager fills in afterwards.
 * Render targets redirect drawing between a begin and an end call, and video textures wrap a
 * player component. Loaded tells the manager whether an entry can be bound, and for static
 * textures the device that made the handle is remembered so that the handle goes back to it.
 */
#include "engine/Vessa3DTexture.h"

#include <cstring>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DShader.h"
#include "engine/Vessa3DUtils.h"
#include "kit/DravoScreen.h"
#include "kit/DravoVideo.h"
#include "platform/gfx/device_state.h"
#include "platform/gfx/image.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

namespace {

// A missing screen gives no device, so callers need only one null check.
gfx::Device* DeviceOf(TDravoScreen* screen) {
  return screen ? screen->Device() : nullptr;
}

// Two hexadecimal digits as "$" + text would read; anything else is a conversion error.
uint8_t HexPair(const std::string& s) {
  // Needs at least two characters in s. "A4" gives 10 * 16 + 4 = 164, and the largest pair, "FF",
  // gives 255, so the cast loses nothing.
  auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw rtl::ConvertError("'$" + s + "' is not a valid integer value");
  };
  return uint8_t(digit(s[0]) * 16 + digit(s[1]));
}

} // namespace

// ---------------------------------------------------------------- static

bool TVessa3D_StaticTexture::Load(const std::string& path, const std::string& fileName,
                                  TDravoScreen* screen) {
  // Frees the previous texture first, so a failed load leaves the object empty rather than with
  // its old image.
  Release();
  gfx::Device* device = DeviceOf(screen);
  std::string error = "no device";
  gfx::TextureId id = 0;
  if (device) id = gfx::CreateTextureFromFile(*device, rtl::DataFile(path, fileName), {}, error);
  if (!id) {
    Loaded = false;
    // Without a name the manager's search can't match this entry, so a later request for the same
    // file tries again.
    Name.clear();
    LogDebug("Unable to load texture " + fileName);
    LogDebug("Texture error: " + error); // why, on a line of its own
    return false;
  }
  gfx::TextureDesc desc;
  device->TextureInfo(id, desc);
  Texture = id;
  device_ = device;
  width_ = desc.Width;
  height_ = desc.Height;
  Name = fileName;
  Loaded = true;
  LogDebug("Texture loaded " + fileName);
  return true;
}

// The handle is returned to the device that created it, not to whatever device the screen has now.
// Name is kept.
void TVessa3D_StaticTexture::Release() {
  if (Texture && device_) device_->ReleaseTexture(Texture);
  Texture = 0;
  device_ = nullptr;
  width_ = height_ = 0;
  Loaded = false;
}

void TVessa3D_StaticTexture::CreateBlank(TDravoScreen* screen, int32_t width, int32_t height,
                                         const std::string& name) {
  // The old texture goes before the checks, so after a refusal the object is empty. There is no
  // return value; callers test Loaded.
  Release();
  gfx::Device* device = DeviceOf(screen);
  if (!device || width <= 0 || height <= 0 || width > gfx::MaxImageSide ||
      height > gfx::MaxImageSide)
    return;
  gfx::TextureDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.Fmt = gfx::Format::ARGB8888;
  desc.Levels = 0;
  // With its smaller levels: a third more.
  uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  // A 256 by 256 texture asks for 262144 + 87381 = 349525 bytes. The side limits were checked
  // above, before the multiplication.
  if (!gfx::TakeLoadBudget(bytes + bytes / 3)) return;
  gfx::TextureId id = device->CreateTexture(desc, name);
  if (!id) return;
  Texture = id;
  device_ = device;
  width_ = width;
  height_ = height;
  Name = name;
  Loaded = true;
}

// Locks and unlocks the texture for a single pixel, and touches level 0 only, so call
// UpdateMipmaps once after a batch of writes.
void TVessa3D_StaticTexture::SetPixel(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b,
                                      uint8_t a) {
  if (!Texture || !device_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  gfx::LockedRect rect;
  if (!device_->LockTexture(Texture, 0, rect) || !rect.Bits) return;
  // Alpha is in the top byte: a 255, r 16, g 32, b 48 gives 0xFF102030.
  uint32_t v = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  std::memcpy(rect.Bits + size_t(y) * size_t(rect.Pitch) + size_t(x) * 4, &v, 4);
  device_->UnlockTexture(Texture, 0);
}

void TVessa3D_StaticTexture::UpdateMipmaps() {
  if (Texture && device_) gfx::GenerateMipmaps(*device_, Texture);
}

// Reads the section in one pass, so order matters: width and height before data, which creates the
// texture, and data before the col lines, which fill one row each from the top. Col lines without
// a texture are skipped. Pixels that no col line reaches stay transparent black.
void TVessa3D_StaticTexture::LoadFromMapSection(const std::string& text) {
  if (Loaded) Release();
  std::vector<std::string> lines = rtl::SplitLines(text);
  std::string name;
  int32_t width = 0, height = 0, row = 0;
  bool clippedWide = false, clippedRows = false, cutShort = false, written = false;
  // The first and last lines are the section's frame and are not parsed.
  for (size_t li = 1; li + 1 < lines.size(); ++li) {
    std::string key, value;
    SplitKeyValue(lines[li], key, value);
    key = rtl::LowerCase(key);
    if (key == "name") {
      name = value;
    } else if (key == "width") {
      width = rtl::StrToInt(value);
    } else if (key == "height") {
      height = rtl::StrToInt(value);
    } else if (key == "data") {
      if (width <= 0 || height <= 0 || width > gfx::MaxImageSide || height > gfx::MaxImageSide) {
        LogError("Texture " + name + " rejected: size " + rtl::IntToStr(width) + "x" +
                 rtl::IntToStr(height) + " out of range");
        // Leaves Loaded false, which makes the following col lines do nothing.
        Release();
        continue;
      }
      CreateBlank(Screen, width, height, name);
    } else if (key == "col") {
      if (!Loaded) continue;
      if (row >= height_) { // more rows than the texture has
        clippedRows = true;
        ++row;
        continue;
      }
      gfx::LockedRect rect;
      if (!device_->LockTexture(Texture, 0, rect) || !rect.Bits) continue;
      uint8_t* line = rect.Bits + size_t(row) * size_t(rect.Pitch);
      int32_t x = 0;
      size_t i = 0;
      const size_t len = value.size();
      // The value's last character is never a code of its own.
      while (i + 1 < len) {
        uint8_t r, g, b;
        // W and Z are one-letter codes for white and black and can't be mistaken for hexadecimal
        // digits. "W00FF00Z;" gives white, green and black, and the loop stops at the final ";".
        // The codes are upper case only; a small w is read as a hexadecimal digit and throws.
        if (value[i] == 'W') {
          r = g = b = 255;
          i += 1;
        } else if (value[i] == 'Z') {
          r = g = b = 0;
          i += 1;
        } else {
          if (i + 6 > len) { // a six-digit code cut short by the end of the value
            cutShort = true;
            break;
          }
          r = HexPair(value.substr(i, 2));
          g = HexPair(value.substr(i + 2, 2));
          b = HexPair(value.substr(i + 4, 2));
          i += 6;
        }
        // Codes past the right edge are still decoded to keep the position in step, but not
        // stored, as they would land outside the row.
        if (x < width_) {
          uint32_t v = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
          std::memcpy(line + size_t(x) * 4, &v, 4);
        } else {
          clippedWide = true;
        }
        ++x;
      }
      device_->UnlockTexture(Texture, 0);
      written = true;
      ++row;
    }
  }
  // Clipping is reported once for the section, not for each pixel or row.
  if (clippedWide)
    LogError("Texture " + name + ": col values wider than " + rtl::IntToStr(width_) +
             " pixels clipped");
  if (clippedRows)
    LogError("Texture " + name + ": col lines beyond " + rtl::IntToStr(height_) + " rows clipped");
  if (cutShort) LogError("Texture " + name + ": col value ends inside a colour code");
  // The smaller levels are rebuilt once, after the last row, since each rebuild starts from the
  // whole of level 0.
  if (written) UpdateMipmaps();
}

// ---------------------------------------------------------------- multi

bool TVessa3D_MultiTexture::Load(const std::string& path, const std::string& fileName,
                                 TDravoScreen*) {
  // Succeeds whatever the file holds, with defaults for absent keys. Only texture names are read
  // here; the manager's LoadStages must follow to turn them into indices.
  Loaded = false;
  rtl::IniFile ini(rtl::ResolvePath(rtl::DataFile(path, fileName)));
  // Booleans are integers: 0 false, any other number true; anything else the default.
  auto flag = [&](const std::string& section, const char* key, bool def) {
    return ini.ReadInteger(section, key, def ? 1 : 0) != 0;
  };
  BlendMode = ini.ReadInteger("Global", "BlendMode", 0);
  ZWrite = flag("Global", "ZWrite", true);
  AlphaTest = flag("Global", "AlphaTest", false);
  UseAnimation = flag("Global", "UseAnimation", false);
  Shader = ini.ReadString("Global", "Shader", "");
  ShaderIndex = -1;
  if (!rtl::Trim(Shader).empty() && ShaderList) ShaderIndex = ShaderList->Load(Shader);
  for (int i = 0; i < 8; ++i) {
    std::string section = "Stage" + std::to_string(i);
    TVessa3D_TextureStage& s = Stages[size_t(i)];
    // Starts from a fresh stage so that no texture index survives from an earlier load.
    s = TVessa3D_TextureStage{};
    s.Enabled = flag(section, "Enabled", false);
    s.TextureName = ini.ReadString(section, "Texture", "");
    // The cast keeps the low eight bits: -1 becomes 255, which the manager's table check ignores,
    // but 256 becomes 0, a valid entry.
    s.ColorOp = uint8_t(ini.ReadInteger(section, "BlendMode", 0));
    s.TexCoord = uint8_t(ini.ReadInteger(section, "TextureCoor", 0));
  }
  Frames.clear();
  // Frames are numbered from 0 without gaps. With Animation0, Animation1 and Animation3, only the
  // first two are read.
  for (int n = 0;; ++n) {
    std::string section = "Animation" + std::to_string(n);
    if (!ini.SectionExists(section)) break;
    TVessa3D_TextureAnimation f;
    f.TextureName = ini.ReadString(section, "Texture", "");
    f.TimeToShow = ini.ReadInteger(section, "TimeToShow", 250);
    Frames.push_back(f);
  }
  Loaded = true;
  Name = fileName;
  LogDebug("Multi texture loaded " + fileName);
  return true;
}

// Takes seconds and finds the frame whose time span holds the clock. With frames of 250, 250 and
// 500 ms and the clock at 600, the running sums 250 and 500 are passed and 1000 selects the third.
void TVessa3D_MultiTexture::UpdateAnimation(float deltaTime) {
  if (Frames.empty()) return;
  Time += deltaTime * 1000.0f;
  // Summed in 64 bits: frame times come from a file.
  int64_t total = 0;
  for (const auto& f : Frames) total += f.TimeToShow;
  // Restarts from 0 and drops the overshoot, so a long pause leads back to the first frame.
  if (Time > float(total)) Time = 0;
  int64_t sum = 0;
  for (const auto& f : Frames) {
    sum += f.TimeToShow;
    if (float(sum) > Time) {
      // CurrentFrame is an index into the manager's list, not into Frames.
      CurrentFrame = f.TextureIndex;
      return;
    }
  }
  CurrentFrame = Frames.back().TextureIndex; // the clock on the total, or frames of 0 ms
}

// Stages after the first gap don't count: with 0, 1 and 3 enabled the result is 2.
int32_t TVessa3D_MultiTexture::FirstDisabledStage() const {
  for (int32_t i = 0; i < 8; ++i)
    if (!Stages[size_t(i)].Enabled) return i;
  return 8;
}

// ---------------------------------------------------------------- render target

void TVessa3D_RenderTarget::Release() {
  gfx::Device* device = DeviceOf(Screen);
  // Drawing is switched back before the texture is freed, so the device isn't left with a released
  // target.
  if (Active) EndRender();
  if (Texture && device) device->ReleaseTexture(Texture);
  Texture = 0;
  Loaded = false;
}

// Active records whether the switch worked. After a failed begin, ClearTarget and EndRender do
// nothing, so the clear can't wipe the target that was in use. Only one earlier target is
// remembered, so begin and end pairs on the same object don't nest.
void TVessa3D_RenderTarget::BeginRender() {
  gfx::Device* device = DeviceOf(Screen);
  Active = false;
  if (!device || !Texture) return;
  auto* state = dynamic_cast<gfx::DeviceState*>(device);
  // Only a device that also offers DeviceState can tell its current target; otherwise 0 is
  // restored at the end.
  SavedTarget = state ? state->RenderTarget() : 0;
  Active = device->SetRenderTarget(Texture);
}

void TVessa3D_RenderTarget::ClearTarget() {
  gfx::Device* device = DeviceOf(Screen);
  if (Active && device) device->Clear(true, false, 0xFF000000u);
}

void TVessa3D_RenderTarget::EndRender() {
  gfx::Device* device = DeviceOf(Screen);
  if (Active && device) device->SetRenderTarget(SavedTarget);
  Active = false;
}

// ---------------------------------------------------------------- video

TVessa3D_VideoTexture::~TVessa3D_VideoTexture() {
  // Without an owner nobody else frees the component.
  if (OwnsVideo) delete Video;
}

bool TVessa3D_VideoTexture::Load(const std::string& path, const std::string& fileName,
                                 TDravoScreen*) {
  // The name is set before opening, so unlike a static texture a video that fails to open can
  // still be found by name. The player is created once and reused by later loads.
  Name = fileName;
  if (!Video) {
    app::Component* owner = Screen ? Screen->Owner : nullptr;
    Video = new TDravoVideo(owner);
    OwnsVideo = owner == nullptr;
    Video->SetDravoScreen(Screen);
  }
  // A player failure ends here as a false result, so a missing or unreadable video doesn't stop
  // the caller.
  try {
    Video->Open(rtl::DataFile(path, fileName));
    Video->Looped = true;
    Video->Play();
    Loaded = true;
    LogDebug("Video texture loaded: " + fileName);
  } catch (const std::exception&) {
    Loaded = false;
    LogDebug("Unable to load video texture " + fileName);
  }
  return Loaded;
}

// Deletes the player whoever owns it, then clears the pointer and OwnsVideo so the destructor
// won't delete it again. A later Load creates a new one.
void TVessa3D_VideoTexture::Release() {
  if (Video) {
    Video->UnInit();
    delete Video;
    Video = nullptr;
    OwnsVideo = false;
  }
  Loaded = false;
}

gfx::TextureId TVessa3D_VideoTexture::CurrentTexture() const {
  return Video ? Video->Texture : 0;
}

void TVessa3D_VideoTexture::Update() {
  if (Video) Video->Update();
}

/*
 * Keeps textures of all kinds in one indexed list and sets the device up to draw with them. Load
 * turns a file name into an index, loading the files a multi-texture names as well; SetTexture or
 * SetTextureAndLightmap then binds an index before drawing. CurrentIndex, CurrentBlendMode and
 * StagesClean remember what the device was last told, so that repeated requests cost no device
 * calls; this holds only while other code leaves those states alone. LastStage tells the lightmap
 * which stage the texture used last. The methods at the end copy the pixels of static textures out
 * and in.
 */
#include "engine/Vessa3DTextures.h"

#include <algorithm>
#include <cstring>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DShader.h"
#include "kit/DravoScreen.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace {

using namespace gfx;

// Colour operations of a stage's colour-op index (index 7 repeats 6; there is no AddSmooth).
constexpr uint32_t kColorOps[24] = {top::SelectArg1,
                                    top::Modulate,
                                    top::Modulate2x,
                                    top::Modulate4x,
                                    top::Add,
                                    top::AddSigned,
                                    top::AddSigned2x,
                                    top::AddSigned2x,
                                    top::Subtract,
                                    top::BlendDiffuseAlpha,
                                    top::BlendTextureAlpha,
                                    top::BlendFactorAlpha,
                                    top::BlendTextureAlphaPM,
                                    top::BlendCurrentAlpha,
                                    top::PreModulate,
                                    top::ModulateAlphaAddColor,
                                    top::ModulateColorAddAlpha,
                                    top::ModulateInvAlphaAddColor,
                                    top::ModulateInvColorAddAlpha,
                                    top::BumpEnvMap,
                                    top::BumpEnvMapLuminance,
                                    top::DotProduct3,
                                    top::MultiplyAdd,
                                    top::Lerp};

// Texture-coordinate inputs: set 0, the four generated ones, set 1.
constexpr uint32_t kTexCoords[6] = {tci::PassThru,
                                    tci::CameraSpaceNormal,
                                    tci::CameraSpacePosition,
                                    tci::CameraSpaceReflectionVector,
                                    tci::SphereMap,
                                    1};

// Factors of one blend: the drawn colour times Src plus the colour already there times Dest.
struct BlendPair {
  uint32_t Src, Dest;
};
// Indexed by blend mode. Mode 0 with a source alpha of 0.25 gives a quarter of the new colour and
// three quarters of the old; mode 5 multiplies the old colour by the new one.
constexpr BlendPair kBlendModes[14] = {{blend::SrcAlpha, blend::InvSrcAlpha},
                                       {blend::One, blend::One},
                                       {blend::SrcAlpha, blend::One},
                                       {blend::SrcColor, blend::InvSrcColor},
                                       {blend::SrcColor, blend::One},
                                       {blend::Zero, blend::SrcColor},
                                       {blend::Zero, blend::SrcAlpha},
                                       {blend::Zero, blend::InvSrcColor},
                                       {blend::Zero, blend::InvSrcAlpha},
                                       {blend::InvDestColor, blend::Zero},
                                       {blend::SrcColor, blend::SrcColor},
                                       {blend::DestColor, blend::DestColor},
                                       {blend::InvSrcColor, blend::InvSrcColor},
                                       {blend::InvDestColor, blend::InvDestColor}};

// The extension with its dot, in lower case: "walls/Brick.TGA" gives ".tga". A dot that belongs to
// a folder does not count, so "set.v2/brick" gives an empty string.
std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return rtl::LowerCase(path.substr(dot));
}

} // namespace

// Null without a screen. Callers then skip the device calls but still keep their own records, such
// as CurrentIndex and LastStage.
gfx::Device* TVessa3D_Textures::Dev() const {
  return Screen ? Screen->Device() : nullptr;
}

void TVessa3D_Textures::Init(TDravoScreen* screen, TVessa3D_ShaderList* shaderList) {
  Screen = screen;
  ShaderList = shaderList;
  // The shader list needs the screen before a multi-texture can load an effect through it.
  if (ShaderList) ShaderList->SetScreen(screen);
  SetBlendMode(-1);
  ResetStages();
}

// Appends an empty entry and returns its index, or -1 for an unknown kind. Screen and ShaderList
// are copied into the entry here, so Init must run first; entries made earlier would not see a
// later change.
int32_t TVessa3D_Textures::Add(uint8_t kind) {
  std::unique_ptr<TVessa3D_Texture> t;
  switch (kind) {
  case tkStatic: {
    auto s = std::make_unique<TVessa3D_StaticTexture>();
    s->Screen = Screen;
    t = std::move(s);
    break;
  }
  case tkMulti: {
    auto m = std::make_unique<TVessa3D_MultiTexture>();
    m->ShaderList = ShaderList;
    t = std::move(m);
    break;
  }
  case tkRenderTarget:
    t = std::make_unique<TVessa3D_RenderTarget>(Screen);
    break;
  case tkVideo:
    t = std::make_unique<TVessa3D_VideoTexture>(Screen);
    break;
  default:
    return -1;
  }
  Items.push_back(std::move(t));
  return Count() - 1;
}

int32_t TVessa3D_Textures::IndexOf(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Items[size_t(i)]->Name == name) return i;
  return -1;
}

int32_t TVessa3D_Textures::Load(const std::string& name) {
  if (name.empty()) return -1;
  std::string full = BasePath + name;
  int32_t found = IndexOf(name);
  // A listed name is answered before the disk is looked at, whatever kind of entry carries it, so
  // asking again for the same texture is cheap and gives the same index.
  if (found >= 0) return found;
  if (!rtl::FileExists(rtl::DataFile(BasePath, name))) {
    LogError("Error loading texture " + full + ", No such file or directory");
    return -1;
  }
  std::string ext = LowerExtension(full);
  uint8_t kind;
  if (ext == ".vtx")
    kind = tkMulti;
  else if (ext == ".jpg" || ext == ".bmp" || ext == ".dib" || ext == ".png" || ext == ".tga" ||
           ext == ".dds")
    kind = tkStatic;
  else if (ext == ".avi" || ext == ".mpg")
    kind = tkVideo;
  else {
    LogError("Unable to load texture " + full + ", unsupported file format!");
    return -1;
  }
  int32_t index = Add(kind);
  // The index is returned whether or not this succeeds; Bind leaves the device alone for an entry
  // whose Loaded is false.
  Items[size_t(index)]->Load(BasePath, name, Screen);
  // Stage and frame files go through Load themselves, so this can nest and append further entries
  // behind index.
  if (kind == tkMulti) LoadStages(index);
  return index;
}

void TVessa3D_Textures::SetTexture(int32_t index) {
  Bind(index, 0);
}

// Makes one entry current on the device. Apart from multi-textures, each kind uses stage 0 alone
// and resets the others, and blend mode 0; a multi-texture brings its own blend state and all
// eight stages. depth is 0 for a caller's request and 1 for a frame of an animated texture.
void TVessa3D_Textures::Bind(int32_t index, int depth) {
  if (index == CurrentIndex) return;
  CurrentIndex = index;
  gfx::Device* dev = Dev();
  TVessa3D_Texture* t = Get(index);
  if (!t) {
    if (dev) dev->SetTexture(0, 0);
    // Nothing is in use, so a lightmap asked for next goes to stage 0.
    LastStage = -1;
    SetBlendMode(-1);
    ResetStages();
    return;
  }
  if (!t->Loaded) return;
  switch (t->Kind) {
  case tkStatic: {
    ResetStages();
    if (dev) dev->SetTexture(0, static_cast<TVessa3D_StaticTexture*>(t)->Texture);
    LastStage = 0;
    SetBlendMode(0);
    break;
  }
  case tkMulti: {
    auto* m = static_cast<TVessa3D_MultiTexture*>(t);
    // CurrentFrame is used as an index into Items. The inner call leaves CurrentIndex at the
    // frame: if entry 4 shows entry 9, it ends as 9, so the next SetTexture(4) is not taken for a
    // repeat and picks up a frame changed since.
    if (m->UseAnimation) {
      // A frame that is itself an animated multi-texture is not followed: two of them naming
      // each other would never end.
      if (depth == 0) Bind(m->CurrentFrame, depth + 1);
      break;
    }
    // The negation means that a multi-texture left at its default, ZWrite true, turns depth
    // writing off.
    SetBlendState(m->BlendMode, !m->ZWrite, m->AlphaTest);
    // With all eight stages in use the last one is stage 7; a lightmap then finds no stage.
    LastStage = m->FirstDisabledStage() - 1;
    for (int32_t i = 0; i < 8; ++i) SetStage(m->Stages[size_t(i)], i);
    break;
  }
  case tkRenderTarget: {
    auto* rt = static_cast<TVessa3D_RenderTarget*>(t);
    ResetStages();
    if (rt->Texture) {
      if (dev) dev->SetTexture(0, rt->Texture);
      LastStage = 0;
      rt->BeginRender();
      rt->ClearTarget();
      rt->EndRender();
      SetBlendMode(0);
    }
    break;
  }
  case tkVideo: {
    auto* v = static_cast<TVessa3D_VideoTexture*>(t);
    ResetStages();
    // Binding is what moves the video on: the present frame is bound first and the video stepped
    // afterwards. Binding the same index twice in a row steps it once.
    if (dev) dev->SetTexture(0, v->CurrentTexture());
    LastStage = 0;
    v->Update();
    SetBlendMode(0);
    break;
  }
  default:
    break;
  }
}

// Draws the lightmap in the stage after the texture's last one. A static texture ends at stage 0,
// so its lightmap goes to stage 1; a multi-texture with two enabled stages puts it at stage 2.
// LastStage is not moved, so another lightmap for the same texture replaces this one.
void TVessa3D_Textures::SetTextureAndLightmap(int32_t texture, int32_t lightmap) {
  SetTexture(texture);
  if (lightmap <= -1) return;
  int32_t stage = LastStage + 1;
  if (stage >= gfx::MaxStages) return; // no stage left for it
  TVessa3D_TextureStage s;
  s.Enabled = true;
  s.TextureIndex = lightmap;
  // Without a texture below it the lightmap is shown as it is (SelectArg1); otherwise the two are
  // multiplied and doubled (Modulate2x).
  s.ColorOp = LastStage == -1 ? 0 : 2;
  // Entry 5 of the table is the second coordinate set, which must hold the lightmap's coordinates.
  s.TexCoord = 5;
  SetStage(s, stage);
}

// Mode -1 means no blending. Other modes pick a row of kBlendModes, and one outside 0..13 falls
// back to row 0.
void TVessa3D_Textures::SetBlendState(int32_t mode, bool zWrite, bool alphaTest) {
  if (mode == CurrentBlendMode) return;
  gfx::Device* dev = Dev();
  if (dev) {
    dev->SetRenderState(RS::AlphaTestEnable, alphaTest ? 1 : 0);
    dev->SetRenderState(RS::ZWriteEnable, zWrite ? 1 : 0);
  }
  if (mode == -1) {
    if (dev) dev->SetRenderState(RS::AlphaBlendEnable, 0);
    CurrentBlendMode = -1;
    return;
  }
  // Blending is switched on only when coming from -1; between two blended modes just the factors
  // change.
  if (CurrentBlendMode == -1 && dev) dev->SetRenderState(RS::AlphaBlendEnable, 1);
  BlendPair p = mode >= 0 && mode < 14 ? kBlendModes[mode] : kBlendModes[0];
  if (dev) {
    dev->SetRenderState(RS::SrcBlend, p.Src);
    dev->SetRenderState(RS::DestBlend, p.Dest);
  }
  CurrentBlendMode = mode;
}

void TVessa3D_Textures::SetStage(const TVessa3D_TextureStage& stage, int32_t stageIndex) {
  gfx::Device* dev = Dev();
  if (stageIndex < 0 || stageIndex >= gfx::MaxStages) return;
  // Marks the stages as changed so that the next ResetStages does its work; skipping this would
  // leave the stage set up for the textures that follow.
  StagesClean = false;
  if (!dev) return;
  // A disabled colour operation also ends the texture cascade, so the stages above it have no
  // effect.
  if (!stage.Enabled) {
    dev->SetTextureStageState(stageIndex, TSS::ColorOp, top::Disable);
    dev->SetTextureStageState(stageIndex, TSS::AlphaOp, top::Disable);
    return;
  }
  // Only static and video entries can feed a stage; for other kinds the stage keeps the texture it
  // had. A video is not stepped here, unlike in Bind.
  if (TVessa3D_Texture* t = Get(stage.TextureIndex)) {
    if (t->Kind == tkStatic)
      dev->SetTexture(stageIndex, static_cast<TVessa3D_StaticTexture*>(t)->Texture);
    else if (t->Kind == tkVideo)
      dev->SetTexture(stageIndex, static_cast<TVessa3D_VideoTexture*>(t)->CurrentTexture());
  }
  // An index beyond either table leaves that state as it was.
  if (stage.ColorOp < 24)
    dev->SetTextureStageState(stageIndex, TSS::ColorOp, kColorOps[stage.ColorOp]);
  if (stage.TexCoord < 6)
    dev->SetTextureStageState(stageIndex, TSS::TexCoordIndex, kTexCoords[stage.TexCoord]);
}

// Back to plain texturing: stage 0 modulates with the texture's colour and takes alpha from the
// texture alone, the rest are off. It does nothing while StagesClean is set, so code that changes
// stage states without SetStage must clear that flag.
void TVessa3D_Textures::ResetStages() {
  if (StagesClean) return;
  if (gfx::Device* dev = Dev()) {
    dev->SetTextureStageState(0, TSS::TexCoordIndex, 0);
    dev->SetTextureStageState(0, TSS::ColorOp, top::Modulate);
    dev->SetTextureStageState(0, TSS::ColorArg1, ta::Texture);
    dev->SetTextureStageState(0, TSS::AlphaOp, top::SelectArg1);
    dev->SetTextureStageState(0, TSS::AlphaArg1, ta::Texture);
    for (int s = 1; s < gfx::MaxStages; ++s) {
      dev->SetTextureStageState(s, TSS::ColorOp, top::Disable);
      dev->SetTextureStageState(s, TSS::ColorArg1, ta::Texture);
      dev->SetTextureStageState(s, TSS::AlphaArg1, ta::Texture);
    }
  }
  StagesClean = true;
}

// Turns the names read from a multi-texture's file into indexes. Entries of other kinds are left
// alone.
void TVessa3D_Textures::LoadStages(int32_t index) {
  TVessa3D_Texture* t = Get(index);
  if (!t || t->Kind != tkMulti) return;
  auto* m = static_cast<TVessa3D_MultiTexture*>(t);
  for (auto& s : m->Stages) {
    int32_t h = s.TextureName.empty() ? -1 : Load(s.TextureName);
    // A stage without a usable texture falls back to entry 0, while a frame below keeps -1, which
    // Bind treats as no texture.
    s.TextureIndex = h < 0 ? 0 : h;
  }
  // Loading may have grown the list; m still points at the same object.
  for (auto& f : m->Frames) f.TextureIndex = Load(f.TextureName);
}

// Moves the animation clocks only; the device sees a new frame when the animated texture is bound
// again.
void TVessa3D_Textures::Update(float deltaTime) {
  for (auto& t : Items)
    if (t->Kind == tkMulti) {
      auto* m = static_cast<TVessa3D_MultiTexture*>(t.get());
      if (m->UseAnimation) m->UpdateAnimation(deltaTime);
    }
}

void TVessa3D_Textures::Clear() {
  // Release has to come before the entries are destroyed, because a texture object's destruction
  // leaves its device objects behind. The newest entries go first.
  for (auto it = Items.rbegin(); it != Items.rend(); ++it) (*it)->Release();
  Items.clear();
}

// The entries themselves stay in the list, so indexes held elsewhere keep their meaning.
void TVessa3D_Textures::ReleaseRenderTargets() {
  for (auto& t : Items)
    if (t->Kind == tkRenderTarget) t->Release();
}

namespace {
// Sides of level k of a full chain.
int32_t LevelSide(int32_t side, size_t level) {
  // Each level halves the side, never below 1: a 256 x 64 texture has sides 2 and 1 at level 7.
  // The shift is capped because shifting a 32-bit value by 32 or more is undefined.
  return std::max(1, side >> std::min<size_t>(level, 30));
}
// Counts down to 1 x 1, the longer side deciding: 256 x 64 gives 9 levels.
size_t LevelCount(int32_t w, int32_t h) {
  size_t n = 1;
  while (w > 1 || h > 1) w = std::max(1, w / 2), h = std::max(1, h / 2), ++n;
  return n;
}
} // namespace

// Copies out the full mip chain, largest level first, one 32-bit value per pixel without padding.
// The result is empty for a wrong index or kind, an unloaded texture or a failed lock, so a caller
// never gets part of a chain.
std::vector<std::vector<uint32_t>> TVessa3D_Textures::StaticLevels(int32_t index) const {
  std::vector<std::vector<uint32_t>> levels;
  TVessa3D_Texture* entry = Get(index);
  if (!entry || entry->Kind != tkStatic) return levels;
  auto* tex = static_cast<TVessa3D_StaticTexture*>(entry);
  gfx::Device* dev = tex->Device();
  gfx::TextureDesc desc;
  if (!tex->Loaded || !dev || !dev->TextureInfo(tex->Texture, desc)) return levels;
  for (size_t k = 0; k < LevelCount(desc.Width, desc.Height); ++k) {
    int32_t w = LevelSide(desc.Width, k), h = LevelSide(desc.Height, k);
    gfx::LockedRect rect;
    if (!dev->LockTexture(tex->Texture, int(k), rect) || !rect.Bits) return {};
    std::vector<uint32_t>& level = levels.emplace_back(size_t(w) * size_t(h));
    // Copied row by row because Pitch, the distance between rows in the locked memory, can be
    // larger than w * 4.
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(&level[size_t(y) * size_t(w)], rect.Bits + size_t(y) * size_t(rect.Pitch),
                  size_t(w) * 4);
    dev->UnlockTexture(tex->Texture, int(k));
  }
  return levels;
}

// Counterpart of StaticLevels: takes a full chain in the same layout and writes each level as
// given, without recomputing the smaller ones.
bool TVessa3D_Textures::SetStaticLevels(int32_t index, const std::string& name, int32_t width,
                                        int32_t height,
                                        const std::vector<std::vector<uint32_t>>& levels) {
  TVessa3D_Texture* entry = Get(index);
  if (!entry || entry->Kind != tkStatic || width <= 0 || height <= 0 ||
      levels.size() != LevelCount(width, height))
    return false;
  // Sizes are checked before CreateBlank, so a chain that does not fit leaves the present texture
  // untouched. A 4 x 2 texture needs three levels of 8, 2 and 1 pixels.
  for (size_t k = 0; k < levels.size(); ++k)
    if (levels[k].size() != size_t(LevelSide(width, k)) * size_t(LevelSide(height, k)))
      return false;
  auto* tex = static_cast<TVessa3D_StaticTexture*>(entry);
  tex->CreateBlank(Screen, width, height, name);
  gfx::Device* dev = tex->Device();
  if (!tex->Loaded || !dev) return false;
  for (size_t k = 0; k < levels.size(); ++k) {
    int32_t w = LevelSide(width, k), h = LevelSide(height, k);
    gfx::LockedRect rect;
    if (!dev->LockTexture(tex->Texture, int(k), rect) || !rect.Bits) return false;
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(rect.Bits + size_t(y) * size_t(rect.Pitch), &levels[k][size_t(y) * size_t(w)],
                  size_t(w) * 4);
    dev->UnlockTexture(tex->Texture, int(k));
  }
  return true;
}

void TVessa3D_Textures::LoadStaticTextureSection(const std::string& sectionText) {
  int32_t index = Add(tkStatic);
  // The entry already has the manager's Screen from Add, which the section reader relies on for
  // its device.
  static_cast<TVessa3D_StaticTexture*>(Items[size_t(index)].get())->LoadFromMapSection(sectionText);
}

// Fills a static texture from level 0 alone; the smaller levels are computed afterwards. Rows
// follow each other without gaps, so with a width of 64 row 2 starts at argb[128], and values
// beyond width * height are ignored.
bool TVessa3D_Textures::SetStaticPixels(int32_t index, const std::string& name, int32_t width,
                                        int32_t height, const std::vector<uint32_t>& argb) {
  TVessa3D_Texture* entry = Get(index);
  if (!entry || entry->Kind != tkStatic || width <= 0 || height <= 0 ||
      argb.size() < size_t(width) * size_t(height))
    return false;
  auto* tex = static_cast<TVessa3D_StaticTexture*>(entry);
  tex->CreateBlank(Screen, width, height, name);
  gfx::Device* dev = tex->Device();
  gfx::LockedRect rect;
  if (!tex->Loaded || !dev || !dev->LockTexture(tex->Texture, 0, rect) || !rect.Bits) return false;
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(rect.Bits + size_t(y) * size_t(rect.Pitch), &argb[size_t(y) * size_t(width)],
                size_t(width) * 4);
  dev->UnlockTexture(tex->Texture, 0);
  // Must follow the unlock, since it reads the level 0 just written; without it the smaller levels
  // would stay transparent black from CreateBlank.
  tex->UpdateMipmaps();
  return true;
}

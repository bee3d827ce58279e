#pragma once
// The root of the 3D engine: creates and owns every part, brings them up on a window, runs the
// per-frame update and draw in a fixed order, loads and unloads maps, resets the device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DAttachList.h"
#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DDummyActor.h"
#include "engine/Vessa3DGUI.h"
#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DInput.h"
#include "engine/Vessa3DLight.h"
#include "engine/Vessa3DLightmapper.h"
#include "engine/Vessa3DMapFile.h"
#include "engine/Vessa3DMapProperties.h"
#include "engine/Vessa3DModels.h"
#include "engine/Vessa3DMusic.h"
#include "engine/Vessa3DNetwork.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DPhysics.h"
#include "engine/Vessa3DRender.h"
#include "engine/Vessa3DScripts.h"
#include "engine/Vessa3DShader.h"
#include "engine/Vessa3DSound.h"
#include "engine/Vessa3DTerrain.h"
#include "engine/Vessa3DTextures.h"
#include "engine/Vessa3DTrigger.h"
#include "engine/Vessa3DUtils.h"
#include "kit/DravoScreen.h"

// The renderer options of SetRenderOption: 0..6 switch a flag, 7..9 store a filter value.
enum TVessa3D_RenderOption : uint8_t {
  roWireframe = 0,
  roLighting = 1,
  roTextures = 2,
  roShowActors = 3,
  roSky = 4,
  roShowBones = 5,
  roShowQuadTree = 6,
  roMinFilter = 7,
  roMagFilter = 8,
  roMipFilter = 9,
};

class TVessa3D_Engine {
public:
  TVessa3D_Engine(app::Form* form, const std::string& basePath);
  ~TVessa3D_Engine();

  bool Initialized = false;
  TVessa3D_Render* Render = nullptr;
  int32_t PolyCount = 0;
  std::string BasePath;
  bool Loading = false;
  float LoadProgress = 0;
  uint8_t LoadSection = lsNone;
  bool InFrame = false;
  int64_t RenderTime = 0, ScriptTime = 0, PhysicsTime = 0, FrameTime = 0;
  // Bytes the pixels, terrain and emitters of one map may take; beyond them the map is in error.
  uint64_t MapMemoryLimit = uint64_t(1) << 30;
  bool LightmapOnLoad = false;
  bool RunScriptsOnLoad = false;
  bool GUIInputHook = false;
  bool PlayMusicOnLoad = false;
  TColor4 AmbientColor;

  TDravoScreen* Screen = nullptr; // owned by the form
  TVessa3D_Textures* Textures = nullptr;
  TVessa3D_ShaderList* ShaderList = nullptr;
  TVessa3D_Geometry* Geometry = nullptr;
  TVessa3D_ModelList* ModelList = nullptr;
  TVessa3D_ParticleEngine* ParticleEngine = nullptr;
  TVessa3D_Camera* Camera = nullptr;
  TVessa3D_TriggerList* TriggerList = nullptr;
  TVessa3D_DummyActorList* DummyActorList = nullptr;
  TVessa3D_Physics* Physics = nullptr;
  TVessa3D_Sound* Sound = nullptr;
  TVessa3D_Music* Music = nullptr;
  TVessa3D_Lights* Lights = nullptr;
  TVessa3D_AttachList* AttachList = nullptr;
  TVessa3D_Lightmapper* Lightmapper = nullptr;
  TVessa3D_TerrainEngine* TerrainEngine = nullptr;
  TVessa3D_GUI* GUI = nullptr;
  TVessa3D_ScriptList* ScriptList = nullptr;
  TVessa3D_Input* Input = nullptr;
  TVessa3D_Network* Network = nullptr;
  TVessa3D_MapProperties* MapProperties = nullptr;

  void Init(app::Form* window, int32_t width, int32_t height, int32_t bpp);
  bool BeginScene();
  void Frame(float deltaTime);
  void EndScene();
  void Clear();
  bool LoadMap(const std::string& fileName);
  void ResetDevice();
  void GetBasePath(std::string& s) const { s = BasePath; }
  bool GetCaps() { return true; }
  // An option of TVessa3D_RenderOption (its low seven bits); scripts pass the numbers.
  void SetRenderOption(uint8_t option, int32_t value);
  void DrawLine(TVec3 a, TVec3 b, TColor4 color);
  void DrawActorQuad(const TVec3& pos, const TVec3& rot, const TVec3& scale);
  void DrawQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot, const TVec3& scale);
  void ScreenUnInit(TDravoScreen& sender);

  // Where map-section text goes; the loader and its tests use it.
  void HandSection(uint8_t code, const std::string& text);

  // A script's map or main-script load asked for while a load runs: carried out at the start of
  // the next frame (one per frame; a later request replaces an earlier one). A map already in
  // the scene then replaces it, so a map that loads itself does not pile up; another map is
  // added. A clear drops the request.
  void DeferLoad(const std::string& fileName, bool isMap);
  bool HasDeferredLoad() const { return deferred_.Pending; }

private:
  struct DeferredLoad {
    bool Pending = false;
    bool IsMap = false;
    bool Replaced = false; // logged once
    std::string FileName;
  };
  void RunDeferredLoad();
  DeferredLoad deferred_;
  std::vector<std::string> sceneMaps_; // the files of the maps loaded since the last clear

  struct Parts; // owns every part but the screen
  std::unique_ptr<Parts> parts_;
};

// The one engine.
extern TVessa3D_Engine* Engine;

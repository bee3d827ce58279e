#include "engine/Vessa3DEngine.h"

#include <algorithm>

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/Vessa3DLog.h"
#include "kit/DravoUtils.h"
#include "platform/app/app.h"
#include "platform/gfx/image.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

TVessa3D_Engine* Engine = nullptr;

namespace {

// Clears a flag on every way out of a scope.
struct FlagGuard {
  bool& flag;
  ~FlagGuard() { flag = false; }
};

} // namespace

// Owns every part but the screen, in the order they were made; they go in reverse order.
struct TVessa3D_Engine::Parts {
  std::vector<std::shared_ptr<void>> owned;
  template <class T, class... Args> T* Make(Args&&... args) {
    auto part = std::make_shared<T>(std::forward<Args>(args)...);
    owned.push_back(part);
    return part.get();
  }
  ~Parts() {
    while (!owned.empty()) owned.pop_back();
  }
};

TVessa3D_Engine::TVessa3D_Engine(app::Form* form, const std::string& basePath)
    : parts_(std::make_unique<Parts>()) {
  BasePath = rtl::IncludeTrailingDelimiter(basePath);
  Parts& p = *parts_;
  // The order of creation is fixed: later parts may look at earlier ones.
  Screen = new TDravoScreen(form); // owned by the form
  Camera = p.Make<TVessa3D_Camera>();
  Textures = p.Make<TVessa3D_Textures>(BasePath);
  ShaderList = p.Make<TVessa3D_ShaderList>(BasePath);
  Geometry = p.Make<TVessa3D_Geometry>(BasePath);
  Render = p.Make<TVessa3D_Render>();
  ParticleEngine = p.Make<TVessa3D_ParticleEngine>();
  TriggerList = p.Make<TVessa3D_TriggerList>();
  DummyActorList = p.Make<TVessa3D_DummyActorList>();
  Physics = p.Make<TVessa3D_Physics>();
  Sound = p.Make<TVessa3D_Sound>(form);
  ModelList = p.Make<TVessa3D_ModelList>();
  Music = p.Make<TVessa3D_Music>(BasePath, form);
  Lights = p.Make<TVessa3D_Lights>();
  AttachList = p.Make<TVessa3D_AttachList>();
  Lightmapper = p.Make<TVessa3D_Lightmapper>(form);
  TerrainEngine = p.Make<TVessa3D_TerrainEngine>();
  GUI = p.Make<TVessa3D_GUI>(form);
  ScriptList = p.Make<TVessa3D_ScriptList>(form, BasePath);
  Input = p.Make<TVessa3D_Input>(form);
  Network = p.Make<TVessa3D_Network>();
  MapProperties = p.Make<TVessa3D_MapProperties>();
}

// Parts go in reverse order of creation; the screen goes with its form.
TVessa3D_Engine::~TVessa3D_Engine() {
  // Runs before parts_ is destroyed, so the parts' destructors already see a null Engine. The test
  // leaves the global alone if it points to another engine.
  if (Engine == this) Engine = nullptr;
}

void TVessa3D_Engine::Init(app::Form* window, int32_t width, int32_t height, int32_t bpp) {
  Log(std::string("Initializing ") + Vessa3DVersion);
  Log("DirectX version: " + GetDirectXVersion());
  Screen->SetWindow(window);
  Screen->Width = width;
  Screen->Height = height;
  Screen->Setbpp(bpp);
  Screen->OnUnInit = [this](TDravoScreen& s) { ScreenUnInit(s); };
  Screen->Initialize();
  Screen->RenderMode = rmHardware;
  GetCaps();

  Textures->Init(Screen, ShaderList);
  Geometry->Init(Screen, Textures, Physics->World());
  Sound->Init();
  Music->Init();
  ParticleEngine->SetMeshInfoList(Geometry->MeshList.get());
  TriggerList->SetScriptList(ScriptList);
  Physics->Init(Geometry);
  Lights->SetScreen(Screen);
  TerrainEngine->Init(Screen, Lights);
  ShaderList->SetScreen(Screen);
  Lightmapper->Init(Lights, Geometry, Textures, Screen);
  GUI->Init(Textures, Screen, Render);
  if (GUIInputHook) GUI->GUIRoot.Activate();
  Render->Init(Screen, Textures, Camera, TriggerList, Geometry, ParticleEngine, ModelList, Lights,
               Sound, TerrainEngine, DummyActorList, ShaderList);
  Input->Init();
  Initialized = true;
}

bool TVessa3D_Engine::BeginScene() {
  if (Screen->InScene) return false;
  Screen->BeginScene();
  Camera->ApplyView(Screen);
  Camera->ApplyProjection(Screen);
  Screen->Clear(0, 0, 0, 255);
  Textures->ResetStages();
  return true;
}

void TVessa3D_Engine::Frame(float deltaTime) {
  if (Loading || !Initialized || InFrame) return;
  InFrame = true;
  FlagGuard guard{InFrame}; // nothing that escapes may leave the frame marked as running

  RunDeferredLoad();
  Input->Update();
  int64_t frameStart = app::PerformanceCounter();
  int64_t start = app::PerformanceCounter();
  ScriptList->UpdateScripts(deltaTime);
  ScriptTime = app::PerformanceCounter() - start;

  start = app::PerformanceCounter();
  Physics->Update(deltaTime);
  AttachList->Update();
  PhysicsTime = app::PerformanceCounter() - start;

  Textures->SetTexture(-1);
  if (!Screen->IsActive()) return;

  start = app::PerformanceCounter();
  Textures->Update(deltaTime);
  Render->AmbientColor = AmbientColor;
  Render->StepParticlesAndRender(deltaTime);
  PolyCount = Render->GetPolyCount();
  GUI->Render();
  int64_t now = app::PerformanceCounter();
  RenderTime = now - start;
  FrameTime = now - frameStart;
}

void TVessa3D_Engine::EndScene() {
  Screen->EndScene();
}

void TVessa3D_Engine::DeferLoad(const std::string& fileName, bool isMap) {
  // One line for the first request and one for the first that replaces it: a script may ask in
  // a loop.
  if (!deferred_.Pending)
    Log("Load of " + fileName + " deferred until the current load has ended");
  else if (!deferred_.Replaced && (fileName != deferred_.FileName || isMap != deferred_.IsMap))
    Log("Deferred load of " + deferred_.FileName + " replaced by " + fileName);
  bool replaced = deferred_.Pending && (deferred_.Replaced || fileName != deferred_.FileName ||
                                        isMap != deferred_.IsMap);
  deferred_ = DeferredLoad{true, isMap, replaced, fileName};
}

void TVessa3D_Engine::RunDeferredLoad() {
  if (!deferred_.Pending) return;
  DeferredLoad next = deferred_;
  deferred_ = DeferredLoad{};
  if (!next.IsMap) {
    int32_t i = ScriptList->AddScript(next.FileName);
    if (i >= 0) ScriptList->Scripts[size_t(i)]->LoadFromFile(next.FileName, true);
    return;
  }
  // A map already in the scene replaces it (so one that loads itself does not pile up);
  // any other is added to it, as a load outside a load would be.
  std::string path = rtl::ResolvePath(rtl::DataFile(BasePath, next.FileName));
  if (!path.empty() && std::find(sceneMaps_.begin(), sceneMaps_.end(), path) != sceneMaps_.end())
    Clear();
  LoadMap(next.FileName);
}

void TVessa3D_Engine::Clear() {
  deferred_ = DeferredLoad{}; // asked for by the scene that goes now
  sceneMaps_.clear();
  Geometry->Clear();
  Textures->Clear();
  Physics->Clear();
  AttachList->Clear();
  Lights->Clear();
  ParticleEngine->Clear();
  TriggerList->Clear();
  ScriptList->RemoveScripts(false);
  DummyActorList->Clear();
  Sound->Clear();
  Music->StopAll();
  TerrainEngine->Clear();
  ModelList->Clear();
  GUI->Clear();
  MapProperties->Clear();
  Render->LoadSystemTextures();
}

// Results such as the bool of ReadDummySection are dropped, so a section stops LoadMap by
// throwing, not by returning false. A code without a case is ignored.
void TVessa3D_Engine::HandSection(uint8_t code, const std::string& text) {
  switch (code) {
  case lsMapInfo:
    MapProperties->ReadMapInfo(text);
    break;
  case lsObject:
    Geometry->LoadObject(text);
    break;
  case lsScript:
    ScriptList->ReadScriptSection(text);
    break;
  case lsMeshList:
    Geometry->MeshList->LoadFromMapSection(text);
    break;
  case lsTriggers:
    TriggerList->ReadTriggerSection(text);
    break;
  case lsLights:
    Lights->LoadFromMapSection(text);
    break;
  case lsEmitters:
    ParticleEngine->ReadEmitterSection(text);
    break;
  case lsSounds:
    Sound->ReadSoundSection(text);
    break;
  case lsTexture:
    Textures->LoadStaticTextureSection(text);
    break;
  case lsDummys:
    DummyActorList->ReadDummySection(text);
    break;
  case lsTerrain:
    TerrainEngine->LoadFromMapSection(text);
    break;
  default:
    break;
  }
}

namespace {
// Far beyond any map (300,000 actor lines take 29 MB): a larger file is refused before it is
// read (its lines cost 32 bytes each).
constexpr size_t kMaxMapFileBytes = size_t(64) << 20;
// The budget a map load's decodes and allocations are counted against, until the load ends.
struct BudgetScope {
  gfx::LoadBudget budget;
  // Member initialisers run before the constructor body, so this catches the outer budget before
  // SetLoadBudget replaces it; the destructor puts it back, also when an exception leaves the
  // scope.
  gfx::LoadBudget* saved = gfx::CurrentLoadBudget(); // a map loaded by a script of a map
  explicit BudgetScope(uint64_t bytes) : budget{bytes, false} { gfx::SetLoadBudget(&budget); }
  ~BudgetScope() { gfx::SetLoadBudget(saved); }
  void Check() const {
    if (budget.Exceeded) throw std::length_error("the map asks for more memory than it may take");
  }
};
} // namespace

bool TVessa3D_Engine::LoadMap(const std::string& fileName) {
  Loading = true;
  FlagGuard guard{Loading}; // cleared on every way out, an escaping error too
  LoadProgress = 0;

  std::string path = rtl::ResolvePath(rtl::DataFile(BasePath, fileName));
  if (path.empty() || !rtl::FileExists(path)) {
    LogError("Unable to find file " + fileName);
    return false;
  }
  sceneMaps_.push_back(path);
  std::vector<std::string> lines;
  bool read = false;
  try {
    read = rtl::LoadLines(path, lines, kMaxMapFileBytes);
  } catch (const std::bad_alloc&) {
    lines.clear();
  }
  if (!read) {
    // It exists but cannot be read (no permission, a folder, an I/O error, far too big).
    LogError("Unable to read file " + fileName);
    return false;
  }
  if (lines.empty()) {
    LogCritical("Incomplete file!");
    return false;
  }
  if (lines[0] != Vessa3DVersion) {
    LogCritical("Incompatible file version!");
    return false;
  }

  MapProperties->FileName = fileName;
  bool result = false;
  // Also over the end-of-load steps: the map's sounds are decoded there.
  BudgetScope scope(MapMemoryLimit);
  try {
    TMapSectionReader reader;
    LoadSection = lsNone;
    const bool closing = app::App().Terminated(); // already before this load began
    const size_t count = lines.size();
    for (size_t i = 0; i < count; ++i) {
      uint8_t code;
      std::string text;
      bool ended = reader.Feed(lines[i], code, text);
      LoadSection = reader.Section;
      if (ended) HandSection(code, text);
      if (ended) scope.Check();
      LoadProgress = float(double(i) / double(count) * 100.0);
      app::App().ProcessMessages();
      if (!closing && app::App().Terminated()) {
        // A quit request came in: the rest of the map would only delay it.
        LoadSection = lsNone;
        Log("Load of " + fileName + " stopped: the application is closing");
        return false;
      }
    }
    Geometry->LoadObjectTextures();
    scope.Check();
    Log("File loaded: " + fileName);
    result = true;
  } catch (const std::exception& e) {
    LoadSection = lsNone;
    LogCritical("Error in map file!");
    LogDebug(std::string("Map error: ") + e.what());
    result = false;
  }

  if (LightmapOnLoad) Lightmapper->Generate();
  if (RunScriptsOnLoad) ScriptList->StartLevelScripts();
  if (PlayMusicOnLoad) Music->Play(MapProperties->MapMusic);
  Sound->LoadPending();
  return result;
}

void TVessa3D_Engine::ResetDevice() {
  // Render targets are let go before the reset and made again after it, so this order has to stay.
  Textures->ReleaseRenderTargets();
  Screen->Reset();
  Textures->RestoreRenderTargets();
  if (GUIInputHook) GUI->ActivateInput();
}

void TVessa3D_Engine::SetRenderOption(uint8_t option, int32_t value) {
  option &= 0x7F;
  bool on = value == 1;
  switch (option) {
  case roWireframe:
    Render->Wireframe = on;
    break;
  case roLighting:
    Render->UseLighting = on;
    break;
  case roTextures:
    Render->UseTextures = on;
    break;
  case roShowActors:
    Render->ShowActors = on;
    break;
  case roSky:
    Render->Sky = on;
    break;
  case roShowBones:
    Render->ShowBones = on;
    break;
  case roShowQuadTree:
    Render->ShowQuadTree = on;
    break;
  case roMinFilter:
    Render->MinFilter = value;
    break;
  case roMagFilter:
    Render->MagFilter = value;
    break;
  case roMipFilter:
    Render->MipFilter = value;
    break;
  default:
    break;
  }
}

void TVessa3D_Engine::DrawLine(TVec3 a, TVec3 b, TColor4 color) {
  Render->DrawLine(a, b, color);
}

void TVessa3D_Engine::DrawActorQuad(const TVec3& pos, const TVec3& rot, const TVec3& scale) {
  Render->DrawActorQuad(pos, rot, scale);
}

void TVessa3D_Engine::DrawQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                               const TVec3& scale) {
  Render->DrawQuad(quad, pos, rot, scale);
}

// Reached through the OnUnInit handler set in Init; unlike ResetDevice it does not restore the
// targets.
void TVessa3D_Engine::ScreenUnInit(TDravoScreen&) {
  Textures->ReleaseRenderTargets();
}

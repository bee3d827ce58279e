#pragma once
// Level scripts: one script component per script, kept in the engine's script list. A script's
// main block runs once when it starts; from then on its RUN is called every frame with the
// frame time until it returns 0 or less.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DListIndex.h"
#include "platform/script/script.h"

namespace app {
class Component;
}
class TVessa3D_ScriptDefs;

// State values.
constexpr uint8_t ssNew = 0, ssCompiled = 1, ssFailed = 2, ssRunning = 3, ssStopped = 4;
// Kind values.
constexpr uint8_t skMain = 0, skLevel = 1, skOther = 2;

// Far beyond what a level needs: scripts that load scripts stop here instead of doubling.
constexpr int32_t kMaxScripts = 256;
// What all scripts together may hold in their variables; each one also has its own budget.
constexpr int64_t kAllScriptsMemoryLimit = int64_t(512) << 20;

class TVessa3D_ScriptList;

class TVessa3D_Script {
public:
  TVessa3D_Script(const std::string& name, int32_t id, app::Component* owner,
                  const std::string& dataPath);
  ~TVessa3D_Script();

  std::string Name;
  int32_t ID = 0;
  uint8_t State = ssNew;
  bool HasRun = false;
  script::Proc RunMethod;
  std::string DataPath;
  std::unique_ptr<script::Script> PSScript;
  std::unique_ptr<TVessa3D_ScriptDefs> Defs;
  uint8_t Kind = skOther;
  bool Deleted = false;                // removed from the list while it ran; freed once it returns
  TVessa3D_ScriptList* List = nullptr; // shares its memory budget with the list's other scripts

  void OnCompile(script::Script& sender);
  bool Compile();
  bool Execute();
  void Start();
  void Stop();
  void Run(float deltaTime);
  bool LoadFromFile(const std::string& fileName, bool isMain);
  int32_t GetID() const { return ID; }
  std::string GetName() const { return Name; }
  uint8_t GetState() const { return State; }

private:
  void RuntimeError();
  void ShareMemoryBudget();
  std::vector<script::Value> runArgs_; // kept from frame to frame: a call allocates nothing
};

class TVessa3D_ScriptList {
public:
  TVessa3D_ScriptList(app::Component* owner, std::string basePath);
  ~TVessa3D_ScriptList();

  app::Component* Owner = nullptr;
  std::string DataPath;
  std::vector<std::unique_ptr<TVessa3D_Script>> Scripts;
  int64_t MemoryLimit = kAllScriptsMemoryLimit; // all scripts together

  int32_t Count() const { return int32_t(Scripts.size()); }
  // -1 (with a log line) when the list already holds kMaxScripts.
  int32_t AddScript(const std::string& name);
  // Bytes the scripts other than one hold, as far as their last calls could tell.
  int64_t HeldByOthers(const TVessa3D_Script* s) const;
  int32_t IndexOfID(int32_t id) const;
  void ReadScriptSection(const std::string& text);
  void StartLevelScripts();
  void UpdateScripts(float deltaTime);
  void Delete(int32_t index);
  void RemoveScripts(bool all);

private:
  void FreeFinished();
  // Scripts deleted while their component ran (a script that clears the scene).
  std::vector<std::unique_ptr<TVessa3D_Script>> deleted_;
  TVessa3D_ListIndex<TVessa3D_Script> byID_;
  bool fullLogged_ = false;
};

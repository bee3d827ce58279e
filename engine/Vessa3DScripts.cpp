#include "engine/Vessa3DScripts.h"

#include <algorithm>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DScriptDefs.h"
#include "engine/Vessa3DUtils.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strings.h"

// ---------------------------------------------------------------- TVessa3D_Script

TVessa3D_Script::TVessa3D_Script(const std::string& name, int32_t id, app::Component*,
                                 const std::string& dataPath)
    : Name(name), ID(id), DataPath(dataPath), PSScript(std::make_unique<script::Script>()),
      Defs(std::make_unique<TVessa3D_ScriptDefs>()) {
  // The hook captures this, so the object must not move; the list holds it by pointer, and growing
  // the vector leaves it in place.
  PSScript->OnCompile = [this](script::Script& s) { OnCompile(s); };
}

// Defined here because the header only forward-declares TVessa3D_ScriptDefs, and unique_ptr needs
// the full type to delete it.
TVessa3D_Script::~TVessa3D_Script() = default;

void TVessa3D_Script::OnCompile(script::Script& sender) {
  Defs->Register(sender, Name);
}

bool TVessa3D_Script::Compile() {
  // A script whose main block or RUN is executing keeps its program: the component refuses.
  bool running = PSScript->Running();
  bool ok = PSScript->Compile();
  if (running) return false;
  HasRun = false;
  // Reset before the result is looked at, so a failed compile leaves no RUN to call.
  RunMethod = script::Proc();
  if (!ok) return false;
  State = ssCompiled;
  // Only a RUN of the frame call's shape counts: one real value parameter, an integer result.
  script::Proc run = PSScript->GetProc("RUN");
  if (run && run.ParamCount() == 1 && !run.ParamIsVar(0) &&
      run.ParamType(0)->kind == script::Kind::Real && run.ResultType() &&
      run.ResultType()->kind == script::Kind::Int) {
    RunMethod = run;
    HasRun = true;
  }
  return true;
}

void TVessa3D_Script::RuntimeError() {
  State = ssFailed;
  // A failed script runs no more until it is compiled again: what its variables hold goes back
  // to the budget the scripts share.
  if (!PSScript->Running()) PSScript->Compile();
  if (Deleted) return; // stopped because it was removed; nothing to report
  LogError("Runtime error in script \"" + Name + "\"");
  Log(PSScript->LastError());
}

void TVessa3D_Script::ShareMemoryBudget() {
  if (!List) return;
  int64_t left = List->MemoryLimit - List->HeldByOthers(this);
  // At least one byte: a limit of 0 would mean no budget at all.
  PSScript->MemoryLimit = std::clamp<int64_t>(left, 1, script::Script::kDefaultMemoryLimit);
}

bool TVessa3D_Script::Execute() {
  if (PSScript->Running() || State != ssCompiled) return true;
  ShareMemoryBudget();
  if (PSScript->Execute()) return true;
  RuntimeError();
  return false;
}

// New and failed scripts are left as they are, so one that broke is not called again each frame.
void TVessa3D_Script::Start() {
  if (State == ssCompiled || State == ssStopped) State = ssRunning;
}

void TVessa3D_Script::Stop() {
  if (State == ssRunning) State = ssStopped;
}

void TVessa3D_Script::Run(float deltaTime) {
  if (!HasRun || (State != ssCompiled && State != ssRunning)) return;
  if (PSScript->Running()) return; // no re-entry
  runArgs_.resize(1);
  runArgs_[0].d = deltaTime;
  ShareMemoryBudget();
  script::Value result;
  if (!PSScript->Call(RunMethod, runArgs_, &result)) {
    RuntimeError();
    return;
  }
  State = result.i > 0 ? ssRunning : ssStopped;
}

bool TVessa3D_Script::LoadFromFile(const std::string& fileName, bool isMain) {
  std::string path = rtl::ResolvePath(rtl::DataFile(DataPath, fileName));
  if (path.empty() || !rtl::FileExists(path)) return false;
  // Set before the file is read, so the kind holds even if reading or compiling fails.
  Kind = isMain ? skMain : skLevel;
  std::vector<std::string> lines;
  if (!rtl::LoadLines(path, lines, script::kMaxScriptFileBytes)) return false;
  PSScript->Lines = std::move(lines);
  Log("Script loaded: " + fileName);
  if (Compile()) {
    // The main block has to finish before Start, since it may set up what RUN uses. A failure has
    // already been logged by RuntimeError.
    if (!Execute()) return false;
    Start();
    return true;
  }
  for (const std::string& m : PSScript->Messages()) Log("Error in script: " + m);
  return false;
}

// ---------------------------------------------------------------- TVessa3D_ScriptList

TVessa3D_ScriptList::TVessa3D_ScriptList(app::Component* owner, std::string basePath)
    : Owner(owner), DataPath(rtl::IncludeTrailingDelimiter(basePath)) {}

TVessa3D_ScriptList::~TVessa3D_ScriptList() = default;

int32_t TVessa3D_ScriptList::AddScript(const std::string& name) {
  if (Count() >= kMaxScripts) {
    // Once per filling of the list: a script that loads itself every frame asks again each time.
    if (!fullLogged_)
      LogError("Script " + name + " not loaded: there are already " + std::to_string(kMaxScripts) +
               " scripts");
    fullLogged_ = true;
    return -1;
  }
  fullLogged_ = false;
  int32_t id = NewRandomID(999999, [&](int32_t v) { return IndexOfID(v) != -1; });
  Scripts.push_back(std::make_unique<TVessa3D_Script>(name, id, Owner, DataPath));
  Scripts.back()->List = this;
  byID_.Appended(Scripts);
  return Count() - 1;
}

int64_t TVessa3D_ScriptList::HeldByOthers(const TVessa3D_Script* s) const {
  int64_t n = 0;
  for (const auto& other : Scripts)
    if (other.get() != s) n += other->PSScript->Held();
  return n;
}

int32_t TVessa3D_ScriptList::IndexOfID(int32_t id) const {
  return byID_.Find(Scripts, id);
}

void TVessa3D_ScriptList::ReadScriptSection(const std::string& text) {
  std::vector<std::string> lines = rtl::SplitLines(text);
  int32_t count = int32_t(lines.size());
  // Header and "END}" only: there is no name or type line to read.
  if (count < 3) {
    LogCritical("Error loading script data");
    return;
  }
  const std::string& name = lines[1];
  std::string typeWord = rtl::LowerCase(lines[2]);
  TVessa3D_Script* s = nullptr;
  // The last line before "END}" is not part of the text.
  for (int32_t k = 2; k <= count - 3; ++k) {
    if (k == 2) {
      int32_t index = AddScript(name);
      if (index < 0) {
        LogCritical("Error loading script data");
        return;
      }
      s = Scripts[size_t(index)].get();
      s->Kind = typeWord == "levelscript" ? skLevel : skOther;
    } else {
      s->PSScript->Lines.push_back(lines[k]);
    }
  }
}

void TVessa3D_ScriptList::StartLevelScripts() {
  // Taken once, so scripts loaded by a main block during the pass are not visited; the second test
  // in the loop covers a list that has shrunk.
  int32_t count = Count();
  for (int32_t i = 0; i < count && i < Count(); ++i) {
    TVessa3D_Script* s = Scripts[i].get();
    if (s->State == ssRunning || s->Kind == skMain) continue;
    if (!s->Compile()) {
      for (const std::string& m : s->PSScript->Messages()) Log("Error in script: " + m);
      continue;
    }
    if (s->Kind == skLevel && s->Execute()) s->Start();
  }
  FreeFinished();
}

void TVessa3D_ScriptList::UpdateScripts(float deltaTime) {
  // Only the scripts there were when the pass began, each found again by its ID: a RUN may
  // load scripts (they start next frame) or remove some, itself included.
  std::vector<int32_t> ids;
  ids.reserve(Scripts.size());
  for (const auto& s : Scripts) ids.push_back(s->ID);
  for (int32_t id : ids) {
    int32_t i = IndexOfID(id);
    if (i == -1) continue;
    TVessa3D_Script* s = Scripts[i].get();
    // Tested at its turn, as an earlier RUN may have changed this script's state.
    if (s->State == ssRunning) s->Run(deltaTime);
  }
  FreeFinished();
}

void TVessa3D_ScriptList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  // Ownership is taken out first, because the object is still needed after its slot is erased.
  std::unique_ptr<TVessa3D_Script> s = std::move(Scripts[index]);
  Scripts.erase(Scripts.begin() + index);
  byID_.Erased(Scripts, size_t(index), s->ID);
  s->Stop();
  if (s->PSScript->Running()) {
    // Its call is still on the stack: stop it there and free it once it has returned.
    s->Deleted = true;
    s->PSScript->Stop();
    deleted_.push_back(std::move(s));
  }
}

void TVessa3D_ScriptList::RemoveScripts(bool all) {
  // Going backwards, an erase does not shift the entries still to be visited.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (i < Count() && (all || Scripts[i]->Kind != skMain)) Delete(i);
  FreeFinished();
}

void TVessa3D_ScriptList::FreeFinished() {
  deleted_.erase(std::remove_if(deleted_.begin(), deleted_.end(),
                                [](const auto& s) { return !s->PSScript->Running(); }),
                 deleted_.end());
}

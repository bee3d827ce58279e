#pragma once
// The script component: one instance per script, no state shared between instances.
//
//   script::Script s;
//   s.Lines = {...};
//   s.OnCompile = [](script::Script& s) { s.AddFunction("procedure Log(t : string);", fn); };
//   if (s.Compile()) s.Execute();
//   script::Proc run = s.GetProc("RUN");
//
// Every run-time error ends at this surface: Execute and Call return false and LastError holds
// the text. A call counts its loop iterations and routine calls; past StepLimit the script is
// stopped with "Step limit exceeded", which try..except cannot catch, so no script can hang
// its caller. Calls nest at most MaxDepth deep ("Call depth limit exceeded").
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/script/host.h"
#include "platform/script/types.h"

namespace script {

struct Program;
struct Routine;
struct Ctx;
struct FrameStack;
using HostFn = std::function<void(HostCall&)>;

class Script;

// Script files are read whole; a longer one is refused unread.
constexpr size_t kMaxScriptFileBytes = size_t(4) << 20;

// A routine of the compiled script. It keeps its program alive; after the next Compile it can
// still be inspected but no longer called.
class Proc {
public:
  Proc() = default;
  explicit operator bool() const { return r_ != nullptr; }
  const std::string& Name() const;
  int ParamCount() const;
  const Type* ParamType(int i) const;
  bool ParamIsVar(int i) const;
  const Type* ResultType() const; // nullptr for procedures

private:
  friend class Script;
  Proc(std::shared_ptr<Program> prog, Routine* r) : prog_(std::move(prog)), r_(r) {}
  std::shared_ptr<Program> prog_;
  Routine* r_ = nullptr;
};

class Script {
public:
  static constexpr int64_t kDefaultStepLimit = 10'000'000;
  static constexpr int kDefaultMaxDepth = 256;
  static constexpr int64_t kDefaultMemoryLimit = int64_t(256) << 20;

  Script();
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  std::vector<std::string> Lines;         // the script text
  std::function<void(Script&)> OnCompile; // registers the host routines
  int64_t StepLimit = kDefaultStepLimit;  // per Execute or Call
  int MaxDepth = kDefaultMaxDepth;
  // Bytes the script may hold in its variables (array cells and string buffers) before it is
  // stopped with "Out of memory", which try..except cannot catch; 0 for no budget.
  int64_t MemoryLimit = kDefaultMemoryLimit;

  // Declares a host routine by its text, e.g. "procedure Log(s : string);". Only inside
  // OnCompile; a declaration that does not parse fails the compile with a message.
  void AddFunction(const std::string& declaration, HostFn fn);

  // Stops at the first error; Messages then holds it as "[Error] (line:col): text".
  // Refused (false) while the script runs.
  bool Compile();
  const std::vector<std::string>& Messages() const { return messages_; }
  bool Compiled() const { return program_ != nullptr; }

  // Runs the main block (globals start zeroed). False on a run-time error.
  bool Execute();
  Proc GetProc(const std::string& name) const; // case-insensitive; empty when none
  // Calls a routine with one value per parameter (var parameters are updated in args).
  bool Call(const Proc& p, std::vector<Value>& args, Value* result = nullptr);

  bool Running() const { return running_; }
  // Bytes held in variables as far as the last call could tell (0 before the first).
  int64_t Held() const { return held_ < 0 ? 0 : held_; }
  // Asks a running script to stop at its next loop iteration or call ("Script stopped").
  void Stop();
  // The last run-time error: "[Runtime error] (line:col): text".
  const std::string& LastError() const { return lastError_; }

private:
  template <typename F> bool Guarded(F&& body);

  std::shared_ptr<Program> program_;
  std::unique_ptr<Ctx> ctx_;
  std::unique_ptr<FrameStack> frames_; // kept from call to call
  std::vector<Value> globals_;
  std::vector<std::pair<std::string, HostFn>> hosts_;
  std::vector<std::string> messages_;
  std::string lastError_;
  bool running_ = false;
  bool compiling_ = false;
  int64_t held_ = 0; // bytes held, as far as the last call could tell
};

} // namespace script

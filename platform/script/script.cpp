/*
 * Compiles script text into a Program and runs it, turning run-time errors into text. A compile
 * builds the Program to one side and installs it, with fresh globals, once it has succeeded.
 * Execute and Call both run through Guarded, which refills the shared Ctx, runs the body and
 * stores any error. Execute resets the globals first, while Call works on whatever the last run
 * left in them.
 */
#include "platform/script/script.h"

#include <exception>

#include "platform/script/compiler.h"

namespace script {

const std::string& Proc::Name() const {
  return r_->name;
}
int Proc::ParamCount() const {
  return static_cast<int>(r_->params.size());
}
// The caller keeps i within 0..ParamCount()-1 and asks only a non-empty Proc, whose r_ is set.
const Type* Proc::ParamType(int i) const {
  return r_->params[static_cast<size_t>(i)].type;
}
bool Proc::ParamIsVar(int i) const {
  return r_->params[static_cast<size_t>(i)].byRef;
}
const Type* Proc::ResultType() const {
  return r_->result;
}

Script::Script() : ctx_(std::make_unique<Ctx>()), frames_(std::make_unique<FrameStack>()) {}
Script::~Script() = default;

void Script::AddFunction(const std::string& declaration, HostFn fn) {
  // compiling_ is true only while OnCompile runs; a declaration made at any other time is dropped
  // silently.
  if (compiling_) hosts_.emplace_back(declaration, std::move(fn));
}

namespace {
std::string Where(Pos p) {
  return "(" + std::to_string(p.line) + ":" + std::to_string(p.col) + "): ";
}
} // namespace

bool Script::Compile() {
  messages_.clear();
  if (running_) {
    messages_.push_back("[Error] (1:1): Cannot compile a script while it runs");
    return false;
  }
  // From here on the old program is given up even if the new text fails, so Compiled() is then
  // false. A Proc taken earlier still shares ownership of it.
  program_.reset();
  globals_.clear();
  hosts_.clear();
  compiling_ = true;
  if (OnCompile) OnCompile(*this);
  compiling_ = false;

  std::string text;
  for (size_t k = 0; k < Lines.size(); ++k) {
    if (k) text += '\n';
    text += Lines[k];
  }
  auto prog = std::make_shared<Program>();
  std::vector<HostDecl> decls;
  for (auto& [t, fn] : hosts_) decls.push_back(HostDecl{t, fn});
  hosts_.clear();
  try {
    CompileProgram(*prog, decls, text);
  } catch (CompileError& e) {
    messages_.push_back("[Error] " + Where(e.pos) + e.text);
    return false;
  } catch (std::exception&) {
    messages_.push_back("[Error] (1:1): Out of memory");
    return false;
  }
  program_ = std::move(prog);
  globals_.assign(static_cast<size_t>(program_->globalCount), Value{});
  for (const auto& [slot, t] : program_->globalInits)
    InitValue(t, globals_[static_cast<size_t>(slot)]);
  // -1 means not counted yet: the next run measures the globals with HeldBytes instead of carrying
  // a total over.
  held_ = -1;
  return true;
}

// Common frame of every run. A refused call returns before running_ is set, so a host routine that
// calls back into its own script gets false and the outer run goes on.
template <typename F> bool Script::Guarded(F&& body) {
  lastError_.clear();
  if (!program_) {
    lastError_ = "[Runtime error] (0:0): Script is not compiled";
    return false;
  }
  if (running_) {
    lastError_ = "[Runtime error] (0:0): Script is already running";
    return false;
  }
  // Compile refuses while the script runs: the program stays as it is until the call returns.
  Ctx& c = *ctx_;
  c = Ctx{};
  // A raw pointer into globals_, so the vector must not be reassigned during a run; Compile and
  // Execute both test running_ for that reason.
  c.globals = globals_.data();
  c.maxDepth = MaxDepth;
  c.hardStepLimit = StepLimit;
  c.globalCount = globals_.size();
  c.memLimit = MemoryLimit;
  StartFrames(c, *frames_);
  // Fresh globals are counted once; so is a script that may have reached its budget.
  c.held = held_ < 0 || (MemoryLimit > 0 && held_ > MemoryLimit) ? HeldBytes(c) : held_;
  PlanMemoryCount(c);
  char probe;
  c.stackBase = reinterpret_cast<uintptr_t>(&probe);
  running_ = true;
  bool ok = true;
  try {
    body(c);
  } catch (RuntimeError& e) {
    lastError_ = "[Runtime error] " + Where(e.pos) + e.text;
    ok = false;
  } catch (std::exception&) {
    lastError_ = "[Runtime error] (0:0): Out of memory";
    ok = false;
  }
  running_ = false;
  // What the call may have added since the last count; the next call counts again in time.
  held_ = c.held + (c.steps - c.heldAt) * kBytesPerStep;
  return ok;
}

bool Script::Execute() {
  // With no program or during a run the globals are left alone, and Guarded below refuses and sets
  // the message.
  if (program_ && !running_) {
    globals_.assign(static_cast<size_t>(program_->globalCount), Value{});
    for (const auto& [slot, t] : program_->globalInits)
      InitValue(t, globals_[static_cast<size_t>(slot)]);
    held_ = -1;
  }
  return Guarded([&](Ctx& c) { program_->main->Exec(c); });
}

Proc Script::GetProc(const std::string& name) const {
  if (!program_) return Proc();
  auto it = program_->byName.find(Lower(name));
  if (it == program_->byName.end() || !it->second->defined) return Proc();
  // The Proc shares the program, which keeps the bare Routine pointer valid after a later Compile.
  return Proc(program_, it->second);
}

bool Script::Call(const Proc& p, std::vector<Value>& args, Value* result) {
  // Compares program identity, so a Proc from before a recompile is refused even if the text is
  // unchanged.
  if (!p || p.prog_ != program_) {
    lastError_ = "[Runtime error] (0:0): Routine is not part of the compiled script";
    return false;
  }
  if (args.size() != p.r_->params.size()) {
    lastError_ = "[Runtime error] (0:0): Invalid number of parameters";
    return false;
  }
  Routine* r = p.r_;
  // Values arrive as the routine's types store them; a static array or record of another shape
  // arrives zeroed, a packed dynamic array cut to whole elements.
  for (size_t k = 0; k < args.size(); ++k) {
    const Type* t = r->params[k].type;
    Value& v = args[k];
    // For example, 300 for a U8 parameter arrives as 44. Ten bytes for a packed I32 dynamic array
    // become 10 >> 2 << 2 = 8; a static array 0..1 with those ten bytes passes the length test and
    // is cut the same way.
    if (IsOrdinal(t))
      v.i = StoredOrdinal(t, v.i);
    else if (t->kind == Kind::Real && t->single)
      v.d = static_cast<float>(v.d);
    else if (t->kind == Kind::Record && v.a.size() != t->fields.size())
      InitValue(t, v);
    else if (t->kind == Kind::Array && ArrayLength(t, v) != t->hi - t->lo + 1)
      InitValue(t, v);
    else if ((t->kind == Kind::Array || t->kind == Kind::DynArray) && t->cell != Cell::None)
      v.s.resize(v.s.size() >> CellShift(t->cell) << CellShift(t->cell));
  }
  return Guarded([&](Ctx& c) { CallRoutine(c, r, args, result); });
}

void Script::Stop() {
  // Guarded starts each run with a new Ctx, so a request made between runs would be lost anyway.
  if (running_) ctx_->stop = true;
}

} // namespace script

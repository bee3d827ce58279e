#pragma once
// The resolved tree the evaluator walks. Every expression knows its type; variables are slots
// (globals, or the current routine's frame). Expressions of ordinal type answer Int, reals Real,
// strings Str; Get gives any value, Ref the storage of a variable.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/script/lexer.h"
#include "platform/script/types.h"

namespace script {

class HostCall;
using HostFn = std::function<void(HostCall&)>;

// A run-time error on its way to the component's surface. Fatal ones (step limit, stop
// request) pass through try..except so that a script cannot keep itself alive.
struct RuntimeError {
  Pos pos;
  std::string text;
  bool fatal = false;
};

struct Routine;

// The frames of the calls under way lie back to back in chunks of values that a script keeps from
// call to call, so that a call only claims its slots. Slots above the innermost frame hold no
// string or array memory; a frame that outgrows its chunk starts at the next one.
struct FrameStack {
  struct Chunk {
    std::unique_ptr<Value[]> v;
    size_t size = 0;
    size_t used = 0; // slots in use when the frames went on to the next chunk
  };
  std::vector<Chunk> chunks;
};

struct Ctx {
  Value* globals = nullptr;
  Value* frame = nullptr;
  Value* top = nullptr; // the free slots of the frame stack's current chunk
  Value* end = nullptr;
  FrameStack* stack = nullptr;
  int depth = 0;
  int maxDepth = 0;
  int64_t steps = 0;
  // Steps at which Step leaves its fast path: the step limit, or earlier the next count of the
  // memory the script holds.
  int64_t stepLimit = 0;
  int64_t hardStepLimit = 0;
  bool stop = false;
  uintptr_t stackBase = 0; // where the outermost call began
  size_t globalCount = 0;
  int64_t memLimit = 0; // bytes; 0 = no budget
  int64_t held = 0;     // bytes held at the last count, plus what was charged since
  int64_t heldAt = 0;   // steps at that moment
};

// The calls under way as a statement found them. Short calls leave the frame, the depth and the
// frame stack as they were when an error passes them; a try statement puts them back.
struct CallState {
  Value* frame;
  Value* top;
  Value* end;
  int depth;
  explicit CallState(const Ctx& c) : frame(c.frame), top(c.top), end(c.end), depth(c.depth) {}
  void Restore(Ctx& c) const {
    c.frame = frame;
    c.top = top;
    c.end = end;
    c.depth = depth;
  }
};

[[noreturn]] void Throw(Pos pos, std::string text, bool fatal = false);
// Past stepLimit: raises the stop or step-limit error, or counts the memory the script holds
// and raises "Out of memory" beyond its budget. Kept out of line so that Step stays small.
void StepLimitReached(Ctx& c, Pos pos);
// Counts one step (a loop iteration or a call) and raises the step-limit and stop errors.
[[gnu::always_inline]] inline void Step(Ctx& c, Pos pos) {
  if (++c.steps > c.stepLimit || c.stop) [[unlikely]]
    StepLimitReached(c, pos);
}
// Bytes a value holds (its elements and string buffers), and the script's total: globals and
// the frames of the calls under way.
int64_t HeldBytes(const Value& v);
int64_t HeldBytes(const Ctx& c);

// Work proportional to data (copying strings and arrays) is charged as steps too, one per
// kBytesPerStep bytes or per array element, so that no loop of big copies can hang the caller.
constexpr int64_t kBytesPerStep = 64;

// Sets stepLimit for the next memory count, from what is held now.
inline void PlanMemoryCount(Ctx& c) {
  c.stepLimit = c.hardStepLimit;
  if (c.memLimit <= 0) return;
  // Counting costs as much as what is held: never more often than every 64K steps, unless
  // the budget is spent already.
  int64_t room = (c.memLimit - c.held) / kBytesPerStep;
  int64_t at = room < 0 ? c.steps : c.heldAt + (room > 65536 ? room : 65536);
  if (at < c.stepLimit) c.stepLimit = at;
}

// Every step stands for at most kBytesPerStep bytes allocated (an array cell is about as big),
// so what a script holds grows by no more than that between two memory counts.
inline void Charge(Ctx& c, int64_t steps, Pos pos) {
  c.steps += steps;
  if (c.steps > c.stepLimit) [[unlikely]]
    StepLimitReached(c, pos);
}
inline void ChargeBytes(Ctx& c, size_t bytes, Pos pos) {
  if (bytes >= static_cast<size_t>(kBytesPerStep))
    Charge(c, static_cast<int64_t>(bytes) / kBytesPerStep, pos);
}
// Elements and string bytes of a value, as steps.
int64_t Weight(const Value& v);
inline void ChargeValue(Ctx& c, const Value& v, Pos pos) {
  if (!v.a.empty() || v.s.size() >= static_cast<size_t>(kBytesPerStep)) Charge(c, Weight(v), pos);
}

constexpr size_t kMaxStringLength = size_t(1) << 24;
constexpr int64_t kMaxCells = int64_t(1) << 20;
// C++ stack a script may use below its entry; the main thread has 8 MB.
constexpr uintptr_t kMaxStackBytes = uintptr_t(3) << 20;

struct PackedElem;

struct Expr {
  Type* type = nullptr;
  Pos pos;
  int depth = 1;         // height of the tree below, bounded by the compiler
  bool readOnly = false; // a const parameter or an element of one
  virtual ~Expr() = default;
  virtual int64_t Int(Ctx& c);
  virtual double Real(Ctx& c);
  virtual std::string Str(Ctx& c);
  virtual void Get(Ctx& c, Value& out);
  virtual Value* Ref(Ctx&) { return nullptr; } // only variables
  virtual bool IsVar() const { return false; }
  virtual bool IsSimpleVar() const { return false; } // a whole variable, not an element
  virtual bool IsConst() const { return false; }
  // Element path of a variable: the whole variable's storage and the element indexes below it.
  virtual Value* Path(Ctx& c, std::vector<int64_t>&) { return Ref(c); }
  // An element of a packed array, which has no Value of its own to refer to.
  virtual PackedElem* Packed() { return nullptr; }
};
using ExprP = std::unique_ptr<Expr>;

enum class Flow : uint8_t { Normal, Break, Continue, Exit };

struct Stmt {
  Pos pos;
  virtual ~Stmt() = default;
  virtual Flow Exec(Ctx& c) = 0;
};
using StmtP = std::unique_ptr<Stmt>;

struct Param {
  std::string name;
  Type* type = nullptr;
  bool byRef = false; // var
  bool isConst = false;
};

struct Routine {
  std::string name;
  Pos pos;
  std::vector<Param> params;
  Type* result = nullptr; // nullptr for procedures
  int frameSize = 0;
  int resultSlot = -1;
  std::vector<std::pair<int, Type*>> inits; // slots that need more than zeroing
  // Slots that may own memory (strings, arrays, records; not var parameters): reset when a frame
  // starts and released when it ends. None: the frame holds scalars only.
  std::vector<int> owned;
  StmtP body;
  bool defined = false; // body seen (a forward routine has none yet)
  HostFn host;          // host routines
};

// ------------------------------------------------------------------ expressions

struct Literal : Expr {
  Value v;
  int64_t Int(Ctx&) override { return v.i; }
  double Real(Ctx&) override { return v.d; }
  std::string Str(Ctx& c) override {
    ChargeBytes(c, v.s.size(), pos);
    return v.s;
  }
  void Get(Ctx& c, Value& out) override {
    ChargeValue(c, v, pos);
    out = v;
  }
  bool IsConst() const override { return true; }
};

struct VarExpr : Expr {
  int64_t Int(Ctx& c) override { return Ref(c)->i; }
  double Real(Ctx& c) override { return Ref(c)->d; }
  std::string Str(Ctx& c) override {
    const std::string& s = Ref(c)->s;
    ChargeBytes(c, s.size(), pos);
    return s;
  }
  void Get(Ctx& c, Value& out) override {
    const Value& v = *Ref(c);
    ChargeValue(c, v, pos);
    out = v;
  }
  bool IsVar() const override { return true; }
};

struct GlobalVar : VarExpr {
  int slot = 0;
  Value* Ref(Ctx& c) override { return &c.globals[slot]; }
  int64_t Int(Ctx& c) override { return c.globals[slot].i; }
  double Real(Ctx& c) override { return c.globals[slot].d; }
  bool IsSimpleVar() const override { return true; }
};

struct LocalVar : VarExpr {
  int slot = 0;
  Value* Ref(Ctx& c) override { return &c.frame[slot]; }
  int64_t Int(Ctx& c) override { return c.frame[slot].i; }
  double Real(Ctx& c) override { return c.frame[slot].d; }
  bool IsSimpleVar() const override { return true; }
};

struct RefParam : VarExpr {
  int slot = 0;
  Value* Ref(Ctx& c) override { return c.frame[slot].ref; }
  int64_t Int(Ctx& c) override { return c.frame[slot].ref->i; }
  double Real(Ctx& c) override { return c.frame[slot].ref->d; }
  bool IsSimpleVar() const override { return true; }
};

// Element of a static or dynamic array, or field of a record (index = field number).
struct ElemExpr : VarExpr {
  ExprP base;
  ExprP index; // nullptr for fields
  int64_t field = 0;
  int64_t lo = 0; // static arrays: first index
  bool isVarBase = false;
  Value* Ref(Ctx& c) override;
  Value* Path(Ctx& c, std::vector<int64_t>& path) override;
  int64_t Int(Ctx& c) override;
  double Real(Ctx& c) override;
  std::string Str(Ctx& c) override;
  void Get(Ctx& c, Value& out) override;
  bool IsVar() const override { return isVarBase; }
};

// An element node for this base and index (nullptr for a field): specialised where the base is a
// whole local or global variable, so that a[i] in a loop costs one dispatch.
std::unique_ptr<ElemExpr> NewElem(const Expr* base, const Expr* index);

struct Stmt;

// Element of a packed array (a static or dynamic array of plain scalars). It has no Value: it
// is read and written in place through At, and a var argument gets a copy that is stored back.
struct PackedElem : Expr {
  ExprP base, index;
  int64_t lo = 0; // static arrays: first index
  Cell cell = Cell::None;
  bool isVarBase = false;
  void Get(Ctx& c, Value& out) override;
  bool IsVar() const override { return isVarBase; }
  PackedElem* Packed() override { return this; }
  // The element's bytes inside the array variable: the index first, then the array.
  char* At(Ctx& c);
  // For a var argument: the path to the array variable, and the element number in k.
  Value* Locate(Ctx& c, std::vector<int64_t>& path, int64_t& k);
  // this := rhs as one statement (rhs has this element's type); self owns this node and gives
  // it up.
  virtual std::unique_ptr<Stmt> Store(std::unique_ptr<PackedElem>& self, std::unique_ptr<Expr> rhs,
                                      Pos pos);
};

// A packed element node for an array of type arr; specialised like NewElem.
std::unique_ptr<PackedElem> NewPackedElem(const Type* arr, const Expr* base, const Expr* index);
// The bytes of element k of the array that path leads to from root, bounds checked.
char* PackedPlace(Value* root, const std::vector<int64_t>& path, int64_t k, Cell cell, Pos pos);
// An element as a Value (i or d) and back; stores wrap to the cell's width.
void LoadCell(Cell cell, const char* p, Value& out);
void StoreCell(Cell cell, char* p, const Value& in);

[[noreturn]] void IndexError(Pos pos);
// The element number of an index; -1 (out of range) where index - lo exceeds Int64.
[[gnu::always_inline]] inline int64_t Offset(int64_t index, int64_t lo) {
  int64_t k;
  return __builtin_sub_overflow(index, lo, &k) ? -1 : k;
}
// The element a path of indexes leads to from v, bounds checked.
Value* Walk(Value* v, const std::vector<int64_t>& path, Pos pos);

// S[i]: the character code.
struct StrIndex : Expr {
  ExprP base, index;
  int64_t Int(Ctx& c) override;
};

struct IntToReal : Expr {
  ExprP e;
  double Real(Ctx& c) override { return static_cast<double>(e->Int(c)); }
  bool IsConst() const override { return e->IsConst(); }
};

struct CharToStr : Expr {
  ExprP e;
  std::string Str(Ctx& c) override { return std::string(1, static_cast<char>(e->Int(c))); }
  bool IsConst() const override { return e->IsConst(); }
};

enum class Op : uint8_t {
  Add,
  Sub,
  Mul,
  Div, // real '/'
  IDiv,
  Mod,
  Shl,
  Shr,
  And,
  Or,
  Xor,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Neg,
  Not,
};

struct UnaryExpr : Expr {
  Op op;
  ExprP e;
  int64_t Int(Ctx& c) override;
  double Real(Ctx& c) override;
  bool IsConst() const override { return e->IsConst(); }
};

struct BinExpr : Expr {
  Op op;
  ExprP l, r;
  bool IsConst() const override { return l->IsConst() && r->IsConst(); }
};

struct Stmt;
struct IntBin : BinExpr { // integers, wrapped to the result type
  int64_t Int(Ctx& c) override;
  // local := this, as one statement that evaluates this node without a dispatch; self owns this
  // node and gives it up. Null where no such statement exists.
  virtual std::unique_ptr<Stmt> AssignLocal(std::unique_ptr<Expr>& self, int slot, IntKind ik,
                                            Pos pos) {
    (void)self, (void)slot, (void)ik, (void)pos;
    return nullptr;
  }
};
struct RealBin : BinExpr {
  double Real(Ctx& c) override;
};
struct BoolBin : BinExpr { // and/or short-circuit, xor
  int64_t Int(Ctx& c) override;
};
struct StrConcat : BinExpr {
  std::string Str(Ctx& c) override;
};
struct IntCmp : BinExpr {
  int64_t Int(Ctx& c) override;
  // if this then a else b, as one statement that evaluates this node without a dispatch; self,
  // a and b are given up, and kept where no such statement exists (null).
  virtual std::unique_ptr<Stmt> MakeIf(std::unique_ptr<Expr>& self, std::unique_ptr<Stmt>& a,
                                       std::unique_ptr<Stmt>& b, Pos pos) {
    (void)self, (void)a, (void)b, (void)pos;
    return nullptr;
  }
};
struct RealCmp : BinExpr {
  int64_t Int(Ctx& c) override;
};
struct StrCmp : BinExpr {
  int64_t Int(Ctx& c) override;
};

// Operations and comparisons specialised by operator and by the kind of their operands l and r
// (which the caller then moves in); t is the integer result type.
std::unique_ptr<BinExpr> NewIntBin(Op op, const Type* t, const Expr* l, const Expr* r);
std::unique_ptr<BinExpr> NewIntCmp(Op op, const Expr* l, const Expr* r);
std::unique_ptr<BinExpr> NewRealBin(Op op, const Expr* l, const Expr* r);

// How the short call path writes one argument into its slot: through the argument's node, or
// read in place from the caller's slot, or a constant as stored.
enum class ArgHow : uint8_t {
  Int,       // WrapInt(ik, Int)
  Real,      // Real
  Single,    // Real rounded to float
  LocalInt,  // WrapInt(ik, caller's slot)
  LocalAdd,  // WrapInt(ik, caller's slot + bits)
  LocalReal, // caller's slot
  Bits,      // bits
  Ref,       // var: the node's Ref
  LocalRef,  // var: the caller's slot
  ParamRef,  // var: what the caller's var parameter refers to
  GlobalRef, // var: a global
};
struct ArgPlan {
  Expr* e = nullptr;
  int64_t bits = 0;
  int slot = 0;
  ArgHow how = ArgHow::Int;
  IntKind ik = IntKind::I64;
};

struct CallExpr : Expr {
  Routine* routine = nullptr;
  std::vector<ExprP> args;
  // Whether the call can take the short path (scalar frame, no copy-back); found at the first
  // call, when every routine has its body. The short path writes its arguments by plan.
  int8_t lean = -1;
  std::vector<ArgPlan> plan;
  void Invoke(Ctx& c, Value* result);
  int64_t Int(Ctx& c) override;
  double Real(Ctx& c) override;
  std::string Str(Ctx& c) override;
  void Get(Ctx& c, Value& out) override;
};

struct Builtin;

// A call of a built-in routine: its row of the built-in table (builtins.h).
struct BuiltinExpr : Expr {
  const Builtin* def = nullptr;
  std::vector<ExprP> args;
  Type* argType = nullptr; // High/Low of a type name
  int64_t Int(Ctx& c) override;
  double Real(Ctx& c) override;
  std::string Str(Ctx& c) override;
  void Get(Ctx& c, Value& out) override;
  void Run(Ctx& c); // procedures
  bool IsConst() const override;
};

// ------------------------------------------------------------------ statements

struct Compound : Stmt {
  std::vector<StmtP> list;
  Flow Exec(Ctx& c) override;
};

struct Assign : Stmt {
  ExprP lhs, rhs;
  Flow Exec(Ctx& c) override;
};
struct AssignInt : Assign {
  IntKind ik;
  Flow Exec(Ctx& c) override;
};
struct AssignIntConst : Stmt { // a[i] := 0, r.f := True
  ExprP lhs;
  int64_t v = 0; // already wrapped to the target's type
  Flow Exec(Ctx& c) override {
    lhs->Ref(c)->i = v;
    return Flow::Normal;
  }
};
struct AssignLocalInt : Stmt { // the common case, kept short
  int slot;
  IntKind ik;
  ExprP rhs;
  Flow Exec(Ctx& c) override {
    c.frame[slot].i = WrapInt(ik, rhs->Int(c));
    return Flow::Normal;
  }
};
struct AssignLocalLocalInt : Stmt { // i := j, Result := n
  int slot, from;
  IntKind ik;
  Flow Exec(Ctx& c) override {
    c.frame[slot].i = WrapInt(ik, c.frame[from].i);
    return Flow::Normal;
  }
};
struct AssignReal : Assign {
  bool single = false;
  Flow Exec(Ctx& c) override;
};
struct AssignLocalReal : Stmt {
  int slot;
  bool single = false;
  ExprP rhs;
  Flow Exec(Ctx& c) override {
    double v = rhs->Real(c);
    c.frame[slot].d = single ? static_cast<float>(v) : v;
    return Flow::Normal;
  }
};
struct AssignStr : Assign {
  bool append = false; // rhs is lhs + X
  Flow Exec(Ctx& c) override;
};
struct AssignStrChar : Stmt { // S[i] := c
  ExprP str, index, rhs;
  Flow Exec(Ctx& c) override;
};

struct CallExpr;
struct BuiltinExpr;
struct ExprStmt : Stmt { // a call whose result is dropped
  ExprP e;
  CallExpr* call = nullptr;
  BuiltinExpr* builtin = nullptr;
  Flow Exec(Ctx& c) override;
};

struct IfStmt : Stmt {
  ExprP cond;
  StmtP then, other;
  Flow Exec(Ctx& c) override;
};

struct WhileStmt : Stmt {
  ExprP cond;
  StmtP body;
  Compound* block = nullptr; // body, when it is a begin..end block: run without a dispatch
  Flow Exec(Ctx& c) override;
};

struct RepeatStmt : Stmt {
  ExprP cond;
  Compound body;
  Flow Exec(Ctx& c) override;
};

struct ForStmt : Stmt {
  ExprP var; // simple ordinal variable
  IntKind ik = IntKind::I64;
  ExprP from, to;
  bool down = false;
  StmtP body;
  Compound* block = nullptr; // as in WhileStmt
  Flow Exec(Ctx& c) override;
};
// A for loop over var (which the caller then moves in), specialised where var is a local.
std::unique_ptr<ForStmt> NewFor(const Expr* var, IntKind ik, bool down);

struct CaseStmt : Stmt {
  struct Label {
    int64_t lo, hi;
    size_t branch;
  };
  ExprP sel;
  std::vector<Label> labels;
  std::vector<StmtP> branches;
  StmtP other;
  Flow Exec(Ctx& c) override;
};

struct FlowStmt : Stmt { // break, continue, exit
  Flow flow;
  Flow Exec(Ctx&) override { return flow; }
};

struct TryExcept : Stmt {
  Compound body, handler;
  Flow Exec(Ctx& c) override;
};

struct TryFinally : Stmt {
  Compound body, final;
  Flow Exec(Ctx& c) override;
};

// The outermost call's frame starts at the first chunk of s.
void FirstChunk(FrameStack& s);
inline void StartFrames(Ctx& c, FrameStack& s) {
  if (s.chunks.empty()) [[unlikely]]
    FirstChunk(s);
  c.stack = &s;
  c.top = s.chunks[0].v.get();
  c.end = c.top + s.chunks[0].size;
}
// Moves the frames on to a chunk with room for n slots and returns its first slot (c.top).
Value* GrowFrames(Ctx& c, size_t n);
// Calls routine r with argument values already in args (host side entry).
void CallRoutine(Ctx& c, Routine* r, std::vector<Value>& args, Value* result);
void StoreArg(const Type* t, Expr* e, Ctx& c, Value& slot);

} // namespace script

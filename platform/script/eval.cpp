// The evaluator: Int/Real/Str/Get of every expression node and Exec of every statement.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "platform/script/ast.h"
#include "platform/script/host.h"

namespace script {

// Runs a script by walking its typed tree: Exec of a statement calls Int, Real, Str or Get of its
// expressions, which read and write slots of the current frame (c.frame) or the globals. While the
// tree is built, the New... functions pick node classes made for common operand shapes, which
// saves virtual calls at run time. A call claims slots between c.top and c.end, evaluates its
// arguments while c.frame is still the caller's, then switches frames and runs the body. Loops and
// calls count steps, and StepLimitReached turns an exhausted budget into an error. Errors travel
// as RuntimeError up to a try statement or out to the host.
void Throw(Pos pos, std::string text, bool fatal) {
  throw RuntimeError{pos, std::move(text), fatal};
}

// Returns normally when neither a stop nor the hard limit applies: being called then just means
// that a memory count was due. All three errors are fatal, so TryExcept passes them on and a
// script cannot swallow them.
void StepLimitReached(Ctx& c, Pos pos) {
  if (c.stop) Throw(pos, "Script stopped", true);
  if (c.steps > c.hardStepLimit) Throw(pos, "Step limit exceeded", true);
  // A memory count is due.
  c.held = HeldBytes(c);
  c.heldAt = c.steps;
  if (c.memLimit > 0 && c.held > c.memLimit) Throw(pos, "Out of memory", true);
  // Sets up the next count from the fresh held and heldAt, so both must be stored before this
  // call.
  PlanMemoryCount(c);
}

// Counts heap memory by capacity, not size, since a shrunken string or array still occupies its
// buffer. The Value itself is not counted here; its owner's array capacity covers it.
int64_t HeldBytes(const Value& v) {
  int64_t n = static_cast<int64_t>(v.a.capacity() * sizeof(Value));
  if (v.s.capacity() > 15) n += static_cast<int64_t>(v.s.capacity()); // beyond the inline buffer
  // An element with no elements of its own and only inline text adds nothing to what the parent's
  // capacity already counted, so large arrays of scalars skip the recursion.
  for (const Value& e : v.a)
    if (!e.a.empty() || e.s.capacity() > 15) n += HeldBytes(e);
  return n;
}

// Adds up the globals and the live part of the frame stack. Slots above c.top are left out, which
// is right as long as finished frames give their memory back (see OwningFrame).
int64_t HeldBytes(const Ctx& c) {
  int64_t n = 0;
  for (size_t k = 0; k < c.globalCount; ++k) n += HeldBytes(c.globals[k]);
  if (!c.stack) return n;
  // The chunks below the current one up to where the frames left them, the current one up to top.
  for (const FrameStack::Chunk& ch : c.stack->chunks) {
    const Value* b = ch.v.get();
    // The current chunk is recognised by its end pointer. Its own used field is stale, because
    // GrowFrames writes it at the moment the stack moves on to the next chunk.
    bool current = c.end == b + ch.size;
    size_t used = current ? static_cast<size_t>(c.top - b) : ch.used;
    for (size_t k = 0; k < used; ++k) n += HeldBytes(b[k]);
    // Chunks after the current one are kept for later growth and hold no live frame.
    if (current) break;
  }
  return n;
}

// ------------------------------------------------------------------ types

int64_t IntMin(IntKind k) {
  // The unsigned kinds share the default branch, their minimum being 0.
  switch (k) {
  case IntKind::I8:
    return INT8_MIN;
  case IntKind::I16:
    return INT16_MIN;
  case IntKind::I32:
    return INT32_MIN;
  case IntKind::I64:
    return INT64_MIN;
  default:
    return 0;
  }
}

int64_t IntMax(IntKind k) {
  switch (k) {
  case IntKind::I8:
    return INT8_MAX;
  case IntKind::U8:
    return UINT8_MAX;
  case IntKind::I16:
    return INT16_MAX;
  case IntKind::U16:
    return UINT16_MAX;
  case IntKind::I32:
    return INT32_MAX;
  case IntKind::U32:
    return UINT32_MAX;
  case IntKind::I64:
    return INT64_MAX;
  }
  return 0;
}

// Gives an array or record its full shape with zeroed contents, recursing into elements that need
// a shape themselves. Values of other kinds are left untouched, so the caller has to clear those.
void InitValue(const Type* t, Value& v) {
  if (t->kind == Kind::Array && t->cell != Cell::None) {
    // Packed arrays keep their elements as raw bytes in s and leave a empty. With bounds 1..10 and
    // a cell shift of 2 this makes 10 << 2 = 40 zero bytes.
    if (!v.a.empty()) v.a = {};
    v.s.assign(static_cast<size_t>(t->hi - t->lo + 1) << CellShift(t->cell), '\0');
  } else if (t->kind == Kind::Array) {
    v.a.assign(static_cast<size_t>(t->hi - t->lo + 1), Value{});
    if (NeedsInit(t->elem))
      for (Value& e : v.a) InitValue(t->elem, e);
  } else if (t->kind == Kind::Record) {
    // Fields live in a by declaration number, the same number that ElemExpr::field uses as its
    // index.
    v.a.assign(t->fields.size(), Value{});
    for (size_t k = 0; k < t->fields.size(); ++k)
      if (NeedsInit(t->fields[k].type)) InitValue(t->fields[k].type, v.a[k]);
  }
}

// Chooses the packed cell for an element type. None means that elements are full Values, as
// strings, arrays and records must be because they own memory.
Cell CellOf(const Type* elem) {
  switch (elem->kind) {
  case Kind::Int: {
    // Indexed by the numeric value of IntKind, so the entries must stay in the order of that
    // enumeration.
    static constexpr Cell kInt[] = {Cell::I8,  Cell::U8,  Cell::I16, Cell::U16,
                                    Cell::I32, Cell::U32, Cell::I64};
    return kInt[static_cast<int>(elem->ik)];
  }
  case Kind::Bool:
  case Kind::Char:
    return Cell::U8;
  case Kind::Enum:
    return Cell::I64;
  case Kind::Real:
    return elem->single ? Cell::F32 : Cell::F64;
  default:
    return Cell::None;
  }
}

// The cost of a value in steps: one per element plus one per kBytesPerStep bytes of text or packed
// data, nested values included. An array of three plain integers held as Values weighs 3; text
// shorter than kBytesPerStep weighs 0.
int64_t Weight(const Value& v) {
  int64_t w = static_cast<int64_t>(v.s.size()) / kBytesPerStep + static_cast<int64_t>(v.a.size());
  for (const Value& e : v.a)
    if (!e.a.empty() || !e.s.empty()) w += Weight(e);
  return w;
}

// Dynamic arrays are compared by structure, so two separate declarations with the same element
// type match. Both pointers must be non-null.
bool SameType(const Type* a, const Type* b) {
  if (a == b) return true;
  if (a->kind != b->kind) return false;
  switch (a->kind) {
  case Kind::Int:
    return a->ik == b->ik;
  case Kind::Real:
    return a->single == b->single;
  case Kind::Bool:
  case Kind::Char:
  case Kind::String:
    return true;
  case Kind::DynArray:
    return SameType(a->elem, b->elem);
  default:
    return false; // enumerations, static arrays and records by declaration only
  }
}

// Text for messages. A declared name wins; a nameless array is spelled out recursively, for
// example "array[1..5] of " followed by its element's name.
std::string TypeName(const Type* t) {
  if (!t) return "untyped";
  if (!t->name.empty()) return t->name;
  switch (t->kind) {
  case Kind::Array:
    return "array[" + std::to_string(t->lo) + ".." + std::to_string(t->hi) + "] of " +
           TypeName(t->elem);
  case Kind::DynArray:
    return "array of " + TypeName(t->elem);
  case Kind::Record:
    return "record";
  case Kind::Enum:
    return "enumeration";
  default:
    return "?";
  }
}

// ------------------------------------------------------------------ host calls

void HostCall::SetInt(int i, int64_t v) {
  // args_[i] points at the variable itself for most var parameters, at a copy otherwise; either
  // way the value is narrowed to the parameter's type before it is stored.
  args_[i]->i = StoredOrdinal(r_->params[i].type, v);
}

// Single values are kept in a double but rounded to float first, so 0.1 reads back as about
// 0.100000001490116, as it would from real single storage.
void HostCall::SetReal(int i, double v) {
  args_[i]->d = r_->params[i].type->single ? static_cast<float>(v) : v;
}

// A routine declared without a result has no type to narrow to, so the value is kept as given.
void HostCall::ReturnInt(int64_t v) {
  result_->i = r_->result ? StoredOrdinal(r_->result, v) : v;
}

void HostCall::ReturnReal(double v) {
  result_->d = r_->result && r_->result->single ? static_cast<float>(v) : v;
}

// ------------------------------------------------------------------ expressions

int64_t Expr::Int(Ctx& c) {
  // Int, Real and Str fall back on Get, and Get falls back on them by kind. A node class must
  // therefore override at least one side for the kinds it yields, or the two would call each other
  // without end.
  Value v;
  Get(c, v);
  return v.i;
}

double Expr::Real(Ctx& c) {
  Value v;
  Get(c, v);
  return v.d;
}

std::string Expr::Str(Ctx& c) {
  Value v;
  Get(c, v);
  return std::move(v.s);
}

// Writes just the member of out that belongs to the kind; the others keep what they held. Arrays
// and records have no scalar form, so nodes that yield them must override this.
void Expr::Get(Ctx& c, Value& out) {
  switch (type->kind) {
  case Kind::Int:
  case Kind::Bool:
  case Kind::Char:
  case Kind::Enum:
    out.i = Int(c);
    return;
  case Kind::Real:
    out.d = Real(c);
    return;
  case Kind::String:
    out.s = Str(c);
    return;
  default:
    Throw(pos, "Invalid operation");
  }
}

void IndexError(Pos pos) {
  Throw(pos, "Index out of range");
}

// Follows element numbers from a root variable down to a nested value, checking bounds at each
// level. An empty path yields v itself. The pointer holds only until some array on the way is
// resized, which is why callers keep root and path and walk again.
Value* Walk(Value* v, const std::vector<int64_t>& path, Pos pos) {
  for (int64_t k : path) {
    if (k < 0 || k >= static_cast<int64_t>(v->a.size())) IndexError(pos);
    v = &v->a[static_cast<size_t>(k)];
  }
  return v;
}

namespace {

[[noreturn, gnu::noinline]] void RealError(Pos pos) {
  Throw(pos, "Invalid floating point operation");
}

// Turns overflow to infinity and NaN into a script error at the operation that caused it, instead
// of letting them spread through later results.
[[gnu::always_inline]] inline double CheckReal(Pos pos, double v) {
  if (!std::isfinite(v)) [[unlikely]]
    RealError(pos);
  return v;
}

} // namespace

// Finds the storage of an array element or a record field; a null index marks a field. The pointer
// must be used before any more script code runs.
Value* ElemExpr::Ref(Ctx& c) {
  // The index first: a call inside it may resize the array.
  int64_t k = index ? Offset(index->Int(c), lo) : field;
  Value* b = base->Ref(c);
  // An index below the lower bound comes out negative here and one past the upper bound reaches
  // a.size(), so this single test covers both ends.
  if (k < 0 || k >= static_cast<int64_t>(b->a.size())) IndexError(pos);
  return &b->a[static_cast<size_t>(k)];
}

// Like Ref, but returns the root variable and appends element numbers to path, so the place can be
// found again after arrays have moved. For x[i][j] the index j is evaluated before i, since the
// node's own index comes ahead of its base.
Value* ElemExpr::Path(Ctx& c, std::vector<int64_t>& path) {
  int64_t k = index ? Offset(index->Int(c), lo) : field;
  Value* root = base->Path(c, path);
  // The base's path is complete at this point, so walking it gives the array that k must fit into.
  Value* b = Walk(root, path, pos);
  if (k < 0 || k >= static_cast<int64_t>(b->a.size())) IndexError(pos);
  path.push_back(k);
  return root;
}

void ElemExpr::Get(Ctx& c, Value& out) {
  if (isVarBase) {
    const Value& v = *Ref(c);
    // Charged before the copy, so that a large array cannot be copied for the price of one step.
    ChargeValue(c, v, pos);
    out = v;
    return;
  }
  // The base is a temporary such as a call's result: it is taken whole, and the one element is
  // moved out of it without a second copy.
  int64_t k = index ? Offset(index->Int(c), lo) : field;
  Value tmp;
  base->Get(c, tmp);
  if (k < 0 || k >= static_cast<int64_t>(tmp.a.size())) IndexError(pos);
  out = std::move(tmp.a[static_cast<size_t>(k)]);
}

// With a variable as base the number is read in place. Going through Get would copy the element
// first.
int64_t ElemExpr::Int(Ctx& c) {
  if (isVarBase) return Ref(c)->i;
  Value v;
  Get(c, v);
  return v.i;
}

double ElemExpr::Real(Ctx& c) {
  if (isVarBase) return Ref(c)->d;
  Value v;
  Get(c, v);
  return v.d;
}

std::string ElemExpr::Str(Ctx& c) {
  if (isVarBase) {
    const std::string& s = Ref(c)->s;
    ChargeBytes(c, s.size(), pos);
    return s;
  }
  Value v;
  Get(c, v);
  return std::move(v.s);
}

namespace {

enum class ElemBase : uint8_t { Local, Global };
enum class ElemIndex : uint8_t { Local, Any, Field };

// An element or field whose base is a plain local or global, reached by slot without a virtual
// call for the base. Get, Str and Path are inherited, so base, index, lo, field and isVarBase have
// to be filled in on these nodes as well.
template <ElemBase B, ElemIndex I> struct FastElem final : ElemExpr {
  int bslot = 0, islot = 0;
  [[gnu::always_inline]] Value* At(Ctx& c) {
    int64_t k; // the index first, as in ElemExpr::Ref
    if constexpr (I == ElemIndex::Local)
      k = Offset(c.frame[islot].i, lo);
    else if constexpr (I == ElemIndex::Any)
      k = Offset(index->Int(c), lo);
    else
      k = field;
    // Taken after the index has been evaluated, because a call inside the index may resize this
    // array.
    Value* b = B == ElemBase::Local ? &c.frame[bslot] : &c.globals[bslot];
    if (k < 0 || k >= static_cast<int64_t>(b->a.size())) [[unlikely]]
      IndexError(pos);
    return &b->a[static_cast<size_t>(k)];
  }
  Value* Ref(Ctx& c) override { return At(c); }
  int64_t Int(Ctx& c) override { return At(c)->i; }
  double Real(Ctx& c) override { return At(c)->d; }
};

// A null index selects the field form, a local variable as index the form that reads its slot
// directly, and other expressions the general one.
template <ElemBase B> std::unique_ptr<ElemExpr> NewFastElem(int bslot, const Expr* index) {
  std::unique_ptr<ElemExpr> e;
  if (!index) {
    e = std::make_unique<FastElem<B, ElemIndex::Field>>();
    static_cast<FastElem<B, ElemIndex::Field>*>(e.get())->bslot = bslot;
  } else if (auto* lv = dynamic_cast<const LocalVar*>(index)) {
    auto f = std::make_unique<FastElem<B, ElemIndex::Local>>();
    f->bslot = bslot;
    f->islot = lv->slot;
    e = std::move(f);
  } else {
    e = std::make_unique<FastElem<B, ElemIndex::Any>>();
    static_cast<FastElem<B, ElemIndex::Any>*>(e.get())->bslot = bslot;
  }
  return e;
}

} // namespace

// Looks at base and index without taking them; the caller still attaches both to the node. A
// nested element or another non-slot base gets the general ElemExpr.
std::unique_ptr<ElemExpr> NewElem(const Expr* base, const Expr* index) {
  if (auto* lv = dynamic_cast<const LocalVar*>(base))
    return NewFastElem<ElemBase::Local>(lv->slot, index);
  if (auto* gv = dynamic_cast<const GlobalVar*>(base))
    return NewFastElem<ElemBase::Global>(gv->slot, index);
  return std::make_unique<ElemExpr>();
}

// Strings count from 1, so valid positions are 1 to the length and an empty string has none.
int64_t StrIndex::Int(Ctx& c) {
  int64_t k = index->Int(c);
  if (base->IsVar()) {
    const std::string& s = base->Ref(c)->s;
    if (k < 1 || k > static_cast<int64_t>(s.size())) IndexError(pos);
    // The cast keeps characters above 127 positive: byte 0xE9 gives 233, not -23.
    return static_cast<uint8_t>(s[static_cast<size_t>(k - 1)]);
  }
  // A computed string is held in a local, since there is no variable to look into.
  std::string s = base->Str(c);
  if (k < 1 || k > static_cast<int64_t>(s.size())) IndexError(pos);
  return static_cast<uint8_t>(s[static_cast<size_t>(k - 1)]);
}

int64_t UnaryExpr::Int(Ctx& c) {
  int64_t v = e->Int(c);
  // Negated as unsigned, because signed negation of the smallest Int64 is undefined in C++. Here
  // that value wraps round to itself.
  if (op == Op::Neg) return WrapInt(type->ik, static_cast<int64_t>(0 - static_cast<uint64_t>(v)));
  // Logical not for booleans, where any non-zero counts as true; integers below get a bitwise not,
  // wrapped to their width.
  if (type->kind == Kind::Bool) return v ? 0 : 1;
  return WrapInt(type->ik, ~v);
}

double UnaryExpr::Real(Ctx& c) {
  return -e->Real(c);
}

namespace {

// A 64-bit division costs several times a 32-bit one; most script values fit in 32 bits.
[[gnu::always_inline]] inline bool Fits32(int64_t v) {
  return v == static_cast<int32_t>(v);
}

// Dividing the smallest Int64 by -1 overflows and can trap in the processor, so -1 is handled
// first as a wrapping negation. That also covers the smallest 32-bit value on the short path.
[[gnu::always_inline]] inline int64_t DivInt(int64_t a, int64_t b) { // b != 0
  if (b == -1) return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
  if (Fits32(a) && Fits32(b)) return static_cast<int32_t>(a) / static_cast<int32_t>(b);
  return a / b;
}

[[gnu::always_inline]] inline int64_t ModInt(int64_t a, int64_t b) { // b != 0
  // The remainder by -1 is 0 for any a; the division instruction could trap on the smallest Int64.
  if (b == -1) return 0;
  if (Fits32(a) && Fits32(b)) return static_cast<int32_t>(a) % static_cast<int32_t>(b);
  return a % b;
}

} // namespace

// The general form, which picks the operator at run time. NewIntBin still uses it for shl and shr,
// which have no specialised class.
int64_t IntBin::Int(Ctx& c) {
  int64_t a = l->Int(c), b = r->Int(c);
  uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  bool wide = type->ik == IntKind::I64;
  int64_t v = 0;
  switch (op) {
  // Sums, differences and products are formed in unsigned 64 bits, where overflow is defined, and
  // wrapped at the end. For a 32-bit type 2147483647 + 1 gives -2147483648.
  case Op::Add:
    v = static_cast<int64_t>(ua + ub);
    break;
  case Op::Sub:
    v = static_cast<int64_t>(ua - ub);
    break;
  case Op::Mul:
    v = static_cast<int64_t>(ua * ub);
    break;
  case Op::IDiv:
    if (b == 0) Throw(pos, "Division by zero");
    v = DivInt(a, b);
    break;
  case Op::Mod:
    if (b == 0) Throw(pos, "Division by zero");
    v = ModInt(a, b);
    break;
  case Op::And:
    v = a & b;
    break;
  case Op::Or:
    v = a | b;
    break;
  case Op::Xor:
    v = a ^ b;
    break;
  case Op::Shl:
    // The count is masked to the type's width, since C++ leaves larger shifts undefined. In 32
    // bits, 1 shl 33 shifts by 33 & 31 = 1 and gives 2; in Int64 it gives 2 to the power 33.
    v = wide ? static_cast<int64_t>(ua << (b & 63))
             : static_cast<int64_t>(static_cast<uint32_t>(ua) << (b & 31));
    break;
  case Op::Shr:
    // A logical shift: zeros come in from the left. Narrow types are first cut to 32 bits, or the
    // sign bits of the 64-bit copy would move in. A 32-bit -1 shr 28 gives 15.
    v = wide ? static_cast<int64_t>(ua >> (b & 63))
             : static_cast<int64_t>(static_cast<uint32_t>(ua) >> (b & 31));
    break;
  default:
    break;
  }
  return WrapInt(type->ik, v);
}

namespace {

// One node class per operator and per kind of operand: a local variable or a constant is read
// in place, which saves a virtual call per operand (x mod 3, i + 1, a * b).
enum class Src : uint8_t { Any, Local, Const };

// Also decides which static_casts MakeNode3 may do, so its answers must match the classes cast to
// there.
Src SrcOf(const Expr* e) {
  if (dynamic_cast<const LocalVar*>(e)) return Src::Local;
  if (dynamic_cast<const Literal*>(e)) return Src::Const;
  return Src::Any;
}

// What a specialised node reads instead of calling its operands. There is one constant for both
// sides to share, so it belongs to the right operand.
struct Operands {
  int lslot = 0, rslot = 0;
  int64_t k = 0;  // a constant right operand
  double kd = 0;  // the same for reals
  // Zero means no shortcut: the constant is 0, 1, negative or too large, and the ordinary division
  // runs with its test for zero.
  uint64_t m = 0; // k's reciprocal for remainder and quotient, when 2 <= k < 2^31
};

// Reads an operand in the way fixed by S, so the choice costs nothing at run time. The expression
// e is touched in the Any case alone.
template <Src S> [[gnu::always_inline]] inline int64_t IntOf(Ctx& c, Expr* e, int slot, int64_t k) {
  if constexpr (S == Src::Local)
    return c.frame[slot].i;
  else if constexpr (S == Src::Const)
    return k;
  else
    return e->Int(c);
}

template <Src S> [[gnu::always_inline]] inline double RealOf(Ctx& c, Expr* e, int slot, double k) {
  if constexpr (S == Src::Local)
    return c.frame[slot].d;
  else if constexpr (S == Src::Const)
    return k;
  else
    return e->Real(c);
}

// Remainder and quotient by a constant 2 <= d < 2^31 of a 32-bit value without a division
// (Lemire, Kaser, Kurz: "Faster remainder by direct computation"); truncated like div and mod.
[[gnu::always_inline]] inline int64_t ModConst(int64_t a, uint64_t m, int64_t d) {
  // The magnitude is taken in unsigned arithmetic, so -2147483648 becomes 2147483648 without
  // overflow.
  uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  // The low 64 bits of m * a hold the fraction of a / d, and multiplying that by d brings the
  // remainder into the high half. With d = 3 and a = 7, low is m + 4, and 3 * (m + 4) = 2^64 + 14,
  // whose high half is 1. For a = -7 the sign is put back, giving -1.
  uint64_t low = m * ua;
  auto r =
      static_cast<int64_t>((static_cast<unsigned __int128>(low) * static_cast<uint64_t>(d)) >> 64);
  return a < 0 ? -r : r;
}

// The high half of m * |a| is the quotient: for d = 3 and a = 7 it is 2, and for a = -7 it is -2,
// rounded towards zero.
[[gnu::always_inline]] inline int64_t DivConst(int64_t a, uint64_t m) {
  uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  auto q = static_cast<int64_t>((static_cast<unsigned __int128>(m) * ua) >> 64);
  return a < 0 ? -q : q;
}

// How a node wraps its result: Integer and Int64, the common widths, are known when the node is
// built; the others are looked up.
enum class Width : uint8_t { I32, I64, Any };

Width WidthOf(IntKind k) {
  return k == IntKind::I32 ? Width::I32 : k == IntKind::I64 ? Width::I64 : Width::Any;
}

// Int64 needs no work, and 32 bits needs one cast that keeps the low half with its sign. Other
// kinds pay for the lookup by ik.
template <Width W> [[gnu::always_inline]] inline int64_t Wrap(IntKind ik, int64_t v) {
  if constexpr (W == Width::I32)
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  else if constexpr (W == Width::I64)
    return v;
  else
    return WrapInt(ik, v);
}

// One operator with its operand sources and result width fixed as template arguments, so the
// branches below vanish when it is compiled. The result equals that of IntBin::Int for the same
// operator.
template <Op O, Src L, Src R, Width W> struct IntBinT : IntBin, Operands {
  IntKind ik = IntKind::I64;
  int64_t Int(Ctx& c) override {
    int64_t a = IntOf<L>(c, l.get(), lslot, k);
    int64_t b = IntOf<R>(c, r.get(), rslot, k);
    uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    int64_t v;
    if constexpr (O == Op::Add)
      v = static_cast<int64_t>(ua + ub);
    else if constexpr (O == Op::Sub)
      v = static_cast<int64_t>(ua - ub);
    else if constexpr (O == Op::Mul)
      v = static_cast<int64_t>(ua * ub);
    else if constexpr (O == Op::And)
      v = a & b;
    else if constexpr (O == Op::Or)
      v = a | b;
    else if constexpr (O == Op::Xor)
      v = a ^ b;
    else if constexpr (O == Op::IDiv) {
      // The reciprocal works for a 32-bit dividend only; a larger one takes the ordinary division.
      // A constant divisor of 0 also lands there, so the error appears when the expression runs,
      // not when it is built.
      if (R == Src::Const && m && Fits32(a))
        v = DivConst(a, m);
      else {
        if (b == 0) Throw(pos, "Division by zero");
        v = DivInt(a, b);
      }
    } else {
      static_assert(O == Op::Mod);
      if (R == Src::Const && m && Fits32(a))
        v = ModConst(a, m, b);
      else {
        if (b == 0) Throw(pos, "Division by zero");
        v = ModInt(a, b);
      }
    }
    return Wrap<W>(ik, v);
  }
  // Turns this node into the right side of an assignment to a local. The node changes owner: self
  // must own this very node and is empty afterwards.
  std::unique_ptr<Stmt> AssignLocal(std::unique_ptr<Expr>& self, int slot, IntKind ik,
                                    Pos pos) override;
};

// i := a + b and the like: the operation runs inside the statement.
template <Op O, Src L, Src R, Width W> struct AssignLocalIntBinT final : Stmt {
  int slot = 0;
  IntKind ik = IntKind::I64;
  // An integer sum of 300 stored in an unsigned 8-bit variable must become 44, while the same sum
  // stored in an Int64 needs no second wrap.
  bool narrow = true; // the value needs wrapping to the variable's width
  std::unique_ptr<IntBinT<O, L, R, W>> rhs;
  Flow Exec(Ctx& c) override {
    // The qualified name calls the method directly, not through the virtual table, so it can be
    // inlined here.
    int64_t v = rhs->IntBinT<O, L, R, W>::Int(c);
    c.frame[slot].i = narrow ? WrapInt(ik, v) : v;
    return Flow::Normal;
  }
};

// The new statement is given the variable's kind next to the operation's own, since the two may
// differ. The parameter ik hides the member, hence this->ik.
template <Op O, Src L, Src R, Width W>
std::unique_ptr<Stmt> IntBinT<O, L, R, W>::AssignLocal(std::unique_ptr<Expr>& self, int slot,
                                                       IntKind ik, Pos pos) {
  auto s = std::make_unique<AssignLocalIntBinT<O, L, R, W>>();
  s->slot = slot;
  s->ik = ik;
  // Wrapped already to the operation's width: the same width or Int64 keeps it as it is.
  s->narrow = ik != this->ik && ik != IntKind::I64;
  s->pos = pos;
  s->rhs.reset(static_cast<IntBinT*>(self.release()));
  return s;
}

// A comparison yielding 0 or 1. The operator lies in the template argument O, and Int does not
// look at op.
template <Op O, Src L, Src R> struct IntCmpT : IntCmp, Operands {
  std::unique_ptr<Stmt> MakeIf(std::unique_ptr<Expr>& self, std::unique_ptr<Stmt>& a,
                               std::unique_ptr<Stmt>& b, Pos pos) override;
  int64_t Int(Ctx& c) override {
    int64_t a = IntOf<L>(c, l.get(), lslot, k);
    int64_t b = IntOf<R>(c, r.get(), rslot, k);
    if constexpr (O == Op::Eq)
      return a == b;
    else if constexpr (O == Op::Ne)
      return a != b;
    else if constexpr (O == Op::Lt)
      return a < b;
    else if constexpr (O == Op::Gt)
      return a > b;
    else if constexpr (O == Op::Le)
      return a <= b;
    else
      return a >= b;
  }
};

// An if statement that holds its comparison by concrete type, so testing the condition needs no
// virtual call. Either branch may be null and then does nothing.
template <Op O, Src L, Src R> struct IfCmpT final : Stmt {
  std::unique_ptr<IntCmpT<O, L, R>> cond;
  StmtP then, other;
  Flow Exec(Ctx& c) override {
    if (cond->IntCmpT<O, L, R>::Int(c)) return then ? then->Exec(c) : Flow::Normal;
    return other ? other->Exec(c) : Flow::Normal;
  }
};

// Consumes the comparison and both branches: self, a and b are empty when it returns.
template <Op O, Src L, Src R>
std::unique_ptr<Stmt> IntCmpT<O, L, R>::MakeIf(std::unique_ptr<Expr>& self,
                                               std::unique_ptr<Stmt>& a, std::unique_ptr<Stmt>& b,
                                               Pos pos) {
  auto s = std::make_unique<IfCmpT<O, L, R>>();
  s->pos = pos;
  s->then = std::move(a);
  s->other = std::move(b);
  s->cond.reset(static_cast<IntCmpT*>(self.release()));
  return s;
}

// Each result is checked for overflow, with the same errors as RealBin::Real.
template <Op O, Src L, Src R> struct RealBinT : RealBin, Operands {
  double Real(Ctx& c) override {
    double a = RealOf<L>(c, l.get(), lslot, kd);
    double b = RealOf<R>(c, r.get(), rslot, kd);
    if constexpr (O == Op::Add)
      return CheckReal(pos, a + b);
    else if constexpr (O == Op::Sub)
      return CheckReal(pos, a - b);
    else if constexpr (O == Op::Mul)
      return CheckReal(pos, a * b);
    else {
      static_assert(O == Op::Div);
      // Tested before dividing, so the script gets this message and not the general floating point
      // one. Negative zero compares equal to 0 and is caught too.
      if (b == 0) Throw(pos, "Division by zero");
      return CheckReal(pos, a / b);
    }
  }
};

// Builds the node and fills in slots, constant, reciprocal and kind. The operands, operator, type
// and position are not set here, and Any operands are read through l and r, so the caller must
// attach them before the node runs.
template <template <Op, Src, Src> class N, Op O, Src L, Src R>
std::unique_ptr<BinExpr> MakeNode3(const Expr* l, const Expr* r, const Type* t) {
  auto e = std::make_unique<N<O, L, R>>();
  if constexpr (L == Src::Local) e->lslot = static_cast<const LocalVar*>(l)->slot;
  if constexpr (R == Src::Local) e->rslot = static_cast<const LocalVar*>(r)->slot;
  if constexpr (R == Src::Const) {
    const Value& v = static_cast<const Literal*>(r)->v;
    if constexpr (std::is_base_of_v<RealBin, N<O, L, R>>) {
      e->kd = v.d;
    } else {
      e->k = v.i;
      // This is 2^64 / k rounded up; for k = 10 it is 1844674407370955162. A power of two comes
      // out exact: k = 2 gives 2^63.
      if (e->k >= 2 && e->k <= INT32_MAX) e->m = UINT64_MAX / static_cast<uint64_t>(e->k) + 1;
    }
  }
  // Comparisons and real operations pass a null type, so t may be read just for nodes that have an
  // ik member.
  if constexpr (requires { e->ik; }) e->ik = t->ik;
  return e;
}

template <template <Op, Src, Src> class N, Op O, Src L>
std::unique_ptr<BinExpr> MakeNode2(const Expr* l, const Expr* r, const Type* t) {
  switch (SrcOf(r)) {
  case Src::Local:
    return MakeNode3<N, O, L, Src::Local>(l, r, t);
  case Src::Const:
    return MakeNode3<N, O, L, Src::Const>(l, r, t);
  default:
    return MakeNode3<N, O, L, Src::Any>(l, r, t);
  }
}

template <template <Op, Src, Src> class N, Op O>
std::unique_ptr<BinExpr> MakeNode(const Expr* l, const Expr* r, const Type* t) {
  // A constant on the left is treated as Any and evaluated through its node, because Operands::k
  // is reserved for the right side.
  if (SrcOf(l) == Src::Local) return MakeNode2<N, O, Src::Local>(l, r, t);
  return MakeNode2<N, O, Src::Any>(l, r, t);
}

// Fix the width, so that the integer nodes fit the three-parameter template that MakeNode expects.
template <Op O, Src L, Src R> using IntBin32 = IntBinT<O, L, R, Width::I32>;
template <Op O, Src L, Src R> using IntBin64 = IntBinT<O, L, R, Width::I64>;
template <Op O, Src L, Src R> using IntBinAny = IntBinT<O, L, R, Width::Any>;

template <template <Op, Src, Src> class N>
std::unique_ptr<BinExpr> NewIntBinOf(Op op, const Type* t, const Expr* l, const Expr* r) {
  switch (op) {
  case Op::Add:
    return MakeNode<N, Op::Add>(l, r, t);
  case Op::Sub:
    return MakeNode<N, Op::Sub>(l, r, t);
  case Op::Mul:
    return MakeNode<N, Op::Mul>(l, r, t);
  case Op::And:
    return MakeNode<N, Op::And>(l, r, t);
  case Op::Or:
    return MakeNode<N, Op::Or>(l, r, t);
  case Op::Xor:
    return MakeNode<N, Op::Xor>(l, r, t);
  case Op::IDiv:
    return MakeNode<N, Op::IDiv>(l, r, t);
  case Op::Mod:
    return MakeNode<N, Op::Mod>(l, r, t);
  default:
    // Operators without a specialised class get the general node, which reads op at run time.
    return std::make_unique<IntBin>();
  }
}

} // namespace

// Picks the result width first, then operator and operands. Operands must be in their final form
// here, since slots and constants are copied out of them into the node.
std::unique_ptr<BinExpr> NewIntBin(Op op, const Type* t, const Expr* l, const Expr* r) {
  switch (WidthOf(t->ik)) {
  case Width::I32:
    return NewIntBinOf<IntBin32>(op, t, l, r);
  case Width::I64:
    return NewIntBinOf<IntBin64>(op, t, l, r);
  default:
    return NewIntBinOf<IntBinAny>(op, t, l, r);
  }
}

std::unique_ptr<BinExpr> NewIntCmp(Op op, const Expr* l, const Expr* r) {
  switch (op) {
  case Op::Eq:
    return MakeNode<IntCmpT, Op::Eq>(l, r, nullptr);
  case Op::Ne:
    return MakeNode<IntCmpT, Op::Ne>(l, r, nullptr);
  case Op::Lt:
    return MakeNode<IntCmpT, Op::Lt>(l, r, nullptr);
  case Op::Gt:
    return MakeNode<IntCmpT, Op::Gt>(l, r, nullptr);
  case Op::Le:
    return MakeNode<IntCmpT, Op::Le>(l, r, nullptr);
  // Takes in whatever is not listed above, so callers must pass comparison operators only.
  default:
    return MakeNode<IntCmpT, Op::Ge>(l, r, nullptr);
  }
}

double RealBin::Real(Ctx& c) {
  double a = l->Real(c), b = r->Real(c);
  switch (op) {
  case Op::Add:
    return CheckReal(pos, a + b);
  case Op::Sub:
    return CheckReal(pos, a - b);
  case Op::Mul:
    return CheckReal(pos, a * b);
  case Op::Div:
    if (b == 0) Throw(pos, "Division by zero");
    return CheckReal(pos, a / b);
  default:
    return 0;
  }
}

std::unique_ptr<BinExpr> NewRealBin(Op op, const Expr* l, const Expr* r) {
  switch (op) {
  case Op::Add:
    return MakeNode<RealBinT, Op::Add>(l, r, nullptr);
  case Op::Sub:
    return MakeNode<RealBinT, Op::Sub>(l, r, nullptr);
  case Op::Mul:
    return MakeNode<RealBinT, Op::Mul>(l, r, nullptr);
  case Op::Div:
    return MakeNode<RealBinT, Op::Div>(l, r, nullptr);
  default:
    return std::make_unique<RealBin>();
  }
}

int64_t BoolBin::Int(Ctx& c) {
  switch (op) {
  case Op::And:
    // The right side runs only if the left one leaves the answer open, so a test such as (i > 0)
    // and (10 div i > 2) does not divide by zero.
    return l->Int(c) && r->Int(c);
  case Op::Or:
    return l->Int(c) || r->Int(c);
  default:
    // Xor needs both sides. Comparing each with 0 first makes two different non-zero values count
    // as equal truths.
    return (l->Int(c) != 0) != (r->Int(c) != 0);
  }
}

std::string StrConcat::Str(Ctx& c) {
  std::string a = l->Str(c);
  std::string b = r->Str(c);
  // Length and cost are settled before the append, so the larger buffer is not allocated for a
  // result that is refused. A result of exactly kMaxStringLength passes.
  if (a.size() + b.size() > kMaxStringLength) Throw(pos, "String too long");
  ChargeBytes(c, a.size() + b.size(), pos);
  a += b;
  return a;
}

namespace {
// The run-time form for all three operand types, returning 0 or 1. Strings compare byte by byte,
// so upper and lower case differ and a prefix sorts before the longer text.
template <typename T> int64_t Compare(Op op, const T& a, const T& b) {
  switch (op) {
  case Op::Eq:
    return a == b;
  case Op::Ne:
    return a != b;
  case Op::Lt:
    return a < b;
  case Op::Gt:
    return a > b;
  case Op::Le:
    return a <= b;
  case Op::Ge:
    return a >= b;
  default:
    return 0;
  }
}
} // namespace

int64_t IntCmp::Int(Ctx& c) {
  int64_t a = l->Int(c), b = r->Int(c);
  return Compare(op, a, b);
}

int64_t RealCmp::Int(Ctx& c) {
  double a = l->Real(c), b = r->Real(c);
  return Compare(op, a, b);
}

int64_t StrCmp::Int(Ctx& c) {
  std::string a = l->Str(c), b = r->Str(c);
  return Compare(op, a, b);
}

// ------------------------------------------------------------------ calls

namespace {

// Evaluates e in the form the type t asks for and stores it in the matching member of slot,
// narrowed to t. The expression runs before slot is written, but slot must not move meanwhile, as
// an element of a resizable array could.
[[gnu::always_inline]] inline void StoreValue(const Type* t, Expr* e, Ctx& c, Value& slot) {
  switch (t->kind) {
  case Kind::Int:
    slot.i = WrapInt(t->ik, e->Int(c));
    return;
  case Kind::Bool:
  case Kind::Char:
  case Kind::Enum:
    slot.i = e->Int(c);
    return;
  case Kind::Real: {
    double v = e->Real(c);
    slot.d = t->single ? static_cast<float>(v) : v;
    return;
  }
  case Kind::String:
    slot.s = e->Str(c);
    return;
  default:
    e->Get(c, slot);
    return;
  }
}

} // namespace

// Gives code outside this file the same store that calls here use for their value arguments.
void StoreArg(const Type* t, Expr* e, Ctx& c, Value& slot) {
  StoreValue(t, e, c, slot);
}

namespace {
constexpr size_t kFirstChunk = 256;
}

// Expects a stack without chunks, as it fills chunk 0. It does not set top and end of a context;
// that is left to the caller.
void FirstChunk(FrameStack& s) {
  s.chunks.emplace_back();
  s.chunks[0].v = std::make_unique<Value[]>(kFirstChunk);
  s.chunks[0].size = kFirstChunk;
}

// Moves the context to a later chunk when n slots do not fit in the rest of the current one.
// Existing chunks are not enlarged or moved, so pointers to slots of outer frames, such as var
// parameters and loop variables, stay valid. The caller must have saved top and end to get back.
Value* GrowFrames(Ctx& c, size_t n) {
  auto& chunks = c.stack->chunks;
  size_t next = 1;
  for (size_t k = 0; k < chunks.size(); ++k) {
    Value* b = chunks[k].v.get();
    if (c.end == b + chunks[k].size) {
      // Records how far this chunk is filled, which HeldBytes needs once the chunk is no longer
      // the current one.
      chunks[k].used = static_cast<size_t>(c.top - b);
      next = k + 1;
      break;
    }
  }
  if (next == chunks.size()) chunks.emplace_back();
  // Nothing at or past the next chunk is in use: a chunk too small for this frame is replaced.
  FrameStack::Chunk& ch = chunks[next];
  if (ch.size < n) {
    // At least double the chunk before, and at least the whole frame, which is never split. After
    // 256 slots a frame of 20 gets a chunk of 512, and one of 700 gets 700.
    size_t size = std::max(n, chunks[next - 1].size * 2);
    ch.v = std::make_unique<Value[]>(size);
    ch.size = size;
  }
  c.top = ch.v.get();
  c.end = c.top + ch.size;
  return c.top;
}

namespace {

constexpr int kInlineFrame = 8;

// The argument values of a host call: on the C++ stack when few, else on the heap.
struct LocalFrame {
  // Raw storage: no Value exists in it until the constructor makes the first n, so a call with two
  // arguments does not pay for eight.
  alignas(Value) unsigned char buf[kInlineFrame * sizeof(Value)];
  std::unique_ptr<Value[]> big;
  Value* values;
  size_t n;
  explicit LocalFrame(size_t count) : n(count) {
    if (n > kInlineFrame) {
      big.reset(new Value[n]);
      values = big.get();
    } else {
      values = reinterpret_cast<Value*>(buf);
      for (size_t k = 0; k < n; ++k) new (&values[k]) Value();
    }
  }
  ~LocalFrame() {
    // Values in buf were made by placement new and need their destructors called by hand; those in
    // big are destroyed by the unique_ptr.
    if (!big)
      for (size_t k = 0; k < n; ++k) values[k].~Value();
  }
  // A copy's values pointer would still lead into the buffer of the original.
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
};

// Claims n slots of the frame stack and gives them back when the call ends, however it ends.
struct FrameClaim {
  Ctx& c;
  Value* savedTop;
  Value* savedEnd;
  Value* frame;
  [[gnu::always_inline]] FrameClaim(Ctx& ctx, size_t n)
      : c(ctx), savedTop(ctx.top), savedEnd(ctx.end), frame(ctx.top) {
    if (static_cast<size_t>(c.end - frame) < n) [[unlikely]]
      frame = GrowFrames(c, n);
    // From here on, calls made while the arguments are evaluated claim their slots above this
    // frame.
    c.top = frame + n;
  }
  [[gnu::always_inline]] ~FrameClaim() {
    // Restoring end together with top also leads back to the earlier chunk if the claim had moved
    // to a new one.
    c.top = savedTop;
    c.end = savedEnd;
  }
  FrameClaim(const FrameClaim&) = delete;
  FrameClaim& operator=(const FrameClaim&) = delete;
};

// A frame whose slots may own memory: they start empty and give their memory back at the end, so
// that the slots above the innermost frame stay empty.
struct OwningFrame : FrameClaim {
  const Routine* r;
  OwningFrame(Ctx& ctx, const Routine* routine)
      : FrameClaim(ctx, static_cast<size_t>(routine->frameSize)), r(routine) {
    size_t np = r->params.size(), n = static_cast<size_t>(r->frameSize);
    // Parameter slots are skipped, since the caller fills them; locals start at zero.
    for (size_t k = np; k < n; ++k) frame[k].i = 0;
    for (int k : r->owned) {
      frame[k].s.clear();
      frame[k].a.clear();
    }
  }
  ~OwningFrame() {
    for (int k : r->owned) {
      Value& v = frame[k];
      // Swapping with an empty string frees the buffer, which clear() would keep. This destructor
      // runs before that of FrameClaim, while the slots still belong to this frame.
      std::string().swap(v.s);
      if (v.a.capacity()) std::vector<Value>().swap(v.a);
    }
  }
};

// Separate from the claim because arguments are evaluated in between: their local variables must
// still be found in the caller's frame.
struct FrameSwitch {
  Ctx& c;
  Value* saved;
  [[gnu::always_inline]] FrameSwitch(Ctx& ctx, Value* frame) : c(ctx), saved(ctx.frame) {
    c.frame = frame;
    ++c.depth;
  }
  [[gnu::always_inline]] ~FrameSwitch() {
    c.frame = saved;
    --c.depth;
  }
};

// The depth in calls and in bytes: deep expressions in every routine of a deep recursion must not
// run the C++ stack out either.
[[gnu::always_inline]] inline void CheckDepth(Ctx& c, Pos pos) {
  char probe;
  uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
  // The distance is taken in whichever direction the stack grows. A stackBase of 0 switches off
  // the byte test and leaves the count of calls.
  uintptr_t used = c.stackBase > here ? c.stackBase - here : here - c.stackBase;
  if (c.depth >= c.maxDepth || (c.stackBase && used > kMaxStackBytes)) [[unlikely]]
    Throw(pos, "Call depth limit exceeded");
}

void RunBody(Ctx& c, Routine* r, Value* frame, Pos pos) {
  CheckDepth(c, pos);
  // Shapes the locals that are arrays or records. Their cells are charged first, so a routine with
  // a large local array costs accordingly on each call.
  for (const auto& [slot, t] : r->inits) {
    Charge(c, t->cells, pos);
    InitValue(t, frame[slot]);
  }
  FrameSwitch sw(c, frame);
  // The flow is dropped: an exit ends this routine and does not travel on into the caller's
  // statements.
  r->body->Exec(c);
}

// take(result) receives the result's storage before the call's values are gone.
template <typename Take>
void CallHost(Ctx& c, Routine* r, std::vector<ExprP>& args, Take& take, Pos pos) {
  size_t n = r->params.size();
  LocalFrame vals(n);
  Value* ptrs[kInlineFrame];
  std::unique_ptr<Value*[]> bigPtrs;
  Value* v = vals.values;
  Value** p = ptrs;
  if (n > kInlineFrame) {
    bigPtrs.reset(new Value*[n]);
    p = bigPtrs.get();
  }
  // Values first, then the var arguments' storage: evaluating a value may run script code.
  for (size_t k = 0; k < n; ++k)
    if (!r->params[k].byRef) {
      // The argument is evaluated in the caller's frame, as no frame switch takes place for a host
      // routine.
      StoreValue(r->params[k].type, args[k].get(), c, v[k]);
      p[k] = &v[k];
    }
  // Locating an element may run script code (an index that calls a routine) that resizes an
  // array another var argument lives in: first the paths, then, with no code left to run, the
  // pointers.
  struct Place {
    Value* root = nullptr;
    std::vector<int64_t> path;
    int64_t elem = -1; // a packed element: its number in the array the path leads to
    // Address of a packed element. It stays null for other arguments, which is how the copy-back
    // below tells them apart.
    char* at = nullptr;
  };
  std::vector<Place> paths;
  for (size_t k = 0; k < n; ++k)
    if (r->params[k].byRef && !args[k]->IsSimpleVar()) {
      if (paths.empty()) paths.resize(n);
      Place& pl = paths[k];
      if (PackedElem* pe = args[k]->Packed())
        pl.root = pe->Locate(c, pl.path, pl.elem);
      else
        pl.root = args[k]->Path(c, pl.path);
    }
  // The second pass turns places into pointers. Since it evaluates no index, an address found
  // early cannot be made stale by a later argument.
  for (size_t k = 0; k < n; ++k) {
    if (!r->params[k].byRef) continue;
    if (args[k]->IsSimpleVar()) {
      p[k] = args[k]->Ref(c);
      continue;
    }
    Place& pl = paths[k];
    if (pl.elem < 0) {
      p[k] = Walk(pl.root, pl.path, args[k]->pos);
      continue;
    }
    // A packed element is handed over as a copy and stored back; two arguments naming the same
    // element share one copy, as they would share the element.
    Cell cell = args[k]->Packed()->cell;
    pl.at = PackedPlace(pl.root, pl.path, pl.elem, cell, args[k]->pos);
    p[k] = &v[k];
    // If arguments 0 and 1 both name the same packed element, p[1] becomes p[0], and a write
    // through one is seen through the other. The value is then loaded once and stored back twice,
    // unchanged in between.
    for (size_t j = 0; j < k && p[k] == &v[k]; ++j)
      if (paths[j].at == pl.at) p[k] = p[j];
    if (p[k] == &v[k]) LoadCell(cell, pl.at, v[k]);
  }
  Value res;
  HostCall hc(r, p, static_cast<int>(n), &res);
  r->host(hc);
  // Even when it failed: what the routine wrote stays written, as in any other variable.
  for (size_t k = 0; k < paths.size(); ++k)
    if (paths[k].at) StoreCell(args[k]->Packed()->cell, paths[k].at, *p[k]);
  // Raised after the copy-back, with the position of the call and not of an argument.
  if (hc.Failed()) Throw(pos, hc.Error());
  take(res);
}

// A call whose frame holds only scalars and whose arguments need no copy-back: nothing is set up
// that the call does not use.
bool CanCallLean(const Routine* r, const std::vector<ExprP>& args) {
  // Owned slots would need clearing and releasing, and inits would need shaping; the lean path
  // does neither.
  if (r->host || !r->owned.empty() || !r->inits.empty()) return false;
  for (size_t k = 0; k < r->params.size(); ++k)
    if (r->params[k].byRef && !args[k]->IsSimpleVar()) return false;
  return true;
}

// i + 1 or n - 1 of a local of the argument's width: the slot, and what to add in bits.
template <Width W> bool LocalPlusConst(Expr* e, ArgPlan& a) {
  // The cast must hit the exact node class for W. The test of ik is needed besides, because
  // Width::Any serves several kinds, and InvokeLean wraps the sum once, to the argument's kind.
  if (auto* add = dynamic_cast<IntBinT<Op::Add, Src::Local, Src::Const, W>*>(e);
      add && add->ik == a.ik) {
    a.slot = add->lslot;
    a.bits = add->k;
    return true;
  }
  if (auto* sub = dynamic_cast<IntBinT<Op::Sub, Src::Local, Src::Const, W>*>(e);
      sub && sub->ik == a.ik) {
    a.slot = sub->lslot;
    // Subtraction becomes addition of the two's complement: n - 1 is stored as slot n plus -1,
    // which wraps to the same bits.
    a.bits = static_cast<int64_t>(0 - static_cast<uint64_t>(sub->k));
    return true;
  }
  return false;
}

// The plan of one argument: what StoreValue or Ref would do, with the common operands read in
// place.
ArgPlan PlanArg(const Param& p, Expr* e) {
  ArgPlan a;
  a.e = e;
  if (p.byRef) {
    a.how = ArgHow::Ref;
    if (auto* lv = dynamic_cast<LocalVar*>(e)) {
      a.how = ArgHow::LocalRef;
      a.slot = lv->slot;
    } else if (auto* rp = dynamic_cast<RefParam*>(e)) {
      a.how = ArgHow::ParamRef;
      a.slot = rp->slot;
    } else if (auto* gv = dynamic_cast<GlobalVar*>(e)) {
      a.how = ArgHow::GlobalRef;
      a.slot = gv->slot;
    }
    return a;
  }
  const Type* t = p.type;
  auto* lv = dynamic_cast<LocalVar*>(e);
  auto* lit = dynamic_cast<Literal*>(e);
  if (t->kind == Kind::Real) {
    a.how = t->single ? ArgHow::Single : ArgHow::Real;
    // A literal of another kind, such as an integer passed to a real parameter, is left to Real().
    if (lit && lit->type && lit->type->kind == Kind::Real) {
      double d = t->single ? static_cast<float>(lit->v.d) : lit->v.d;
      a.how = ArgHow::Bits;
      // The double's bytes travel as an integer, so InvokeLean can store real and ordinal
      // constants by the same assignment.
      std::memcpy(&a.bits, &d, sizeof d);
    } else if (lv && !t->single) {
      a.how = ArgHow::LocalReal;
      a.slot = lv->slot;
    }
    return a;
  }
  // An ordinal: integers wrap to their width, the others pass as they are.
  a.ik = t->kind == Kind::Int ? t->ik : IntKind::I64;
  a.how = ArgHow::Int;
  if (lit && lit->type && IsOrdinal(lit->type)) {
    a.how = ArgHow::Bits;
    // Wrapped here once, so that the call itself needs only a plain store.
    a.bits = WrapInt(a.ik, lit->v.i);
  } else if (lv) {
    a.how = ArgHow::LocalInt;
    a.slot = lv->slot;
  } else if (LocalPlusConst<Width::I32>(e, a) || LocalPlusConst<Width::I64>(e, a) ||
             LocalPlusConst<Width::Any>(e, a)) {
    a.how = ArgHow::LocalAdd;
  }
  return a;
}

// No cleanup when an error passes: the frame owns nothing, and the try statement or the call
// from the host that catches the error puts frame, depth and stack back (CallState).
// The result's slot, which stays as it is until the next call; null for a procedure.
[[gnu::always_inline]] inline Value* InvokeLean(Ctx& c, CallExpr& e) {
  // Counted before anything is claimed, so an error raised here leaves nothing to undo.
  Step(c, e.pos);
  Routine* r = e.routine;
  const size_t n = static_cast<size_t>(r->frameSize);
  Value* const savedTop = c.top;
  Value* const savedEnd = c.end;
  Value* frame = savedTop;
  if (static_cast<size_t>(savedEnd - frame) < n) [[unlikely]]
    frame = GrowFrames(c, n);
  // Raised before the arguments run: an argument that is itself a call must claim its slots above
  // this frame, or it would overwrite arguments already stored.
  c.top = frame + n;
  // c.frame still names the caller while arguments are evaluated, and the planned slots below are
  // relative to it.
  Value* const caller = c.frame;
  const ArgPlan* plan = e.plan.data();
  const size_t np = e.plan.size();
  for (size_t k = 0; k < np; ++k) {
    const ArgPlan& a = plan[k];
    Value& v = frame[k];
    switch (a.how) {
    case ArgHow::Int:
      v.i = WrapInt(a.ik, a.e->Int(c));
      break;
    case ArgHow::Real:
      v.d = a.e->Real(c);
      break;
    case ArgHow::Single:
      v.d = static_cast<float>(a.e->Real(c));
      break;
    case ArgHow::LocalInt:
      v.i = WrapInt(a.ik, caller[a.slot].i);
      break;
    case ArgHow::LocalAdd:
      v.i = WrapInt(a.ik, static_cast<int64_t>(static_cast<uint64_t>(caller[a.slot].i) +
                                               static_cast<uint64_t>(a.bits)));
      break;
    case ArgHow::LocalReal:
      v.d = caller[a.slot].d;
      break;
    case ArgHow::Bits:
      v.i = a.bits;
      break;
    case ArgHow::Ref:
      v.ref = a.e->Ref(c);
      break;
    case ArgHow::LocalRef:
      v.ref = &caller[a.slot];
      break;
    case ArgHow::ParamRef:
      // Passes on the pointer the caller received, so a var parameter handed down several levels
      // still reaches the original variable.
      v.ref = caller[a.slot].ref;
      break;
    case ArgHow::GlobalRef:
      v.ref = &c.globals[a.slot];
      break;
    }
  }
  // Scalars only: a zero is all a local needs.
  for (size_t k = np; k < n; ++k) frame[k].i = 0;
  // After the arguments, so that depth and stack use are measured at the point where the body
  // starts.
  CheckDepth(c, e.pos);
  c.frame = frame;
  ++c.depth;
  r->body->Exec(c);
  c.frame = caller;
  --c.depth;
  c.top = savedTop;
  c.end = savedEnd;
  // The slot now lies above c.top. Callers read it at once, since the next call may claim the same
  // slots.
  return r->resultSlot >= 0 ? &frame[r->resultSlot] : nullptr;
}

template <typename Take>
[[gnu::noinline]] void InvokeWith(Ctx& c, Routine* r, std::vector<ExprP>& args, Pos pos,
                                  Take&& take) {
  Step(c, pos);
  // Host routines take no script frame; their values live in CallHost.
  if (r->host) return CallHost(c, r, args, take, pos);
  OwningFrame of(c, r);
  Value* frame = of.frame;
  // Var arguments that are elements of arrays or records are copied in and out: the routine
  // may resize or replace the array they live in.
  struct Back {
    Value* root;
    std::vector<int64_t> path;
    size_t param;
    int64_t elem = -1; // a packed element: its number in the array the path leads to
  };
  // Keeps the copies apart from the places they go back to. The temps must not move once the frame
  // points at them.
  struct CopyBack {
    std::vector<Back> back;
    std::vector<Value> temps;
  };
  std::optional<CopyBack> cb; // only for such arguments
  size_t np = r->params.size();
  for (size_t k = 0; k < np; ++k) {
    const Param& p = r->params[k];
    Expr* a = args[k].get();
    if (!p.byRef) {
      StoreValue(p.type, a, c, frame[k]);
    } else if (a->IsSimpleVar()) {
      frame[k].ref = a->Ref(c);
    } else {
      if (!cb) {
        cb.emplace();
        cb->temps.reserve(np); // the frame points into it
      }
      Back b{nullptr, {}, k};
      if (PackedElem* pe = a->Packed()) {
        b.root = pe->Locate(c, b.path, b.elem);
        Value v;
        LoadCell(pe->cell, PackedPlace(b.root, b.path, b.elem, pe->cell, a->pos), v);
        cb->temps.push_back(std::move(v));
      } else {
        b.root = a->Path(c, b.path);
        const Value& v = *Walk(b.root, b.path, a->pos);
        // The copy is paid for by size, as a var argument may be a whole record or array.
        ChargeValue(c, v, a->pos);
        cb->temps.push_back(v);
      }
      cb->back.push_back(std::move(b));
    }
  }
  if (cb)
    for (size_t k = 0; k < cb->back.size(); ++k) frame[cb->back[k].param].ref = &cb->temps[k];
  // If the body fails, the copy-back below is skipped and the elements keep the values they had
  // before the call.
  RunBody(c, r, frame, pos);
  if (cb)
    for (size_t k = 0; k < cb->back.size(); ++k) {
      const Back& b = cb->back[k];
      Expr* a = args[b.param].get();
      // The place is looked up anew from the root, because the body may have resized the array. If
      // the element no longer exists, this raises an index error at the argument.
      if (b.elem >= 0)
        StoreCell(a->Packed()->cell, PackedPlace(b.root, b.path, b.elem, a->Packed()->cell, a->pos),
                  cb->temps[k]);
      else
        *Walk(b.root, b.path, a->pos) = std::move(cb->temps[k]);
    }
  // The result is moved out before OwningFrame's destructor empties the slot.
  if (r->resultSlot >= 0) take(frame[r->resultSlot]);
}

// Decides once per call site, at its first execution, and the answer is kept in lean. The
// routine's owned slots, inits and parameters must be final by then.
[[gnu::noinline]] void PrepareCall(CallExpr& e) {
  e.lean = CanCallLean(e.routine, e.args) ? 1 : 0;
  if (!e.lean) return;
  e.plan.clear();
  for (size_t k = 0; k < e.args.size(); ++k)
    e.plan.push_back(PlanArg(e.routine->params[k], e.args[k].get()));
}

} // namespace

// Every call of a script routine comes here: the short path when the call allows it. Kept apart
// so that the short path has none of the long one's set-up.
template <typename Take> [[gnu::noinline]] void DispatchSlow(CallExpr& e, Ctx& c, Take&& take) {
  // A negative lean means undecided. Once it is positive, Int, Real and Invoke go to InvokeLean
  // directly and do not come here.
  if (e.lean < 0) PrepareCall(e);
  if (e.lean) {
    if (Value* v = InvokeLean(c, e)) take(*v);
  } else {
    InvokeWith(c, e.routine, e.args, e.pos, take);
  }
}

// result may be null when the value is not wanted. For a procedure it is left untouched.
void CallExpr::Invoke(Ctx& c, Value* result) {
  if (lean > 0) [[likely]] {
    Value* v = InvokeLean(c, *this);
    if (result && v) *result = std::move(*v);
    return;
  }
  DispatchSlow(*this, c, [result](Value& v) {
    if (result) *result = std::move(v);
  });
}

// Entry for calls from the host with ready values. Surplus arguments are ignored. A var parameter
// refers to the element of args itself, so the caller finds the changes there afterwards and must
// keep args alive and unresized during the call.
void CallRoutine(Ctx& c, Routine* r, std::vector<Value>& args, Value* result) {
  size_t np = std::min(r->params.size(), args.size());
  if (r->owned.empty() && r->inits.empty()) [[likely]] {
    // Scalars and var parameters only: a frame to claim and zero, nothing to release.
    size_t n = static_cast<size_t>(r->frameSize);
    FrameClaim fc(c, n);
    Value* frame = fc.frame;
    for (size_t k = 0; k < np; ++k) {
      if (r->params[k].byRef)
        frame[k].ref = &args[k];
      else
        frame[k].i = args[k].i;
    }
    for (size_t k = np; k < n; ++k) frame[k].i = 0;
    ++c.steps;
    CheckDepth(c, r->pos);
    FrameSwitch sw(c, frame);
    r->body->Exec(c);
    // Copies the bits of an ordinal or real result; a scalar frame has no other kind to return.
    if (result && r->resultSlot >= 0) result->i = frame[r->resultSlot].i;
    return;
  }
  OwningFrame of(c, r);
  Value* frame = of.frame;
  for (size_t k = 0; k < np; ++k) {
    const Param& p = r->params[k];
    if (p.byRef)
      frame[k].ref = &args[k];
    else if (IsOrdinal(p.type) || p.type->kind == Kind::Real)
      frame[k].i = args[k].i;
    else
      frame[k] = args[k];
  }
  ++c.steps;
  RunBody(c, r, frame, r->pos);
  if (result && r->resultSlot >= 0) *result = std::move(frame[r->resultSlot]);
}

// Scalar results are read straight from the routine's frame.
int64_t CallExpr::Int(Ctx& c) {
  if (lean > 0) [[likely]] {
    Value* v = InvokeLean(c, *this);
    // A routine without a result slot yields 0.
    return v ? v->i : 0;
  }
  int64_t i = 0;
  DispatchSlow(*this, c, [&i](Value& v) { i = v.i; });
  return i;
}

double CallExpr::Real(Ctx& c) {
  if (lean > 0) [[likely]] {
    Value* v = InvokeLean(c, *this);
    return v ? v->d : 0;
  }
  double d = 0;
  DispatchSlow(*this, c, [&d](Value& v) { d = v.d; });
  return d;
}

// Takes the general path at once, moving the text out of the frame before the slot is released.
std::string CallExpr::Str(Ctx& c) {
  std::string s;
  InvokeWith(c, routine, args, pos, [&s](Value& v) { s = std::move(v.s); });
  return s;
}

void CallExpr::Get(Ctx& c, Value& out) {
  Invoke(c, &out);
}

// ------------------------------------------------------------------ statements

Flow Compound::Exec(Ctx& c) {
  for (auto& s : list) {
    Flow f = s->Exec(c);
    // Break, exit and the like stop the list and go to the enclosing statement, which decides what
    // they mean.
    if (f != Flow::Normal) return f;
  }
  return Flow::Normal;
}

Flow Assign::Exec(Ctx& c) {
  // The value first: a call inside it may resize the array the target lives in.
  Value tmp;
  rhs->Get(c, tmp);
  *lhs->Ref(c) = std::move(tmp);
  return Flow::Normal;
}

Flow AssignInt::Exec(Ctx& c) {
  // Value before target, as in Assign: the right side may call a routine that resizes the array
  // the target lies in.
  int64_t v = rhs->Int(c);
  lhs->Ref(c)->i = WrapInt(ik, v);
  return Flow::Normal;
}

Flow AssignReal::Exec(Ctx& c) {
  double v = rhs->Real(c);
  lhs->Ref(c)->d = single ? static_cast<float>(v) : v;
  return Flow::Normal;
}

Flow AssignStr::Exec(Ctx& c) {
  // S := S + X appends in place.
  if (append) {
    // The cast relies on append being set just for a concatenation whose left operand is the
    // target itself. That operand is not evaluated again.
    auto* cat = static_cast<StrConcat*>(rhs.get());
    std::string b = cat->r->Str(c);
    Value* target = lhs->Ref(c);
    if (target->s.size() + b.size() > kMaxStringLength) Throw(cat->pos, "String too long");
    // Charges the added text and not the whole result, so building a long string piece by piece
    // does not cost more with each append.
    ChargeBytes(c, b.size(), pos);
    target->s += b;
    return Flow::Normal;
  }
  std::string v = rhs->Str(c);
  lhs->Ref(c)->s = std::move(v);
  return Flow::Normal;
}

Flow AssignStrChar::Exec(Ctx& c) {
  // Character, then index, then the string's address: either expression may run code that changes
  // or moves the string, so the length is read last.
  int64_t ch = rhs->Int(c);
  int64_t k = index->Int(c);
  std::string& s = str->Ref(c)->s;
  if (k < 1 || k > static_cast<int64_t>(s.size())) IndexError(index->pos);
  s[static_cast<size_t>(k - 1)] = static_cast<char>(ch);
  return Flow::Normal;
}

Flow ExprStmt::Exec(Ctx& c) {
  if (call) {
    call->Invoke(c, nullptr);
  } else if (builtin) {
    builtin->Run(c);
  } else {
    Value v;
    // Evaluated for its effects and possible errors; the value is thrown away.
    e->Get(c, v);
  }
  return Flow::Normal;
}

Flow IfStmt::Exec(Ctx& c) {
  if (cond->Int(c)) return then ? then->Exec(c) : Flow::Normal;
  return other ? other->Exec(c) : Flow::Normal;
}

namespace {
// Runs a block's statements directly and saves the virtual call to the block on each round. It
// must stop at the same flows as Compound::Exec. A null body with no block is an empty loop.
[[gnu::always_inline]] inline Flow LoopBody(Ctx& c, Stmt* body, Compound* block) {
  if (block) {
    for (auto& s : block->list) {
      Flow f = s->Exec(c);
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }
  return body ? body->Exec(c) : Flow::Normal;
}
} // namespace

Flow WhileStmt::Exec(Ctx& c) {
  while (cond->Int(c)) {
    // Each round counts a step, so an endless loop with an empty body still meets the limits and a
    // stop request.
    Step(c, pos);
    Flow f = LoopBody(c, body.get(), block);
    if (f == Flow::Break) break;
    if (f == Flow::Exit) return f;
  }
  return Flow::Normal;
}

Flow RepeatStmt::Exec(Ctx& c) {
  do {
    Step(c, pos);
    Flow f = body.Exec(c);
    // Break leaves without evaluating the condition; flows other than break and exit go on to it.
    if (f == Flow::Break) break;
    if (f == Flow::Exit) return f;
  } while (!cond->Int(c));
  return Flow::Normal;
}

Flow ForStmt::Exec(Ctx& c) {
  // Both bounds are evaluated once, before the variable is written, so "for i := i to i + 3" uses
  // the old i twice.
  int64_t a = from->Int(c), b = to->Int(c);
  // An empty range, such as 5 to 3 counting up, leaves the loop variable unchanged.
  if (down ? a < b : a > b) return Flow::Normal;
  Value* v = var->Ref(c);
  for (int64_t i = a;;) {
    // The loop counts in i and copies it out, so an assignment to the variable inside the body
    // does not alter the number of rounds.
    v->i = WrapInt(ik, i);
    Step(c, pos);
    Flow f = LoopBody(c, body.get(), block);
    if (f == Flow::Break) break;
    if (f == Flow::Exit) return f;
    // Tested before stepping: with b at the largest Int64, a further ++i would overflow and the
    // loop could not end by comparison.
    if (i == b) break;
    down ? --i : ++i;
  }
  return Flow::Normal;
}

namespace {

// A loop over a local variable: its slot, direction and width known when the loop is built.
template <bool Down, Width W> struct ForLocalT final : ForStmt {
  int slot = 0;
  Flow Exec(Ctx& c) override {
    int64_t a = from->Int(c), b = to->Int(c);
    if (Down ? a < b : a > b) return Flow::Normal;
    // Stays valid through the whole loop, since calls in the body add chunks to the frame stack
    // without moving this one.
    Value* v = &c.frame[slot];
    Stmt* one = body.get();
    Compound* all = block;
    for (int64_t i = a;;) {
      v->i = Wrap<W>(ik, i);
      Step(c, pos);
      Flow f = LoopBody(c, one, all);
      if (f == Flow::Break) break;
      if (f == Flow::Exit) return f;
      if (i == b) break;
      Down ? --i : ++i;
    }
    return Flow::Normal;
  }
};

template <bool Down> std::unique_ptr<ForStmt> NewForLocal(int slot, IntKind ik) {
  std::unique_ptr<ForStmt> s;
  switch (WidthOf(ik)) {
  case Width::I32:
    s = std::make_unique<ForLocalT<Down, Width::I32>>();
    static_cast<ForLocalT<Down, Width::I32>*>(s.get())->slot = slot;
    break;
  case Width::I64:
    s = std::make_unique<ForLocalT<Down, Width::I64>>();
    static_cast<ForLocalT<Down, Width::I64>*>(s.get())->slot = slot;
    break;
  default:
    s = std::make_unique<ForLocalT<Down, Width::Any>>();
    static_cast<ForLocalT<Down, Width::Any>*>(s.get())->slot = slot;
    break;
  }
  return s;
}

} // namespace

// Returns the loop with kind, direction and, for a local variable, the slot. Bounds, body and
// variable are still the caller's to attach.
std::unique_ptr<ForStmt> NewFor(const Expr* var, IntKind ik, bool down) {
  std::unique_ptr<ForStmt> s;
  if (auto* lv = dynamic_cast<const LocalVar*>(var))
    s = down ? NewForLocal<true>(lv->slot, ik) : NewForLocal<false>(lv->slot, ik);
  else
    s = std::make_unique<ForStmt>();
  s->ik = ik;
  s->down = down;
  return s;
}

Flow CaseStmt::Exec(Ctx& c) {
  int64_t v = sel->Int(c);
  // The labels are sorted and never overlap: the last one starting at or before v.
  auto it = std::upper_bound(labels.begin(), labels.end(), v,
                             [](int64_t x, const Label& l) { return x < l.lo; });
  // With labels 1..3, 5 and 9..12, the value 10 finds 9..12 and matches; 4 finds 1..3, lies beyond
  // its end and goes to the else part. A value below the first label finds none.
  if (it != labels.begin() && v <= std::prev(it)->hi) {
    size_t b = std::prev(it)->branch;
    return branches[b] ? branches[b]->Exec(c) : Flow::Normal;
  }
  return other ? other->Exec(c) : Flow::Normal;
}

Flow TryExcept::Exec(Ctx& c) {
  CallState calls(c);
  try {
    return body.Exec(c);
  } catch (RuntimeError& e) {
    if (e.fatal) throw;
    // Calls on the lean path do not undo themselves when an error passes, so frame, depth and
    // stack must be put back before the handler touches a local variable.
    calls.Restore(c);
  }
  // Runs outside the try block, so an error in the handler goes to the next enclosing try and not
  // back to this one.
  return handler.Exec(c);
}

Flow TryFinally::Exec(Ctx& c) {
  CallState calls(c);
  Flow f;
  try {
    f = body.Exec(c);
  } catch (RuntimeError&) {
    // The final part reads locals of this routine, so the call state must be right before it runs.
    calls.Restore(c);
    final.Exec(c);
    // Passes on the original error, fatal ones included. The flow of the final part is ignored
    // here, but an error raised in it takes the place of the first.
    throw;
  }
  Flow g = final.Exec(c);
  // A break or exit in the final part overrides the flow of the body; otherwise the body's own
  // break or exit goes on.
  return g != Flow::Normal ? g : f;
}

} // namespace script

// Arrays of plain scalars, packed: their elements lie back to back in the array value's byte
// buffer, so a big array of Booleans costs a byte an element rather than a whole Value, and an
// element is read or written with one bounds check and no copy.
#include <cstring>
#include <type_traits>

#include "platform/script/ast.h"

namespace script {

namespace {

template <typename T> [[gnu::always_inline]] inline T LoadAs(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T> [[gnu::always_inline]] inline void StoreAs(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Calls f with a value of the C++ type a cell holds.
template <typename F> decltype(auto) ByCell(Cell cell, F&& f) {
  switch (cell) {
  case Cell::I8:
    return f(int8_t{});
  case Cell::U8:
    return f(uint8_t{});
  case Cell::I16:
    return f(int16_t{});
  case Cell::U16:
    return f(uint16_t{});
  case Cell::I32:
    return f(int32_t{});
  case Cell::U32:
    return f(uint32_t{});
  case Cell::F32:
    return f(float{});
  case Cell::F64:
    return f(double{});
  default:
    return f(int64_t{});
  }
}

[[gnu::always_inline]] inline char* Place(Value& arr, int64_t k, Cell cell, Pos pos) {
  int shift = CellShift(cell);
  if (static_cast<uint64_t>(k) >= arr.s.size() >> shift) [[unlikely]]
    IndexError(pos);
  return arr.s.data() + (static_cast<size_t>(k) << shift);
}

// lhs := rhs for any packed element variable.
struct PackedStore final : Stmt {
  std::unique_ptr<PackedElem> lhs;
  ExprP rhs;
  Flow Exec(Ctx& c) override {
    // The value first: a call inside it may resize the array the target lives in.
    Value v;
    if (lhs->cell == Cell::F32 || lhs->cell == Cell::F64)
      v.d = rhs->Real(c);
    else
      v.i = rhs->Int(c);
    StoreCell(lhs->cell, lhs->At(c), v);
    return Flow::Normal;
  }
};

} // namespace

void LoadCell(Cell cell, const char* p, Value& out) {
  ByCell(cell, [&](auto t) {
    using T = decltype(t);
    if constexpr (std::is_floating_point_v<T>)
      out.d = LoadAs<T>(p);
    else
      out.i = LoadAs<T>(p);
  });
}

void StoreCell(Cell cell, char* p, const Value& in) {
  ByCell(cell, [&](auto t) {
    using T = decltype(t);
    if constexpr (std::is_floating_point_v<T>)
      StoreAs<T>(p, static_cast<T>(in.d));
    else
      StoreAs<T>(p, static_cast<T>(in.i)); // wraps like WrapInt
  });
}

char* PackedPlace(Value* root, const std::vector<int64_t>& path, int64_t k, Cell cell, Pos pos) {
  return Place(*Walk(root, path, pos), k, cell, pos);
}

char* PackedElem::At(Ctx& c) {
  int64_t k = Offset(index->Int(c), lo);
  return Place(*base->Ref(c), k, cell, pos);
}

Value* PackedElem::Locate(Ctx& c, std::vector<int64_t>& path, int64_t& k) {
  k = Offset(index->Int(c), lo);
  Value* root = base->Path(c, path);
  Place(*Walk(root, path, pos), k, cell, pos); // out of range now, as for other elements
  return root;
}

std::unique_ptr<Stmt> PackedElem::Store(std::unique_ptr<PackedElem>& self, ExprP rhs, Pos pos) {
  auto s = std::make_unique<PackedStore>();
  s->pos = pos;
  s->lhs = std::move(self);
  s->rhs = std::move(rhs);
  return s;
}

void PackedElem::Get(Ctx& c, Value& out) {
  if (isVarBase) {
    LoadCell(cell, At(c), out);
    return;
  }
  int64_t k = Offset(index->Int(c), lo);
  Value tmp;
  base->Get(c, tmp);
  LoadCell(cell, Place(tmp, k, cell, pos), out);
}

namespace {

// Where the array and the index come from: a local or global variable is read in place, so
// that a[i] in a loop costs one dispatch.
enum class PBase : uint8_t { Local, Global, Var };
enum class PIndex : uint8_t { Local, Any };

template <typename T, PBase B, PIndex I> struct PackedT;

template <typename T, PBase B, PIndex I, bool K> struct PackedStoreT final : Stmt {
  std::unique_ptr<PackedT<T, B, I>> lhs;
  ExprP rhs; // unless K
  T k{};     // K: the constant stored
  Flow Exec(Ctx& c) override;
};

template <typename T, PBase B, PIndex I> struct PackedT final : PackedElem {
  int bslot = 0, islot = 0;
  [[gnu::always_inline]] char* Here(Ctx& c) {
    int64_t k; // the index first, as in At
    if constexpr (I == PIndex::Local)
      k = Offset(c.frame[islot].i, lo);
    else
      k = Offset(index->Int(c), lo);
    Value* b;
    if constexpr (B == PBase::Local)
      b = &c.frame[bslot];
    else if constexpr (B == PBase::Global)
      b = &c.globals[bslot];
    else
      b = base->Ref(c);
    std::string& s = b->s;
    if (static_cast<uint64_t>(k) >= s.size() / sizeof(T)) [[unlikely]]
      IndexError(pos);
    return s.data() + static_cast<size_t>(k) * sizeof(T);
  }
  int64_t Int(Ctx& c) override {
    if constexpr (std::is_floating_point_v<T>)
      return Expr::Int(c);
    else
      return LoadAs<T>(Here(c));
  }
  double Real(Ctx& c) override {
    if constexpr (std::is_floating_point_v<T>)
      return LoadAs<T>(Here(c));
    else
      return Expr::Real(c);
  }
  std::unique_ptr<Stmt> Store(std::unique_ptr<PackedElem>& self, ExprP rhs, Pos at) override {
    std::unique_ptr<PackedT> me(static_cast<PackedT*>(self.release()));
    if (auto* lit = dynamic_cast<Literal*>(rhs.get())) {
      auto s = std::make_unique<PackedStoreT<T, B, I, true>>();
      if constexpr (std::is_floating_point_v<T>)
        s->k = static_cast<T>(lit->v.d);
      else
        s->k = static_cast<T>(lit->v.i);
      s->pos = at;
      s->lhs = std::move(me);
      return s;
    }
    auto s = std::make_unique<PackedStoreT<T, B, I, false>>();
    s->pos = at;
    s->lhs = std::move(me);
    s->rhs = std::move(rhs);
    return s;
  }
};

template <typename T, PBase B, PIndex I, bool K> Flow PackedStoreT<T, B, I, K>::Exec(Ctx& c) {
  T v; // the value first, as in PackedStore
  if constexpr (K)
    v = k;
  else if constexpr (std::is_floating_point_v<T>)
    v = static_cast<T>(rhs->Real(c));
  else
    v = static_cast<T>(rhs->Int(c)); // wraps like WrapInt
  StoreAs<T>(lhs->Here(c), v);
  return Flow::Normal;
}

template <typename T, PBase B>
std::unique_ptr<PackedElem> MakePacked(int bslot, const Expr* index) {
  if (auto* lv = dynamic_cast<const LocalVar*>(index)) {
    auto e = std::make_unique<PackedT<T, B, PIndex::Local>>();
    e->bslot = bslot;
    e->islot = lv->slot;
    return e;
  }
  auto e = std::make_unique<PackedT<T, B, PIndex::Any>>();
  e->bslot = bslot;
  return e;
}

} // namespace

std::unique_ptr<PackedElem> NewPackedElem(const Type* arr, const Expr* base, const Expr* index) {
  if (!base->IsVar()) return std::make_unique<PackedElem>();
  return ByCell(arr->cell, [&](auto t) -> std::unique_ptr<PackedElem> {
    using T = decltype(t);
    if (auto* lv = dynamic_cast<const LocalVar*>(base))
      return MakePacked<T, PBase::Local>(lv->slot, index);
    if (auto* gv = dynamic_cast<const GlobalVar*>(base))
      return MakePacked<T, PBase::Global>(gv->slot, index);
    return MakePacked<T, PBase::Var>(0, index);
  });
}

} // namespace script

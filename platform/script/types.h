#pragma once
// Values and types of the script language. A Value holds any script value: ordinals (integers,
// Boolean, Char, enumerations) in i, reals in d, strings in s, and the elements of arrays and
// fields of records in a. A var parameter's slot holds a pointer to the caller's value in ref.
// Arrays of plain scalars (ordinals and reals) are packed instead: their elements lie back to
// back in s, each in the width of its type (see Cell), and a stays empty.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace script {

struct Value {
  union {
    int64_t i = 0;
    double d;
    Value* ref;
  };
  std::string s;
  std::vector<Value> a;
};

enum class Kind : uint8_t { Void, Int, Bool, Char, Enum, Real, String, Array, DynArray, Record };

// Integer widths as stored: values wrap to these on every store.
enum class IntKind : uint8_t { I8, U8, I16, U16, I32, U32, I64 };

// How one element of a packed array is stored. Booleans and characters take a byte, integers
// their width, Single a float and the other reals a double; enumerations keep all 64 bits, as
// Inc may carry one past its last name.
enum class Cell : uint8_t { None, I8, U8, I16, U16, I32, U32, I64, F32, F64 };

// log2 of a cell's bytes.
inline int CellShift(Cell c) {
  static constexpr int8_t kShift[] = {0, 0, 0, 1, 1, 2, 2, 3, 2, 3};
  return kShift[static_cast<int>(c)];
}

struct Type;

struct Field {
  std::string name; // as declared
  std::string key;  // lower case
  Type* type = nullptr;
};

struct Type {
  Kind kind = Kind::Void;
  IntKind ik = IntKind::I32; // Int only
  bool single = false;       // Real: stored as float
  std::string name;          // for messages
  int64_t lo = 0, hi = -1;   // Array: index range; Enum: 0..count-1
  Type* elem = nullptr;      // Array, DynArray
  Cell cell = Cell::None;    // Array, DynArray: packed elements, or None for one Value each
  std::vector<Field> fields; // Record
  std::vector<std::string> enumNames;
  int64_t cells = 1; // values a variable of this type holds, for the size limit
};

inline bool IsOrdinal(const Type* t) {
  return t->kind == Kind::Int || t->kind == Kind::Bool || t->kind == Kind::Char ||
         t->kind == Kind::Enum;
}
inline bool IsNumeric(const Type* t) {
  return t->kind == Kind::Int || t->kind == Kind::Real;
}
inline bool IsStringLike(const Type* t) {
  return t->kind == Kind::String || t->kind == Kind::Char;
}
// Needs more than the zeroed Value: static arrays and records carry their elements.
inline bool NeedsInit(const Type* t) {
  return t->kind == Kind::Array || t->kind == Kind::Record;
}

[[gnu::always_inline]] inline int64_t WrapInt(IntKind k, int64_t v) {
  // Integer and Int64 are by far the most common: two compares beat the jump table.
  if (k == IntKind::I32) [[likely]]
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  if (k == IntKind::I64) return v;
  switch (k) {
  case IntKind::I8:
    return static_cast<int8_t>(static_cast<uint8_t>(v));
  case IntKind::U8:
    return static_cast<uint8_t>(v);
  case IntKind::I16:
    return static_cast<int16_t>(static_cast<uint16_t>(v));
  case IntKind::U16:
    return static_cast<uint16_t>(v);
  case IntKind::I32:
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  case IntKind::U32:
    return static_cast<uint32_t>(v);
  case IntKind::I64:
    return v;
  }
  return v;
}
// An ordinal as a variable of type t holds it: integers wrapped, a character in a byte, a
// Boolean 0 or 1. Values from the host pass through here.
inline int64_t StoredOrdinal(const Type* t, int64_t v) {
  switch (t->kind) {
  case Kind::Int:
    return WrapInt(t->ik, v);
  case Kind::Char:
    return static_cast<uint8_t>(v);
  case Kind::Bool:
    return v != 0;
  default:
    return v;
  }
}
int64_t IntMin(IntKind k);
int64_t IntMax(IntKind k);
// A zeroed value of type t (static arrays and records filled with their elements).
void InitValue(const Type* t, Value& v);
// The packed cell of an array with elements of type elem, or None.
Cell CellOf(const Type* elem);
// Elements of an array value of type t (static or dynamic).
inline int64_t ArrayLength(const Type* t, const Value& v) {
  if (t->cell != Cell::None) return static_cast<int64_t>(v.s.size() >> CellShift(t->cell));
  return static_cast<int64_t>(v.a.size());
}
// Identical for var parameters and assignment of structured values.
bool SameType(const Type* a, const Type* b);
std::string TypeName(const Type* t);

} // namespace script

#pragma once
// Values and types of the script language. A Value holds any script value: ordinals (integers,
// Boolean, Char, enumerations) in i, reals in d, strings in s, and the elements of arrays and
// fields of records in a. A var parameter's slot holds a pointer to the caller's value in ref.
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
  // Integer is by far the most common: a compare beats the jump table.
  if (k == IntKind::I32) [[likely]]
    return static_cast<int32_t>(static_cast<uint32_t>(v));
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
int64_t IntMin(IntKind k);
int64_t IntMax(IntKind k);
// A zeroed value of type t (static arrays and records filled with their elements).
void InitValue(const Type* t, Value& v);
// Identical for var parameters and assignment of structured values.
bool SameType(const Type* a, const Type* b);
std::string TypeName(const Type* t);

} // namespace script

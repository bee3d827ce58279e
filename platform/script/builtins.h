#pragma once
// The built-in routines every script has, one row each (builtins.cpp): the compiler checks a
// call against its row and builds a BuiltinExpr, which evaluates through the row's functions.
#include <cstdint>
#include <span>
#include <string>

namespace script {

struct Ctx;
struct BuiltinExpr;

// What an argument must be; the compiler converts it where Pascal does.
enum class BArg : uint8_t {
  None,
  Int,        // an integer
  Real,       // a number, as Double
  Str,        // a String or Char, as String
  Char,       // a Char
  Number,     // an integer or a real; see BRes::Number
  Ordinal,    // an integer, Boolean, Char or enumeration
  Sized,      // a String, Char or array
  VarStr,     // a String variable
  VarSized,   // a String or dynamic array variable
  VarOrdinal, // an ordinal variable
};

enum class BRes : uint8_t {
  Void,
  Integer,
  Int64,
  Double,
  Boolean,
  Char,
  String,
  Number,  // the integer arguments' common type; Double when one of them is real
  Ordinal, // an integer argument's type as arithmetic widens it; Integer for other ordinals
  Same,    // the argument's type
  Random,  // Integer with an argument, Double without
};

// What the columns cannot say: the compiler has code of its own for these.
enum class BSpecial : uint8_t { None, Length, Format, High, Low, Break, Continue, Exit };

// The evaluation, by the kind of the call's result; null where the row never gives that kind.
struct BuiltinFns {
  int64_t (*i)(BuiltinExpr&, Ctx&) = nullptr;
  double (*d)(BuiltinExpr&, Ctx&) = nullptr;
  std::string (*s)(BuiltinExpr&, Ctx&) = nullptr;
  void (*run)(BuiltinExpr&, Ctx&) = nullptr; // procedures
};

struct Builtin {
  const char* name; // lower case
  int8_t minArgs, maxArgs;
  BArg args[3];
  BRes result;
  bool pure; // the same value for the same arguments: folds into constants
  BuiltinFns fns;
  BSpecial special;
};

std::span<const Builtin> Builtins();

} // namespace script

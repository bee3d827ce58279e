#pragma once
// The built-in routines every script has. The compiler checks their arguments and builds a
// BuiltinExpr; builtins.cpp evaluates it.
#include <string>

namespace script {

enum Builtin : int {
  BIntToStr,
  BStrToInt,
  BStrToIntDef,
  BFloatToStr,
  BStrToFloat,
  BRound,
  BTrunc,
  BInt,
  BFrac,
  BAbs,
  BSqr,
  BSqrt,
  BSin,
  BCos,
  BTan,
  BArcTan,
  BExp,
  BLn,
  BPi,
  BRandom,
  BRandomize,
  BLength,
  BSetLength,
  BCopy,
  BPos,
  BDelete,
  BInsert,
  BUpperCase,
  BLowerCase,
  BTrim,
  BChr,
  BOrd,
  BInc,
  BDec,
  BHigh,
  BLow,
  BOdd,
  BFormat,
  BStringOfChar,
  BMin,
  BMax,
  // statements that look like calls
  BBreak,
  BContinue,
  BExit,
  BCount
};

const char* BuiltinName(int id); // lower case

} // namespace script

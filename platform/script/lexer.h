#pragma once
// Tokens of the script language: case-insensitive identifiers and keywords, the three comment
// forms, quoted strings glued to #nn character codes, decimal and $hex integers, reals.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace script {

struct Pos {
  int line = 0, col = 0;
};

enum class Tok : uint8_t {
  End,
  Ident,
  Int,
  Real,
  Str,
  // symbols
  Plus,
  Minus,
  Star,
  Slash,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Assign,
  Colon,
  Semi,
  Comma,
  Dot,
  DotDot,
  LParen,
  RParen,
  LBrack,
  RBrack,
  // keywords
  KAnd,
  KArray,
  KBegin,
  KCase,
  KConst,
  KDiv,
  KDo,
  KDownto,
  KElse,
  KEnd,
  KExcept,
  KFinally,
  KFor,
  KForward,
  KFunction,
  KIf,
  KMod,
  KNot,
  KOf,
  KOr,
  KProcedure,
  KProgram,
  KRecord,
  KRepeat,
  KShl,
  KShr,
  KThen,
  KTo,
  KTry,
  KType,
  KUntil,
  KUses,
  KVar,
  KWhile,
  KXor,
};

struct Token {
  Tok kind = Tok::End;
  Pos pos;
  std::string text; // identifier as written, or string contents
  std::string key;  // identifier lower-cased
  int64_t ival = 0;
  double rval = 0;
};

// Thrown by the lexer and the compiler; caught by the compiler's entry point.
struct CompileError {
  Pos pos;
  std::string text;
};

// Reads the whole text; throws CompileError on a bad character, string or comment.
std::vector<Token> Tokenize(std::string_view text);
std::string TokName(Tok t); // for "'x' expected" messages
std::string Lower(std::string_view s);

} // namespace script

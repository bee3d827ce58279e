// The built-in routines: how each is evaluated, and the table the compiler checks calls against.
#include "platform/script/builtins.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/script/ast.h"

namespace script {

namespace {

// Turns an infinity or NaN into a script error at the call: Exp(1000) overflows to infinity and
// raises instead of passing it on.
double Checked(Pos pos, double v) {
  if (!std::isfinite(v)) Throw(pos, "Invalid floating point operation");
  return v;
}

// The range test is written as a negated "inside" test so that NaN, which fails both comparisons,
// is refused too. With round set, ties go to even (2.5 gives 2); without it the fraction is
// dropped towards zero (-2.7 gives -2).
int64_t RealToInt(Pos pos, double v, bool round) {
  // Beyond +-2^63 there is no Int64 to give.
  if (!(v > -9.2233720368547758e18 && v < 9.2233720368547758e18))
    Throw(pos, "Invalid floating point operation");
  return round ? rtl::Round(v) : static_cast<int64_t>(v);
}

// The buffer has room for the largest double: 309 digits before the point, a sign, the point and
// the 18 decimals FormatText allows at most. A larger prec may not fit and then gives "0".
std::string Fixed(double v, int prec) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, prec);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

// Reads a string argument without copying a variable. Where later arguments may still run
// script code, only a whole variable is read in place: an element could go with its array.
struct StrArg {
  std::string tmp;
  const std::string* p;
  // A variable read in place is not charged, so callers that scan the text charge for it
  // themselves; the Str path charges where a variable or built-in produces the copy. p may point
  // at this object's own tmp, so a StrArg has to stay where it was built.
  StrArg(Expr* e, Ctx& c, bool moreArgs = false) {
    if ((moreArgs ? e->IsSimpleVar() : e->IsVar()) && e->type->kind == Kind::String) {
      p = &e->Ref(c)->s;
    } else {
      tmp = e->Str(c);
      p = &tmp;
    }
  }
  const std::string& operator*() const { return *p; }
};

std::string FormatText(Ctx& c, BuiltinExpr& b) {
  // The other arguments are evaluated while the format is still being read, hence the flag for
  // more arguments.
  StrArg fmtArg(b.args[0].get(), c, true);
  const std::string& f = *fmtArg;
  std::string out;
  // The next argument to consume; argument 0 is the format itself. Directives take arguments
  // strictly in order, "%%" takes none, and an argument that no directive reaches is not evaluated
  // here.
  size_t next = 1;
  for (size_t k = 0; k < f.size(); ++k) {
    if (f[k] != '%') {
      out += f[k];
      continue;
    }
    // start stays on the percent sign so that an error can quote the whole directive, while k
    // moves on through its parts.
    size_t start = k++;
    if (k < f.size() && f[k] == '%') {
      out += '%';
      continue;
    }
    bool left = false;
    if (k < f.size() && f[k] == '-') left = true, ++k;
    // A precision of -1 means none was given, which keeps "%f" (two decimals) apart from "%.0f"
    // (none).
    int width = 0, prec = -1;
    // Reading stops once the width has reached 1000, so it cannot exceed 9999 and the int cannot
    // overflow. In "%12345d" the width is 1234 and the 5 is taken for the conversion letter, which
    // raises the format error.
    while (k < f.size() && f[k] >= '0' && f[k] <= '9' && width < 1000)
      width = width * 10 + (f[k++] - '0');
    if (k < f.size() && f[k] == '.') {
      prec = 0;
      ++k;
      while (k < f.size() && f[k] >= '0' && f[k] <= '9' && prec < 1000)
        prec = prec * 10 + (f[k++] - '0');
    }
    // substr clips at the end of the text, so a format ending in "%5" quotes just that; the
    // conversion is then 0 and matches no branch.
    std::string directive = f.substr(start, k + 1 - start);
    // Setting this bit folds a letter to lower case, so "%D" and "%d" are the same.
    char conv = k < f.size() ? static_cast<char>(f[k] | 0x20) : '\0';
    if (next >= b.args.size())
      Throw(b.pos, "Format '" + directive + "' invalid or incompatible with argument");
    Expr* a = b.args[next++].get();
    Kind kind = a->type->kind;
    std::string piece;
    bool isInt = kind == Kind::Int;
    if (conv == 'd' && isInt) {
      int64_t v = a->Int(c);
      // The magnitude is built without negating v itself, which would overflow for the lowest
      // Int64: -(v + 1) is 2^63 - 1, and the unsigned 1 brings it to 2^63.
      std::string digits = std::to_string(v < 0 ? -(v + 1) + uint64_t(1) : uint64_t(v));
      // Zeros are added before the sign goes on, so the precision counts digits only: "%.3d" of -5
      // gives "-005".
      if (prec > 0 && static_cast<int>(digits.size()) < prec)
        digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
      piece = (v < 0 ? "-" : "") + digits;
    } else if (conv == 'x' && isInt) {
      int64_t v = a->Int(c);
      // Types narrower than 64 bits show as a 32-bit pattern, so -1 gives FFFFFFFF and not sixteen
      // digits.
      uint64_t u = a->type->ik == IntKind::I64 ? uint64_t(v) : uint64_t(uint32_t(v));
      char buf[20];
      auto r = std::to_chars(buf, buf + sizeof buf, u, 16);
      piece.assign(buf, r.ptr);
      for (char& ch : piece) ch = static_cast<char>(ch >= 'a' ? ch - 32 : ch);
      if (prec > 0 && static_cast<int>(piece.size()) < prec)
        piece.insert(0, static_cast<size_t>(prec) - piece.size(), '0');
    } else if (conv == 'f' && (kind == Kind::Real || isInt)) {
      double v = kind == Kind::Real ? a->Real(c) : static_cast<double>(a->Int(c));
      // The cap of 18 decimals keeps the text within the buffer of Fixed.
      piece = Fixed(v, prec < 0 ? 2 : std::min(prec, 18));
    } else if (conv == 's' && (kind == Kind::String || kind == Kind::Char)) {
      piece = kind == Kind::Char ? std::string(1, static_cast<char>(a->Int(c))) : a->Str(c);
      // For strings the precision is a maximum length: "%.3s" of "abcdef" gives "abc".
      if (prec >= 0 && static_cast<size_t>(prec) < piece.size())
        piece.resize(static_cast<size_t>(prec));
    } else {
      Throw(b.pos, "Format '" + directive + "' invalid or incompatible with argument");
    }
    // The width is a minimum and never cuts. It pads with blanks even for numbers: "%5.3d" of 7
    // gives two blanks and "007".
    if (static_cast<int>(piece.size()) < width) {
      size_t pad = static_cast<size_t>(width) - piece.size();
      if (left)
        piece.append(pad, ' ');
      else
        piece.insert(0, pad, ' ');
    }
    // Charged as it grows: a text that ends in an error is work done all the same.
    ChargeBytes(c, piece.size(), b.pos);
    out += piece;
    if (out.size() > kMaxStringLength) Throw(b.pos, "String too long");
  }
  return out;
}

// First occurrence of needle in text, or npos, in time linear in both: a hostile script may
// search a long text for a long, nearly matching needle (Knuth-Morris-Pratt).
size_t FindLinear(const std::string& text, const std::string& needle) {
  // The needle must not be empty, since its first character is read without a test; PosI answers
  // that case before it calls.
  size_t m = needle.size();
  if (m == 1) return text.find(needle[0]);
  if (m > text.size()) return std::string::npos;
  std::vector<uint32_t> fail(m, 0); // longest proper border of needle[0..k]
  // b holds the border length of the prefix before k. On a mismatch it falls back to the next
  // shorter border until one can be extended. For "abab" the table becomes 0, 0, 1, 2.
  for (size_t k = 1, b = 0; k < m; ++k) {
    while (b > 0 && needle[k] != needle[b]) b = fail[b - 1];
    if (needle[k] == needle[b]) ++b;
    fail[k] = uint32_t(b);
  }
  // q counts the needle characters matched so far, and k never moves back. Searching "aaab" for
  // "aab": after "aa" the third a mismatches, q drops from 2 to 1 and rises to 2 again, then b
  // completes the match at k = 3 and the result is 3 + 1 - 3 = 1.
  for (size_t k = 0, q = 0; k < text.size(); ++k) {
    while (q > 0 && text[k] != needle[q]) q = fail[q - 1];
    if (text[k] == needle[q] && ++q == m) return k + 1 - m;
  }
  return std::string::npos;
}

// Works on its own copy, so callers can hand over a freshly evaluated string. Only ASCII letters
// change, whose two cases lie 32 apart.
std::string Upper(std::string s, bool up) {
  for (char& ch : s) {
    if (up && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (!up && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  }
  return s;
}

// ---------------------------------------------------------------- evaluation, by row

using B = BuiltinExpr;

Expr* A0(B& b) {
  return b.args[0].get();
}
double R0(B& b, Ctx& c) {
  return b.args[0]->Real(c);
}

// The default is evaluated only when the text does not parse, so its side effects do not happen
// otherwise. The text may be read in place even from an array element, because it is not used
// again once the default's code runs.
int64_t StrToIntOr(B& b, Ctx& c, bool withDefault) {
  StrArg s(A0(b), c);
  ChargeBytes(c, (*s).size(), b.pos);
  int32_t v = 0;
  if (rtl::TryStrToInt(*s, v)) return v;
  if (withDefault) return b.args[1]->Int(c);
  Throw(b.pos, "'" + *s + "' is not a valid integer value");
}
int64_t StrToIntI(B& b, Ctx& c) {
  return StrToIntOr(b, c, false);
}
int64_t StrToIntDefI(B& b, Ctx& c) {
  return StrToIntOr(b, c, true);
}
double StrToFloatD(B& b, Ctx& c) {
  StrArg s(A0(b), c);
  ChargeBytes(c, (*s).size(), b.pos);
  double v = 0;
  // A text that parses to an infinity or NaN is refused like any other invalid one.
  if (rtl::TryStrToFloat(*s, v) && std::isfinite(v)) return v;
  Throw(b.pos, "'" + *s + "' is not a valid floating point value");
}
std::string IntToStrS(B& b, Ctx& c) {
  return std::to_string(A0(b)->Int(c));
}
std::string FloatToStrS(B& b, Ctx& c) {
  return rtl::FloatToStr(R0(b, c));
}

int64_t RoundI(B& b, Ctx& c) {
  return RealToInt(b.pos, R0(b, c), true);
}
int64_t TruncI(B& b, Ctx& c) {
  return RealToInt(b.pos, R0(b, c), false);
}
double IntD(B& b, Ctx& c) {
  return std::trunc(R0(b, c));
}
// The fraction keeps the sign of the value: -2.75 gives -0.75.
double FracD(B& b, Ctx& c) {
  double v = R0(b, c);
  return v - std::trunc(v);
}
int64_t AbsI(B& b, Ctx& c) {
  int64_t v = A0(b)->Int(c);
  // Negating as unsigned keeps the lowest Int64 defined: it comes out as itself instead of
  // overflowing. WrapInt then brings the result to the width of the expression's type.
  return WrapInt(b.type->ik, v < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v);
}
double AbsD(B& b, Ctx& c) {
  return std::fabs(R0(b, c));
}
int64_t SqrI(B& b, Ctx& c) {
  uint64_t v = static_cast<uint64_t>(A0(b)->Int(c));
  // The product is taken unsigned because signed overflow would be undefined; it wraps modulo 2^64
  // before the result type narrows it.
  return WrapInt(b.type->ik, static_cast<int64_t>(v * v));
}
double SqrD(B& b, Ctx& c) {
  double v = R0(b, c);
  return Checked(b.pos, v * v);
}
double SqrtD(B& b, Ctx& c) {
  double v = R0(b, c);
  if (v < 0) Throw(b.pos, "Invalid floating point operation");
  return std::sqrt(v);
}
double SinD(B& b, Ctx& c) {
  return Checked(b.pos, std::sin(R0(b, c)));
}
double CosD(B& b, Ctx& c) {
  return Checked(b.pos, std::cos(R0(b, c)));
}
double TanD(B& b, Ctx& c) {
  return Checked(b.pos, std::tan(R0(b, c)));
}
double ArcTanD(B& b, Ctx& c) {
  return std::atan(R0(b, c));
}
double ExpD(B& b, Ctx& c) {
  return Checked(b.pos, std::exp(R0(b, c)));
}
double LnD(B& b, Ctx& c) {
  double v = R0(b, c);
  // Zero is refused along with negatives, since its logarithm is minus infinity.
  if (v <= 0) Throw(b.pos, "Invalid floating point operation");
  return std::log(v);
}
double PiD(B&, Ctx&) {
  return 3.14159265358979323846;
}
int64_t RandomI(B& b, Ctx& c) {
  // Clamped rather than cast: a bound of 2^32 would be cut to 0, but here becomes 2^31 - 1. A
  // bound of zero or less gives 0, though the generator still takes a step.
  return rtl::Random(
      static_cast<int32_t>(std::clamp<int64_t>(A0(b)->Int(c), INT32_MIN, INT32_MAX)));
}
double RandomD(B&, Ctx&) {
  return rtl::RandomReal();
}
void RandomizeRun(B&, Ctx&) {
  rtl::Randomize();
}
template <bool Max> int64_t MinMaxI(B& b, Ctx& c) {
  int64_t x = b.args[0]->Int(c), y = b.args[1]->Int(c);
  return Max ? std::max(x, y) : std::min(x, y);
}
template <bool Max> double MinMaxD(B& b, Ctx& c) {
  double x = b.args[0]->Real(c), y = b.args[1]->Real(c);
  return Max ? std::max(x, y) : std::min(x, y);
}

// The kind decides and not the storage: a packed array also keeps its elements in v.s, where the
// size is in bytes and not in elements.
int64_t SizeOf(const Type* t, const Value& v) {
  return t->kind == Kind::String ? static_cast<int64_t>(v.s.size()) : ArrayLength(t, v);
}
int64_t LengthI(B& b, Ctx& c) {
  Expr* a = A0(b);
  // The answer is known from the type, so the argument is not evaluated.
  if (a->type->kind == Kind::Char) return 1;
  // A variable is measured where it lies, which avoids the copy and the steps charged for it.
  if (a->IsVar()) return SizeOf(a->type, *a->Ref(c));
  Value v;
  a->Get(c, v);
  return SizeOf(a->type, v);
}
// Strings and dynamic arrays only: the rest is folded by the compiler.
int64_t HighI(B& b, Ctx& c) {
  Value v;
  A0(b)->Get(c, v);
  // Strings count from 1, so their last index is the length. Dynamic arrays count from 0, so an
  // empty one gives -1.
  return A0(b)->type->kind == Kind::String ? SizeOf(A0(b)->type, v) : SizeOf(A0(b)->type, v) - 1;
}
void SetLengthRun(B& b, Ctx& c) {
  // A negative length counts as 0. The length is evaluated before the target is looked up, because
  // its expression may run script code that resizes an array holding the target and would leave
  // the pointer dangling.
  int64_t n = std::max<int64_t>(0, b.args[1]->Int(c));
  Value* v = A0(b)->Ref(c);
  const Type* t = A0(b)->type;
  if (t->kind == Kind::String) {
    // The limit and the charge come before the resize, so a call that fails there leaves the
    // string as it was and allocates nothing for it.
    if (n > static_cast<int64_t>(kMaxStringLength)) Throw(b.pos, "String too long");
    ChargeBytes(c, static_cast<size_t>(n), b.pos);
    v->s.resize(static_cast<size_t>(n), '\0');
    return;
  }
  // Dividing the limit avoids a product that could overflow. With elements of 4 cells each, 2^20
  // cells allow 262144 elements.
  if (n > kMaxCells / std::max<int64_t>(1, t->elem->cells)) Throw(b.pos, "Array too long");
  int64_t len = ArrayLength(t, *v);
  // Only growth is charged: going from 10 to 15 elements of 4 cells costs 20 steps, and shrinking
  // costs none.
  Charge(c, n > len ? (n - len) * t->elem->cells : 0, b.pos);
  if (t->cell != Cell::None) {
    // Packed elements are raw bytes in the string buffer, so the count is scaled to bytes: a shift
    // of 3 turns 10 elements into 80 bytes. New ones are zero.
    v->s.resize(static_cast<size_t>(n) << CellShift(t->cell), '\0');
    return;
  }
  size_t old = v->a.size();
  v->a.resize(static_cast<size_t>(n));
  // Initialisation starts at the old length, so elements that were already there keep their
  // contents.
  if (NeedsInit(t->elem))
    for (size_t k = old; k < v->a.size(); ++k) InitValue(t->elem, v->a[k]);
}

std::string CopyS(B& b, Ctx& c) {
  // Both numbers are evaluated before the string, so no script code can run while the string is
  // read in place.
  int64_t index = b.args[1]->Int(c), count = b.args[2]->Int(c);
  StrArg s(A0(b), c);
  int64_t len = static_cast<int64_t>((*s).size());
  // A start before the text moves to 1 without shortening the count: Copy('hello', -1, 2) gives
  // 'he'.
  if (index < 1) index = 1;
  if (count <= 0 || index > len) return std::string();
  // Compared with what is left rather than adding index and count, which could overflow. From
  // index 4 of 'hello' at most 5 - 4 + 1 = 2 characters remain, whatever the count.
  count = std::min(count, len - index + 1);
  return (*s).substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}
int64_t PosI(B& b, Ctx& c) {
  // sub is built first and must outlive the evaluation of the second string, hence its flag; s
  // comes last and needs none.
  StrArg sub(A0(b), c, true), s(b.args[1].get(), c);
  if ((*sub).empty()) return 0;
  ChargeBytes(c, (*s).size() + (*sub).size(), b.pos);
  size_t k = FindLinear(*s, *sub);
  // Positions count from 1, which leaves 0 free to mean not found.
  return k == std::string::npos ? 0 : static_cast<int64_t>(k) + 1;
}
void DeleteRun(B& b, Ctx& c) {
  // The numbers come first here too: the reference to the string is taken only when no more script
  // code can run.
  int64_t index = b.args[1]->Int(c), count = b.args[2]->Int(c);
  std::string& s = A0(b)->Ref(c)->s;
  int64_t len = static_cast<int64_t>(s.size());
  // Charged before the range test, so a call that removes nothing still pays for the whole length.
  ChargeBytes(c, s.size(), b.pos);
  if (index < 1 || index > len || count <= 0) return;
  count = std::min(count, len - index + 1);
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}
void InsertRun(B& b, Ctx& c) {
  // An own copy, because the index expression may change the source afterwards, and because source
  // and target may be the same variable, as in Insert(s, s, 1).
  std::string sub = A0(b)->Str(c);
  int64_t index = b.args[2]->Int(c);
  std::string& s = b.args[1]->Ref(c)->s;
  int64_t len = static_cast<int64_t>(s.size());
  if (s.size() + sub.size() > kMaxStringLength) Throw(b.pos, "String too long");
  ChargeBytes(c, s.size() + sub.size(), b.pos);
  // An index outside the text goes to the nearer end: Insert('x', s, 9) with s = 'ab' clamps to 3
  // and gives 'abx'.
  index = std::clamp<int64_t>(index, 1, len + 1);
  s.insert(static_cast<size_t>(index - 1), sub);
}
std::string UpperCaseS(B& b, Ctx& c) {
  return Upper(A0(b)->Str(c), true);
}
std::string LowerCaseS(B& b, Ctx& c) {
  return Upper(A0(b)->Str(c), false);
}
std::string TrimS(B& b, Ctx& c) {
  StrArg sa(A0(b), c);
  const std::string& s = *sa;
  ChargeBytes(c, s.size(), b.pos); // the scan, even when little is left
  size_t from = 0, to = s.size();
  while (from < to && static_cast<uint8_t>(s[from]) <= ' ') ++from;
  while (to > from && static_cast<uint8_t>(s[to - 1]) <= ' ') --to;
  // For a text of blanks only, from has reached the end and the result is empty.
  return s.substr(from, to - from);
}
std::string FormatS(B& b, Ctx& c) {
  return FormatText(c, b);
}
std::string StringOfCharS(B& b, Ctx& c) {
  // No charge is made here: BuiltinExpr::Str charges for the finished string, whose length the
  // limit below has bounded.
  char ch = static_cast<char>(A0(b)->Int(c));
  int64_t n = b.args[1]->Int(c);
  if (n <= 0) return std::string();
  if (n > static_cast<int64_t>(kMaxStringLength)) Throw(b.pos, "String too long");
  return std::string(static_cast<size_t>(n), ch);
}

int64_t ChrI(B& b, Ctx& c) {
  // Only the low 8 bits count: Chr(321) is 321 - 256 = 65, the letter A.
  return static_cast<uint8_t>(A0(b)->Int(c));
}
int64_t OrdI(B& b, Ctx& c) {
  return A0(b)->Int(c);
}
int64_t OddI(B& b, Ctx& c) {
  // The low bit is right for negative numbers too, where a remainder would be -1: for -3 it is 1.
  return A0(b)->Int(c) & 1;
}
// Integers wrap as Inc does; the other ordinals stay within their first and last value.
template <int Step> int64_t SuccPredI(B& b, Ctx& c) {
  // Step is added as unsigned: -1 becomes 2^64 - 1, and adding that modulo 2^64 subtracts one
  // without signed overflow.
  int64_t v = A0(b)->Int(c);
  const Type* t = b.type;
  if (t->kind == Kind::Int)
    return WrapInt(t->ik, static_cast<int64_t>(static_cast<uint64_t>(v) + uint64_t(Step)));
  int64_t r = static_cast<int64_t>(static_cast<uint64_t>(v) + uint64_t(Step));
  // For a type running from 0 to 2, Succ of the last value gives 3 and raises here.
  if (r < t->lo || r > t->hi) Throw(b.pos, "Range check error");
  return r;
}
template <bool Up> void IncDecRun(B& b, Ctx& c) {
  // The amount is evaluated before the target is located, so script code in it cannot invalidate
  // the pointer used below.
  int64_t n = b.args.size() > 1 ? b.args[1]->Int(c) : 1;
  PackedElem* pe = A0(b)->Packed();
  Value copy;
  // At is called once and its pointer serves both the load and the store, so an index expression
  // with side effects runs a single time. A packed element has no Value to change, so a copy is
  // changed and written back.
  char* at = pe ? pe->At(c) : nullptr;
  if (at) LoadCell(pe->cell, at, copy);
  Value* v = at ? &copy : A0(b)->Ref(c);
  uint64_t r = Up ? uint64_t(v->i) + uint64_t(n) : uint64_t(v->i) - uint64_t(n);
  const Type* t = A0(b)->type;
  // The result is brought back into the type: an integer wraps to its width, a Char of 255 goes to
  // 0, and a Boolean keeps the low bit, so Inc of True gives False.
  if (t->kind == Kind::Int)
    v->i = WrapInt(t->ik, int64_t(r));
  else if (t->kind == Kind::Char)
    v->i = uint8_t(r);
  else if (t->kind == Kind::Bool)
    v->i = r & 1;
  else
    v->i = int64_t(r);
  if (at) StoreCell(pe->cell, at, copy);
}

// These helpers fill one table row's function slots. The slots left null matter: the BuiltinExpr
// methods test them to find what a routine can answer.
constexpr BuiltinFns I(int64_t (*f)(B&, Ctx&)) {
  return {f, nullptr, nullptr, nullptr};
}
constexpr BuiltinFns D(double (*f)(B&, Ctx&)) {
  return {nullptr, f, nullptr, nullptr};
}
// For rows that exist in an integer and a real form, such as abs or min; the type of the call
// expression decides in Get which one runs.
constexpr BuiltinFns ID(int64_t (*f)(B&, Ctx&), double (*g)(B&, Ctx&)) {
  return {f, g, nullptr, nullptr};
}
constexpr BuiltinFns S(std::string (*f)(B&, Ctx&)) {
  return {nullptr, nullptr, f, nullptr};
}
constexpr BuiltinFns Run(void (*f)(B&, Ctx&)) {
  return {nullptr, nullptr, nullptr, f};
}
// For rows with nothing to call at run time; asking one of them for a value raises "Invalid
// operation".
constexpr BuiltinFns kNone{};

using A = BArg;
using R = BRes;
using X = BSpecial;

// clang-format off
const Builtin kBuiltins[] = {
  // name          arguments  their kinds                        result      pure   evaluation                               irregular
  {"inttostr",     1, 1, {A::Int},                               R::String,  true,  S(IntToStrS),                            X::None},
  {"strtoint",     1, 1, {A::Str},                               R::Integer, true,  I(StrToIntI),                            X::None},
  {"strtointdef",  2, 2, {A::Str, A::Int},                       R::Integer, true,  I(StrToIntDefI),                         X::None},
  {"floattostr",   1, 1, {A::Real},                              R::String,  true,  S(FloatToStrS),                          X::None},
  {"strtofloat",   1, 1, {A::Str},                               R::Double,  true,  D(StrToFloatD),                          X::None},
  {"round",        1, 1, {A::Real},                              R::Int64,   true,  I(RoundI),                               X::None},
  {"trunc",        1, 1, {A::Real},                              R::Int64,   true,  I(TruncI),                               X::None},
  {"int",          1, 1, {A::Real},                              R::Double,  true,  D(IntD),                                 X::None},
  {"frac",         1, 1, {A::Real},                              R::Double,  true,  D(FracD),                                X::None},
  {"abs",          1, 1, {A::Number},                            R::Number,  true,  ID(AbsI, AbsD),                          X::None},
  {"sqr",          1, 1, {A::Number},                            R::Number,  true,  ID(SqrI, SqrD),                          X::None},
  {"sqrt",         1, 1, {A::Real},                              R::Double,  true,  D(SqrtD),                                X::None},
  {"sin",          1, 1, {A::Real},                              R::Double,  true,  D(SinD),                                 X::None},
  {"cos",          1, 1, {A::Real},                              R::Double,  true,  D(CosD),                                 X::None},
  {"tan",          1, 1, {A::Real},                              R::Double,  true,  D(TanD),                                 X::None},
  {"arctan",       1, 1, {A::Real},                              R::Double,  true,  D(ArcTanD),                              X::None},
  {"exp",          1, 1, {A::Real},                              R::Double,  true,  D(ExpD),                                 X::None},
  {"ln",           1, 1, {A::Real},                              R::Double,  true,  D(LnD),                                  X::None},
  {"pi",           0, 0, {},                                     R::Double,  true,  D(PiD),                                  X::None},
  {"random",       0, 1, {A::Int},                               R::Random,  false, ID(RandomI, RandomD),                    X::None},
  {"randomize",    0, 0, {},                                     R::Void,    false, Run(RandomizeRun),                       X::None},
  {"length",       1, 1, {A::Sized},                             R::Integer, false, I(LengthI),                              X::Length},
  {"setlength",    2, 2, {A::VarSized, A::Int},                  R::Void,    false, Run(SetLengthRun),                       X::None},
  {"copy",         3, 3, {A::Str, A::Int, A::Int},               R::String,  true,  S(CopyS),                                X::None},
  {"pos",          2, 2, {A::Str, A::Str},                       R::Integer, true,  I(PosI),                                 X::None},
  {"delete",       3, 3, {A::VarStr, A::Int, A::Int},            R::Void,    false, Run(DeleteRun),                          X::None},
  {"insert",       3, 3, {A::Str, A::VarStr, A::Int},            R::Void,    false, Run(InsertRun),                          X::None},
  {"uppercase",    1, 1, {A::Str},                               R::String,  true,  S(UpperCaseS),                           X::None},
  {"lowercase",    1, 1, {A::Str},                               R::String,  true,  S(LowerCaseS),                           X::None},
  {"trim",         1, 1, {A::Str},                               R::String,  true,  S(TrimS),                                X::None},
  {"chr",          1, 1, {A::Int},                               R::Char,    true,  I(ChrI),                                 X::None},
  {"ord",          1, 1, {A::Ordinal},                           R::Ordinal, true,  I(OrdI),                                 X::None},
  {"succ",         1, 1, {A::Ordinal},                           R::Same,    true,  I(SuccPredI<1>),                         X::None},
  {"pred",         1, 1, {A::Ordinal},                           R::Same,    true,  I(SuccPredI<-1>),                        X::None},
  {"inc",          1, 2, {A::VarOrdinal, A::Int},                R::Void,    false, Run(IncDecRun<true>),                    X::None},
  {"dec",          1, 2, {A::VarOrdinal, A::Int},                R::Void,    false, Run(IncDecRun<false>),                   X::None},
  {"high",         1, 1, {},                                     R::Integer, false, I(HighI),                                X::High},
  {"low",          1, 1, {},                                     R::Integer, false, kNone,                                   X::Low},
  {"odd",          1, 1, {A::Int},                               R::Boolean, true,  I(OddI),                                 X::None},
  {"format",       2, 2, {A::Str},                               R::String,  true,  S(FormatS),                              X::Format},
  {"stringofchar", 2, 2, {A::Char, A::Int},                      R::String,  true,  S(StringOfCharS),                        X::None},
  {"min",          2, 2, {A::Number, A::Number},                 R::Number,  true,  ID(MinMaxI<false>, MinMaxD<false>),      X::None},
  {"max",          2, 2, {A::Number, A::Number},                 R::Number,  true,  ID(MinMaxI<true>, MinMaxD<true>),        X::None},
  // statements that look like calls
  {"break",        0, 0, {},                                     R::Void,    false, kNone,                                   X::Break},
  {"continue",     0, 0, {},                                     R::Void,    false, kNone,                                   X::Continue},
  {"exit",         0, 1, {},                                     R::Void,    false, kNone,                                   X::Exit},
};
// clang-format on

} // namespace

// The table has static storage, so the view and pointers to its rows, such as the def of a
// BuiltinExpr, stay valid for the whole run.
std::span<const Builtin> Builtins() {
  return kBuiltins;
}

// A pure routine with constant arguments is itself constant; one without arguments, such as pi,
// needs no further test. Routines that draw random numbers or change a variable must not be marked
// pure, or their calls would count as constants.
bool BuiltinExpr::IsConst() const {
  if (!def->pure) return false;
  for (auto& a : args)
    if (!a->IsConst()) return false;
  return true;
}

int64_t BuiltinExpr::Int(Ctx& c) {
  if (!def->fns.i) Throw(pos, "Invalid operation");
  return def->fns.i(*this, c);
}

double BuiltinExpr::Real(Ctx& c) {
  if (!def->fns.d) Throw(pos, "Invalid operation");
  return def->fns.d(*this, c);
}

std::string BuiltinExpr::Str(Ctx& c) {
  if (!def->fns.s) Throw(pos, "Invalid operation");
  // The result is charged here once for all string routines, so a row's function need only charge
  // for work that its result does not show, such as scanning its input.
  std::string r = def->fns.s(*this, c);
  ChargeBytes(c, r.size(), pos);
  return r;
}

// Sets just the field of out that belongs to the type and leaves the others alone. All kinds
// without a case of their own are answered as integers.
void BuiltinExpr::Get(Ctx& c, Value& out) {
  switch (type->kind) {
  case Kind::Real:
    out.d = Real(c);
    return;
  case Kind::String:
    out.s = Str(c);
    return;
  case Kind::Void:
    Run(c);
    return;
  default:
    out.i = Int(c);
    return;
  }
}

void BuiltinExpr::Run(Ctx& c) {
  if (def->fns.run) return def->fns.run(*this, c);
  Value v;
  // A function called as a statement is still evaluated, so StrToInt('x') raises its error, and
  // the value is dropped. The test for Void also keeps Run and Get from calling each other without
  // end.
  if (type->kind != Kind::Void) Get(c, v);
}

} // namespace script

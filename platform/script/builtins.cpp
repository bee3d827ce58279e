// Evaluation of the built-in routines.
#include "platform/script/builtins.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/script/ast.h"

namespace script {

const char* BuiltinName(int id) {
  static const char* const names[BCount] = {
      "inttostr",  "strtoint",  "strtointdef", "floattostr",   "strtofloat", "round",  "trunc",
      "int",       "frac",      "abs",         "sqr",          "sqrt",       "sin",    "cos",
      "tan",       "arctan",    "exp",         "ln",           "pi",         "random", "randomize",
      "length",    "setlength", "copy",        "pos",          "delete",     "insert", "uppercase",
      "lowercase", "trim",      "chr",         "ord",          "inc",        "dec",    "high",
      "low",       "odd",       "format",      "stringofchar", "min",        "max",    "break",
      "continue",  "exit"};
  return id >= 0 && id < BCount ? names[id] : "";
}

namespace {

double Checked(Pos pos, double v) {
  if (!std::isfinite(v)) Throw(pos, "Invalid floating point operation");
  return v;
}

int64_t RealToInt(Pos pos, double v, bool round) {
  // Beyond +-2^63 there is no Int64 to give.
  if (!(v > -9.2233720368547758e18 && v < 9.2233720368547758e18))
    Throw(pos, "Invalid floating point operation");
  return round ? rtl::Round(v) : static_cast<int64_t>(v);
}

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
  StrArg fmtArg(b.args[0].get(), c, true);
  const std::string& f = *fmtArg;
  std::string out;
  size_t next = 1;
  for (size_t k = 0; k < f.size(); ++k) {
    if (f[k] != '%') {
      out += f[k];
      continue;
    }
    size_t start = k++;
    if (k < f.size() && f[k] == '%') {
      out += '%';
      continue;
    }
    bool left = false;
    if (k < f.size() && f[k] == '-') left = true, ++k;
    int width = 0, prec = -1;
    while (k < f.size() && f[k] >= '0' && f[k] <= '9' && width < 1000)
      width = width * 10 + (f[k++] - '0');
    if (k < f.size() && f[k] == '.') {
      prec = 0;
      ++k;
      while (k < f.size() && f[k] >= '0' && f[k] <= '9' && prec < 1000)
        prec = prec * 10 + (f[k++] - '0');
    }
    std::string directive = f.substr(start, k + 1 - start);
    char conv = k < f.size() ? static_cast<char>(f[k] | 0x20) : '\0';
    if (next >= b.args.size())
      Throw(b.pos, "Format '" + directive + "' invalid or incompatible with argument");
    Expr* a = b.args[next++].get();
    Kind kind = a->type->kind;
    std::string piece;
    bool isInt = kind == Kind::Int;
    if (conv == 'd' && isInt) {
      int64_t v = a->Int(c);
      std::string digits = std::to_string(v < 0 ? -(v + 1) + uint64_t(1) : uint64_t(v));
      if (prec > 0 && static_cast<int>(digits.size()) < prec)
        digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
      piece = (v < 0 ? "-" : "") + digits;
    } else if (conv == 'x' && isInt) {
      int64_t v = a->Int(c);
      uint64_t u = a->type->ik == IntKind::I64 ? uint64_t(v) : uint64_t(uint32_t(v));
      char buf[20];
      auto r = std::to_chars(buf, buf + sizeof buf, u, 16);
      piece.assign(buf, r.ptr);
      for (char& ch : piece) ch = static_cast<char>(ch >= 'a' ? ch - 32 : ch);
      if (prec > 0 && static_cast<int>(piece.size()) < prec)
        piece.insert(0, static_cast<size_t>(prec) - piece.size(), '0');
    } else if (conv == 'f' && (kind == Kind::Real || isInt)) {
      double v = kind == Kind::Real ? a->Real(c) : static_cast<double>(a->Int(c));
      piece = Fixed(v, prec < 0 ? 2 : std::min(prec, 18));
    } else if (conv == 's' && (kind == Kind::String || kind == Kind::Char)) {
      piece = kind == Kind::Char ? std::string(1, static_cast<char>(a->Int(c))) : a->Str(c);
      if (prec >= 0 && static_cast<size_t>(prec) < piece.size())
        piece.resize(static_cast<size_t>(prec));
    } else {
      Throw(b.pos, "Format '" + directive + "' invalid or incompatible with argument");
    }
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
  size_t m = needle.size();
  if (m == 1) return text.find(needle[0]);
  if (m > text.size()) return std::string::npos;
  std::vector<uint32_t> fail(m, 0); // longest proper border of needle[0..k]
  for (size_t k = 1, b = 0; k < m; ++k) {
    while (b > 0 && needle[k] != needle[b]) b = fail[b - 1];
    if (needle[k] == needle[b]) ++b;
    fail[k] = uint32_t(b);
  }
  for (size_t k = 0, q = 0; k < text.size(); ++k) {
    while (q > 0 && text[k] != needle[q]) q = fail[q - 1];
    if (text[k] == needle[q] && ++q == m) return k + 1 - m;
  }
  return std::string::npos;
}

std::string Upper(std::string s, bool up) {
  for (char& ch : s) {
    if (up && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (!up && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  }
  return s;
}

} // namespace

bool BuiltinExpr::IsConst() const {
  switch (id) {
  case BRandom:
  case BRandomize:
  case BSetLength:
  case BDelete:
  case BInsert:
  case BInc:
  case BDec:
  case BLength:
  case BHigh:
  case BLow:
    return false;
  default:
    break;
  }
  for (auto& a : args)
    if (!a->IsConst()) return false;
  return true;
}

int64_t BuiltinExpr::Int(Ctx& c) {
  switch (id) {
  case BStrToInt:
  case BStrToIntDef: {
    StrArg s(args[0].get(), c);
    ChargeBytes(c, (*s).size(), pos);
    int32_t v = 0;
    if (rtl::TryStrToInt(*s, v)) return v;
    if (id == BStrToIntDef) return args[1]->Int(c);
    Throw(pos, "'" + *s + "' is not a valid integer value");
  }
  case BRound:
    return RealToInt(pos, args[0]->Real(c), true);
  case BTrunc:
    return RealToInt(pos, args[0]->Real(c), false);
  case BAbs: {
    int64_t v = args[0]->Int(c);
    return WrapInt(type->ik, v < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v);
  }
  case BSqr: {
    uint64_t v = static_cast<uint64_t>(args[0]->Int(c));
    return WrapInt(type->ik, static_cast<int64_t>(v * v));
  }
  case BRandom:
    return rtl::Random(
        static_cast<int32_t>(std::clamp<int64_t>(args[0]->Int(c), INT32_MIN, INT32_MAX)));
  case BLength: {
    Expr* a = args[0].get();
    if (a->type->kind == Kind::Char) return 1;
    if (a->IsVar()) {
      Value* v = a->Ref(c);
      return a->type->kind == Kind::String ? static_cast<int64_t>(v->s.size())
                                           : ArrayLength(a->type, *v);
    }
    Value v;
    a->Get(c, v);
    return a->type->kind == Kind::String ? static_cast<int64_t>(v.s.size())
                                         : ArrayLength(a->type, v);
  }
  case BHigh: { // dynamic arrays and strings; the rest is folded by the compiler
    Value v;
    args[0]->Get(c, v);
    return args[0]->type->kind == Kind::String ? static_cast<int64_t>(v.s.size())
                                               : ArrayLength(args[0]->type, v) - 1;
  }
  case BPos: {
    StrArg sub(args[0].get(), c, true), s(args[1].get(), c);
    if ((*sub).empty()) return 0;
    ChargeBytes(c, (*s).size() + (*sub).size(), pos);
    size_t k = FindLinear(*s, *sub);
    return k == std::string::npos ? 0 : static_cast<int64_t>(k) + 1;
  }
  case BChr:
    return static_cast<uint8_t>(args[0]->Int(c));
  case BOrd:
    return args[0]->Int(c);
  case BOdd:
    return args[0]->Int(c) & 1;
  case BMin:
  case BMax: {
    int64_t a = args[0]->Int(c), b = args[1]->Int(c);
    return id == BMin ? std::min(a, b) : std::max(a, b);
  }
  default:
    break;
  }
  Throw(pos, "Invalid operation");
}

double BuiltinExpr::Real(Ctx& c) {
  switch (id) {
  case BStrToFloat: {
    StrArg s(args[0].get(), c);
    ChargeBytes(c, (*s).size(), pos);
    double v = 0;
    if (rtl::TryStrToFloat(*s, v) && std::isfinite(v)) return v;
    Throw(pos, "'" + *s + "' is not a valid floating point value");
  }
  case BInt:
    return std::trunc(args[0]->Real(c));
  case BFrac: {
    double v = args[0]->Real(c);
    return v - std::trunc(v);
  }
  case BAbs:
    return std::fabs(args[0]->Real(c));
  case BSqr: {
    double v = args[0]->Real(c);
    return Checked(pos, v * v);
  }
  case BSqrt: {
    double v = args[0]->Real(c);
    if (v < 0) Throw(pos, "Invalid floating point operation");
    return std::sqrt(v);
  }
  case BSin:
    return Checked(pos, std::sin(args[0]->Real(c)));
  case BCos:
    return Checked(pos, std::cos(args[0]->Real(c)));
  case BTan:
    return Checked(pos, std::tan(args[0]->Real(c)));
  case BArcTan:
    return std::atan(args[0]->Real(c));
  case BExp:
    return Checked(pos, std::exp(args[0]->Real(c)));
  case BLn: {
    double v = args[0]->Real(c);
    if (v <= 0) Throw(pos, "Invalid floating point operation");
    return std::log(v);
  }
  case BPi:
    return 3.14159265358979323846;
  case BRandom:
    return rtl::RandomReal();
  case BMin:
  case BMax: {
    double a = args[0]->Real(c), b = args[1]->Real(c);
    return id == BMin ? std::min(a, b) : std::max(a, b);
  }
  default:
    break;
  }
  Throw(pos, "Invalid operation");
}

std::string BuiltinExpr::Str(Ctx& c) {
  std::string r = MakeStr(c);
  ChargeBytes(c, r.size(), pos);
  return r;
}

std::string BuiltinExpr::MakeStr(Ctx& c) {
  switch (id) {
  case BIntToStr:
    return std::to_string(args[0]->Int(c));
  case BFloatToStr:
    return rtl::FloatToStr(args[0]->Real(c));
  case BCopy: {
    int64_t index = args[1]->Int(c), count = args[2]->Int(c);
    StrArg s(args[0].get(), c);
    int64_t len = static_cast<int64_t>((*s).size());
    if (index < 1) index = 1;
    if (count <= 0 || index > len) return std::string();
    count = std::min(count, len - index + 1);
    return (*s).substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
  }
  case BUpperCase:
    return Upper(args[0]->Str(c), true);
  case BLowerCase:
    return Upper(args[0]->Str(c), false);
  case BTrim: {
    StrArg sa(args[0].get(), c);
    const std::string& s = *sa;
    ChargeBytes(c, s.size(), pos); // the scan, even when little is left
    size_t b = 0, e = s.size();
    while (b < e && static_cast<uint8_t>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<uint8_t>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
  }
  case BFormat:
    return FormatText(c, *this);
  case BStringOfChar: {
    char ch = static_cast<char>(args[0]->Int(c));
    int64_t n = args[1]->Int(c);
    if (n <= 0) return std::string();
    if (n > static_cast<int64_t>(kMaxStringLength)) Throw(pos, "String too long");
    return std::string(static_cast<size_t>(n), ch);
  }
  default:
    break;
  }
  Throw(pos, "Invalid operation");
}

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
  switch (id) {
  case BRandomize:
    rtl::Randomize();
    return;
  case BInc:
  case BDec: {
    int64_t n = args.size() > 1 ? args[1]->Int(c) : 1;
    PackedElem* pe = args[0]->Packed();
    Value copy;
    char* at = pe ? pe->At(c) : nullptr;
    if (at) LoadCell(pe->cell, at, copy);
    Value* v = at ? &copy : args[0]->Ref(c);
    uint64_t r = id == BInc ? uint64_t(v->i) + uint64_t(n) : uint64_t(v->i) - uint64_t(n);
    const Type* t = args[0]->type;
    if (t->kind == Kind::Int)
      v->i = WrapInt(t->ik, int64_t(r));
    else if (t->kind == Kind::Char)
      v->i = uint8_t(r);
    else if (t->kind == Kind::Bool)
      v->i = r & 1;
    else
      v->i = int64_t(r);
    if (at) StoreCell(pe->cell, at, copy);
    return;
  }
  case BSetLength: {
    int64_t n = std::max<int64_t>(0, args[1]->Int(c));
    Value* v = args[0]->Ref(c);
    const Type* t = args[0]->type;
    if (t->kind == Kind::String) {
      if (n > static_cast<int64_t>(kMaxStringLength)) Throw(pos, "String too long");
      ChargeBytes(c, static_cast<size_t>(n), pos);
      v->s.resize(static_cast<size_t>(n), '\0');
      return;
    }
    if (n > kMaxCells / std::max<int64_t>(1, t->elem->cells)) Throw(pos, "Array too long");
    int64_t len = ArrayLength(t, *v);
    Charge(c, n > len ? (n - len) * t->elem->cells : 0, pos);
    if (t->cell != Cell::None) {
      v->s.resize(static_cast<size_t>(n) << CellShift(t->cell), '\0');
      return;
    }
    size_t old = v->a.size();
    v->a.resize(static_cast<size_t>(n));
    if (NeedsInit(t->elem))
      for (size_t k = old; k < v->a.size(); ++k) InitValue(t->elem, v->a[k]);
    return;
  }
  case BDelete: {
    int64_t index = args[1]->Int(c), count = args[2]->Int(c);
    std::string& s = args[0]->Ref(c)->s;
    int64_t len = static_cast<int64_t>(s.size());
    ChargeBytes(c, s.size(), pos);
    if (index < 1 || index > len || count <= 0) return;
    count = std::min(count, len - index + 1);
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
    return;
  }
  case BInsert: {
    std::string sub = args[0]->Str(c);
    int64_t index = args[2]->Int(c);
    std::string& s = args[1]->Ref(c)->s;
    int64_t len = static_cast<int64_t>(s.size());
    if (s.size() + sub.size() > kMaxStringLength) Throw(pos, "String too long");
    ChargeBytes(c, s.size() + sub.size(), pos);
    index = std::clamp<int64_t>(index, 1, len + 1);
    s.insert(static_cast<size_t>(index - 1), sub);
    return;
  }
  default: {
    Value v;
    if (type->kind != Kind::Void) Get(c, v);
    return;
  }
  }
}

} // namespace script

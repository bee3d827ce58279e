// The evaluator's fast paths give the same results as the general ones: div and mod by a
// constant (computed without a division), 32-bit and 64-bit operands, each integer width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/script_harness.h"

namespace {

// Truncated quotient and remainder as Pascal defines them.
std::string Expected(int64_t a, int64_t d) {
  // INT64_MIN / -1 overflows in C++, so a divisor of -1 is handled by an unsigned negation, which
  // wraps. Other divisors use / and %, which truncate toward zero: -7 by 3 gives -2 and -1. d must
  // not be 0.
  int64_t q = d == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(a)) : a / d;
  int64_t r = d == -1 ? 0 : a % d;
  return std::to_string(q) + " " + std::to_string(r);
}

TEST(ScriptFastPath, DivAndModByConstantsMatchTheDivision) {
  const std::vector<int64_t> divisors = {
      1,  2,          3,          7,          10,    1000003,           -1,
      -3, 2147483647, 2147483646, 1073741824, 65536, -2147483647 - 1LL, 4294967296LL};
  // Neighbours of a multiple expose a quotient that is off by one: with 1000003, the dividends
  // 1000002, 1000003 and -1000004 give "0 1000002", "1 0" and "-1 -1".
  const std::vector<int64_t> edges = {0,
                                      1,
                                      -1,
                                      2,
                                      -2,
                                      6,
                                      -7,
                                      1000002,
                                      1000003,
                                      -1000004,
                                      2147483647,
                                      -2147483647 - 1LL,
                                      2147483646,
                                      -2147483647,
                                      3000000000LL,
                                      -5000000000LL,
                                      INT64_MAX,
                                      INT64_MIN + 1};
  for (int64_t d : divisors) {
    // A named constant is a literal operand, whatever its sign.
    std::string value = d == -2147483647 - 1LL ? "-2147483647 - 1" : std::to_string(d);
    std::string k = "K";
    // The edge values go through a, an Int64, and the generated ones through x, an Integer, so
    // each program covers both operand widths.
    std::string src = "const K = " + value + ";\nvar a: Int64; x, i: Integer;\nbegin\n";
    std::string want;
    // Joins entries with the same "|" the harness puts between Log lines, so calls must follow the
    // order in which the script logs.
    auto add = [&](int64_t a) {
      if (!want.empty()) want += "|";
      want += Expected(a, d);
    };
    for (int64_t a : edges) {
      src += "  a := " + std::to_string(a) + ";\n";
      src += "  Log(IntToStr(a div " + k + ") + ' ' + IntToStr(a mod " + k + "));\n";
      add(a);
    }
    // Pseudo-random 32-bit dividends of both signs.
    src += "  x := 12345;\n  for i := 1 to 500 do\n  begin\n"
           "    x := x * 1103515245 + 12345;\n"
           "    Log(IntToStr(x div " +
           k + ") + ' ' + IntToStr(x mod " + k +
           "));\n"
           "  end;\nend.";
    int32_t x = 12345;
    for (int i = 0; i < 500; ++i) {
      // Mirrors the script's recurrence. Unsigned arithmetic avoids signed overflow, and the cast
      // back gives what a wrapping Integer holds: the first step makes 3554416254, which becomes
      // -740551042.
      x = static_cast<int32_t>(static_cast<uint32_t>(x) * 1103515245u + 12345u);
      add(x);
    }
    auto o = script_test::Run(src);
    ASSERT_TRUE(o.ran) << d << ": " << o.error;
    EXPECT_EQ(o.log, want) << "divisor " << d;
  }
}

// Locals take the nodes specialised by width; the same statements on globals take the general
// ones. Both wrap every result to its type.
TEST(ScriptFastPath, IntegerWidthsWrapAsTheirTypes) {
  const std::string vars = R"(
var
  i: Integer; l, s: Int64; b: Byte; w: Word; c: Cardinal; h: ShortInt; ch: Char; e: TColor;
  t: String;
)";
  // An Integer sum wraps before it is widened, so l := i + 1 stores -2147483648. The Byte loop
  // ends on 255, the type's maximum, so the end test must come before the increment or b would
  // wrap to 0 and go on.
  const std::string body = R"(begin
  i := 2147483647; l := i + 1; b := i * 3; w := 65535; w := w + 2;
  Log(IntToStr(l) + ' ' + IntToStr(b) + ' ' + IntToStr(w));
  l := i * i; i := l + 1; c := 0; c := c - 1; h := i - 2147483520;
  Log(IntToStr(l) + ' ' + IntToStr(i) + ' ' + IntToStr(c) + ' ' + IntToStr(h));
  l := 4294967296 * 3; i := l div 5; s := l mod 1000003 + i;
  Log(IntToStr(l) + ' ' + IntToStr(i) + ' ' + IntToStr(s));
  s := 0;
  for l := 4294967290 to 4294967295 do s := s + l;
  for b := 250 to 255 do s := s + b;
  for i := 3 downto -2 do s := s * 2 + i;
  for h := -128 to -126 do s := s + h;
  for c := 4294967294 downto 4294967293 do s := s - c;
  Log(IntToStr(s) + ' ' + IntToStr(b) + ' ' + IntToStr(h));
  t := '';
  for ch := 'a' to 'e' do t := t + ch;
  for e := Blue downto Red do t := t + IntToStr(Ord(e));
  Log(t);
end)";
  const std::string type = "type TColor = (Red, Green, Blue);\n";
  // Some values by hand: i * 3 is $17FFFFFFD, whose low byte is 253; 12884901888 div 5 is
  // 2576980377, which wraps to -1717986919 in an Integer.
  const char* want = "-2147483648 253 1|1 2 4294967295 -126|12884901888 -1717986919 -1717123683|"
                     "1640677602444 255 -126|abcde210";
  // The body stops at a bare end, so that ";" can close a procedure here and "." the main program
  // below.
  auto locals = script_test::Run(type + "procedure P;" + vars + body + ";\nbegin\n  P;\nend.");
  auto globals = script_test::Run(type + vars + body + ".");
  EXPECT_EQ(locals.log, want) << locals.error;
  EXPECT_EQ(globals.log, want) << globals.error;
}

TEST(ScriptFastPath, ConstantZeroDivisorIsARuntimeError) {
  for (const char* op : {"div", "mod"}) {
    auto o = script_test::Run(std::string("var x: Integer;\nbegin\n  x := 5;\n  x := x ") + op +
                              " 0;\nend.");
    EXPECT_FALSE(o.ran) << op;
    EXPECT_EQ(o.error, "[Runtime error] (4:10): Division by zero") << op;
  }
}

TEST(ScriptFastPath, LocalAndConstantOperandsInRoutines) {
  // First call: i = 2 * 31 + 5 = 67, 67 mod 7 = 4, and r = 6 - 0.5 + 0.5. Second: i = -299, whose
  // remainder keeps the sign, -5; -9 < -20 fails, so no ' lt'.
  auto o = script_test::Run(R"(
function F(a, b: Integer; x, y: Double): String;
var
  i: Integer;
  r: Double;
begin
  i := a * 31 + b;
  r := x * y - x / 4 + 0.5;
  Result := IntToStr(i mod 7) + ' ' + IntToStr(a - b) + ' ' + FloatToStr(r);
  if (a < b) and (b >= 3) and (a <> 0) then Result := Result + ' lt';
end;
begin
  Log(F(2, 5, 2.0, 3.0));
  Log(F(-9, -20, -1.5, 0.25));
end.
)");
  ASSERT_TRUE(o.ran) << o.error;
  EXPECT_EQ(o.log, "4 -3 6 lt|-5 11 0.5");
}

} // namespace

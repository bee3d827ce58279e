// Compile errors stop at the first, with line:column; run-time errors end at the surface.
#include <gtest/gtest.h>

#include "tests/platform/script_harness.h"

namespace {

// One script and the exact text it must end with. Both error suites below use it, and the prefix,
// [Error] or [Runtime error], tells the stage that failed.
struct Case {
  const char* source;
  const char* error;
};

// GoogleTest registers the instantiated cases as Sources/ScriptCompileError, so the plain TEST of
// the same name further down can use another fixture class without a clash.
class ScriptCompileError : public testing::TestWithParam<Case> {};

// The whole message is compared, so a change of wording, line or column fails a case. Lines and
// columns count from 1.
TEST_P(ScriptCompileError, ReportsFirstError) {
  script_test::Outcome o = script_test::Run(GetParam().source);
  EXPECT_FALSE(o.compiled);
  EXPECT_EQ(o.error, GetParam().error);
}

// The column shows which token is blamed. In "if i > 1 and i < 2" the "and" binds first, which
// leaves (i > (1 and i)) < 2, a Boolean compared with a number, so the second comparison at column
// 18 is the mismatch. A missing ';' is reported at the token found instead, here on the next line.
// Constant expressions are computed while compiling, so 1 div 0 and Succ(B) in a const fail here,
// while the same operations on variables fail in the run-time table.
INSTANTIATE_TEST_SUITE_P(
    Sources, ScriptCompileError,
    testing::Values(
        Case{"begin\n  foo := 1;\nend.", "[Error] (2:3): Unknown identifier 'foo'"},
        Case{"var a: Integer;\n    a: String;\nbegin end.",
             "[Error] (2:5): Duplicate identifier 'a'"},
        Case{"var s: String;\nbegin\n  s := 1;\nend.", "[Error] (3:8): Type mismatch"},
        Case{"var i: Integer;\nbegin\n  i := 1.5;\nend.", "[Error] (3:8): Type mismatch"},
        Case{"var i: Integer;\nbegin\n  if i > 1 and i < 2 then ;\nend.",
             "[Error] (3:18): Type mismatch"},
        Case{"var b: Boolean;\nbegin\n  if 1 then ;\nend.", "[Error] (3:6): Type mismatch"},
        Case{"begin\n  Log('a', 'b');\nend.", "[Error] (2:3): Invalid number of parameters"},
        Case{"begin\n  Log;\nend.", "[Error] (2:3): Invalid number of parameters"},
        Case{"procedure P(var x: Integer); begin end;\nbegin\n  P(3);\nend.",
             "[Error] (3:5): Variable expected"},
        Case{"procedure P(var x: Integer); begin end;\nvar b: Byte;\nbegin\n  P(b);\nend.",
             "[Error] (4:5): Type mismatch"},
        Case{"procedure P(const x: Integer); begin x := 1; end;\nbegin end.",
             "[Error] (1:38): Variable expected"},
        Case{"begin\n  Log('x');\nend", "[Error] (3:4): '.' expected"},
        Case{"begin\n  Log('x');\n", "[Error] (3:1): Unexpected end of file"},
        Case{"var i: Integer;\n", "[Error] (2:1): 'BEGIN' expected"},
        Case{"uses Classes;\nbegin end.", "[Error] (1:1): 'uses' is not allowed in a script"},
        Case{"begin\n  Log('x')\n  Log('y');\nend.", "[Error] (3:3): ';' expected"},
        Case{"begin\n  Log('abc);\nend.", "[Error] (2:7): Unterminated string"},
        Case{"begin\n{ open comment\nend.", "[Error] (2:1): Unterminated comment"},
        Case{"begin\n  break;\nend.", "[Error] (2:3): 'BREAK' outside a loop"},
        Case{"procedure P; forward;\nbegin end.",
             "[Error] (1:11): Unsatisfied forward declaration 'P'"},
        Case{"var a: array[1..2] of Integer;\nbegin\n  a.x := 1;\nend.",
             "[Error] (3:4): ':=' expected"},
        Case{"var a: array[0..100000000] of Integer;\nbegin end.",
             "[Error] (1:14): Array too large"},
        Case{"var i: Integer;\nbegin\n  i := 'a' div 2;\nend.", "[Error] (3:12): Type mismatch"},
        Case{"const C = 1 div 0;\nbegin end.", "[Error] (1:11): Division by zero"},
        Case{"var i: Integer;\nbegin\n  case i of 1: ; 1: ; end;\nend.",
             "[Error] (3:18): Duplicate case label"},
        Case{"begin\n  Log(#300);\nend.", "[Error] (2:7): Invalid character code"},
        Case{"begin\n  Log(99999999999999999999);\nend.",
             "[Error] (2:7): Integer constant too large"},
        Case{"var x: TNope;\nbegin end.", "[Error] (1:8): Unknown type 'TNope'"},
        Case{"var d: Double;\nbegin\n  d := Succ(d);\nend.", "[Error] (3:13): Type mismatch"},
        Case{"var s: String;\nbegin\n  s := Pred('ab');\nend.", "[Error] (3:13): Type mismatch"},
        Case{"var i: Integer;\nbegin\n  i := Succ(1, 2);\nend.",
             "[Error] (3:8): Invalid number of parameters"},
        Case{"type T = (A, B);\nconst C = Succ(B);\nbegin end.",
             "[Error] (2:11): Range check error"}));

TEST(ScriptCompileError, DeepNestingIsAnErrorNotACrash) {
  std::string deep = "var i: Integer;\nbegin\n  i := " + std::string(5000, '(') + "1" +
                     std::string(5000, ')') + ";\nend.";
  EXPECT_EQ(script_test::Run(deep).error, "[Error] (3:207): Nesting too deep");
  std::string chain = "var i: Integer;\nbegin\n  i := 1";
  for (int k = 0; k < 100000; ++k) chain += "+1";
  chain += ";\nend.";
  // A chain without brackets never meets the nesting limit and needs one of its own. The first '+'
  // is at column 9 and the others follow every two columns, so column 807 is the 400th.
  EXPECT_EQ(script_test::Run(chain).error, "[Error] (3:807): Expression too complex");
}

class ScriptRuntimeError : public testing::TestWithParam<Case> {};

// The script must compile and then fail, so an error that moves to compile time fails the case
// even if its text is otherwise the same.
TEST_P(ScriptRuntimeError, StopsWithTheError) {
  script_test::Outcome o = script_test::Run(GetParam().source);
  EXPECT_TRUE(o.compiled) << o.error;
  EXPECT_FALSE(o.ran);
  EXPECT_EQ(o.error, GetParam().error);
}

// Operators are blamed at their own token, calls at the routine's name and array elements at the
// bracket; a store to a string character is blamed at the index, one column further (3:5). The
// repeat loop has an empty except clause and must still end with the step limit. The string case
// doubles s on each pass and would reach 2^40 characters, so the length limit has to stop it.
INSTANTIATE_TEST_SUITE_P(
    Sources, ScriptRuntimeError,
    testing::Values(
        Case{"var z: Integer;\nbegin\n  z := 1 div z;\nend.",
             "[Runtime error] (3:10): Division by zero"},
        Case{"var z: Integer;\nbegin\n  z := 1 mod z;\nend.",
             "[Runtime error] (3:10): Division by zero"},
        Case{"var z: Double;\nbegin\n  z := 1 / z;\nend.",
             "[Runtime error] (3:10): Division by zero"},
        Case{"var a: array[1..3] of Integer; i: Integer;\nbegin\n  i := a[4];\nend.",
             "[Runtime error] (3:9): Index out of range"},
        Case{"var a: array of Integer;\nbegin\n  a[0] := 1;\nend.",
             "[Runtime error] (3:4): Index out of range"},
        Case{"var s: String; c: Char;\nbegin\n  s := 'ab';\n  c := s[3];\nend.",
             "[Runtime error] (4:9): Index out of range"},
        Case{"var s: String;\nbegin\n  s[1] := 'x';\nend.",
             "[Runtime error] (3:5): Index out of range"},
        Case{"var i: Integer;\nbegin\n  i := StrToInt('12x');\nend.",
             "[Runtime error] (3:8): '12x' is not a valid integer value"},
        Case{"var d: Double;\nbegin\n  d := StrToFloat('1,5');\nend.",
             "[Runtime error] (3:8): '1,5' is not a valid floating point value"},
        Case{"var d: Double;\nbegin\n  d := Sqrt(-1);\nend.",
             "[Runtime error] (3:8): Invalid floating point operation"},
        Case{"var i: Int64;\nbegin\n  i := Round(1e300);\nend.",
             "[Runtime error] (3:8): Invalid floating point operation"},
        Case{"procedure R; begin R; end;\nbegin\n  R;\nend.",
             "[Runtime error] (1:20): Call depth limit exceeded"},
        Case{"begin\n  while True do ;\nend.", "[Runtime error] (2:3): Step limit exceeded"},
        Case{"var i: Integer;\nbegin\n  repeat try i := 1; except end; until False;\nend.",
             "[Runtime error] (3:3): Step limit exceeded"},
        Case{"var s: String; i: Integer;\nbegin\n  s := 'x';\n  for i := 1 to 40 do s := s + "
             "s;\nend.",
             "[Runtime error] (4:30): String too long"},
        Case{"var a: array of Integer;\nbegin\n  SetLength(a, 100000000);\nend.",
             "[Runtime error] (3:3): Array too long"},
        Case{"begin\n  Log(Format('%d', ['x']));\nend.",
             "[Runtime error] (2:7): Format '%d' invalid or incompatible with argument"},
        Case{"type T = (A, B);\nvar v: T;\nbegin\n  v := B;\n  v := Succ(v);\nend.",
             "[Runtime error] (5:8): Range check error"},
        Case{"var c: Char;\nbegin\n  c := Pred(c);\nend.",
             "[Runtime error] (3:8): Range check error"},
        Case{"var b: Boolean;\nbegin\n  b := True;\n  b := Succ(b);\nend.",
             "[Runtime error] (4:8): Range check error"}));

// The array was never sized, so a[5] is out of range. Once caught, the error leaves no trace: the
// script counts as having run.
TEST(ScriptRuntimeError, TryExceptCatchesAnErrorAndGoesOn) {
  script_test::Outcome o = script_test::Run("var a: array of Integer;\nbegin\n  try a[5] := 1; "
                                            "except Log('caught'); end;\n  Log('after');\nend.");
  EXPECT_TRUE(o.ran);
  EXPECT_EQ(o.log, "caught|after");
}

} // namespace

namespace {

// Big copies count towards the step limit: a loop of them ends quickly, not after hours.
TEST(ScriptLimits, CopyingBigValuesIsCharged) {
  // At one step per copy, a million copies of the first string would move 10^12 characters before
  // a limit of a million steps struck. The sources cover string and array assignment, a built-in's
  // result and, in P, a big local that is only set up on entry and never copied.
  const char* sources[] = {
      "var s, t: String;\nbegin\n  s := StringOfChar('x', 1000000);\n  while True do t := s;\nend.",
      "var a, b: array of Integer;\nbegin\n  SetLength(a, 100000);\n  while True do b := a;\nend.",
      "var s: String;\nbegin\n  while True do s := StringOfChar('y', 1000000);\nend.",
      "procedure P;\nvar big: array[0..100000] of Integer;\nbegin end;\nbegin\n  while True do "
      "P;\nend.",
  };
  for (const char* src : sources) {
    script_test::Outcome o = script_test::Run(src, 1000000);
    EXPECT_FALSE(o.ran) << src;
    // Only the text is searched for, as the place where the limit strikes differs from source to
    // source.
    EXPECT_NE(o.error.find("Step limit exceeded"), std::string::npos) << o.error;
  }
}

// Deep expressions in every level of a deep recursion stay within the C++ stack.
TEST(ScriptLimits, StackDepthIsBoundedInBytes) {
  std::string expr = "n";
  // The first pass gives (n + F(0) * 0), the next wraps that again. Each added term is zero, so
  // the value stays n and only the depth grows. 150 levels stay below the 200 brackets at which
  // the compiler refuses.
  for (int k = 0; k < 150; ++k) expr = "(" + expr + " + F(0) * 0)";
  // F(250) calls itself down to F(0), and each level above 0 evaluates the nested expression while
  // its callers are still active, so both depths add up on the stack.
  std::string src = "function F(n: Integer): Integer;\nbegin\n  if n <= 0 then Result := 0\n"
                    "  else Result := F(n - 1) + " +
                    expr + ";\nend;\nbegin\n  F(250);\nend.";
  script_test::Outcome o = script_test::Run(src);
  EXPECT_TRUE(o.compiled) << o.error;
  // Either it fits or it stops with the depth error; it never crashes.
  if (!o.ran) {
    // Stack frame sizes differ between builds, so either outcome is accepted, but a failure must
    // be the depth error and no other.
    EXPECT_NE(o.error.find("Call depth limit exceeded"), std::string::npos) << o.error;
  }
}

} // namespace

// Call frames live on a stack of values the script keeps: errors that pass through calls leave
// the caller's frame, the depth and the stack as they were, and a frame used again starts clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/script_harness.h"

namespace {

using script::Script;
using script::Value;

// Declarations of locals v1..vn of a type, and a sum of them.
std::string Locals(int n, const char* type) {
  std::string s = "var ";
  for (int k = 1; k <= n; ++k) s += (k > 1 ? ", v" : "v") + std::to_string(k);
  return s + ": " + type + ";\n";
}

TEST(ScriptFrames, ErrorsThroughCallsLeaveTheCallerIntact) {
  struct Case {
    const char* name;
    std::string src, log;
  } cases[] = {
      {"error deep in scalar calls, caught by the caller",
       "function D(n, by: Integer): Integer;\nbegin\n  if n = 0 then Result := 10 div by\n"
       "  else Result := D(n - 1, by) + 1;\nend;\n"
       "procedure P;\nvar a, b: Integer; s: String;\nbegin\n  a := 7; b := 9; s := 'keep';\n"
       "  try b := D(20, 0); except Log('caught ' + IntToStr(a) + ' ' + IntToStr(b) + ' ' + s); "
       "end;\n"
       "  Log(IntToStr(D(3, 10) * 0 + a + b) + ' ' + s);\nend;\nbegin\n  P;\n  P;\nend.",
       "caught 7 9 keep|16 keep|caught 7 9 keep|16 keep"},
      {"the depth limit, caught, then the same depth again",
       "function D(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := "
       "D(n - 1) + 1;\nend;\n"
       "var i, r: Integer;\nbegin\n  for i := 1 to 3 do\n  begin\n"
       "    try r := D(100000); except Log('deep'); end;\n    Log(IntToStr(D(250)));\n  end;\n"
       "end.",
       "deep|250|deep|250|deep|250"},
      {"finally sees its routine's locals",
       "procedure Fail(n: Integer);\nbegin\n  if n > 0 then Fail(n - 1) else Fail(1 div n);\nend;\n"
       "procedure P;\nvar k: Integer; s: String;\nbegin\n  k := 5; s := 'mine';\n"
       "  try Fail(10); finally Log(IntToStr(k) + s); end;\nend;\n"
       "begin\n  try P; except Log('out'); end;\n  try P; except Log('out'); end;\nend.",
       "5mine|out|5mine|out"},
      {"an error in an argument of a call",
       "function Add(a, b: Integer): Integer;\nbegin\n  Result := a + b;\nend;\n"
       "var x, z: Integer;\nbegin\n  x := 3;\n  try x := Add(x, Add(1, 1 div z)); except end;\n"
       "  Log(IntToStr(Add(x, 1)));\nend.",
       "4"},
  };
  for (const Case& c : cases) {
    script_test::Outcome o = script_test::Run(c.src);
    EXPECT_TRUE(o.ran) << c.name << ": " << o.error;
    EXPECT_EQ(o.log, c.log) << c.name;
  }
}

// A routine's locals start zeroed or empty, whatever a call before left in the same slots, on a
// normal return or through an error.
TEST(ScriptFrames, AFrameUsedAgainHoldsNoStaleValues) {
  const char* routines =
      "procedure Ints(fail: Boolean);\nvar i: Integer; d: Double; b: Boolean;\nbegin\n"
      "  Log(IntToStr(i) + FloatToStr(d) + IntToStr(Ord(b)));\n  i := 5; d := 2.5; b := True;\n"
      "  if fail then i := i div 0;\nend;\n"
      "procedure Owning(fail: Boolean);\n"
      "var s: String; a: array of Integer; r: record x: Integer; t: String; end;\n"
      "  st: array[1..2] of String; i: Integer;\nbegin\n"
      "  Log('[' + s + IntToStr(Length(a)) + IntToStr(r.x) + r.t + st[1] + st[2] + IntToStr(i) + "
      "']');\n"
      "  s := 'old'; SetLength(a, 3); r.x := 4; r.t := 'rt'; st[1] := 'a'; st[2] := 'b'; i := 9;\n"
      "  if fail then i := i div 0;\nend;\n";
  std::string src = std::string(routines) +
                    "begin\n  Ints(False); Ints(False);\n  try Ints(True); except end;\n"
                    "  Ints(False);\n  Owning(False); Owning(False);\n"
                    "  try Owning(True); except end;\n  Owning(False);\n"
                    "  try Owning(True); except end;\n  Ints(False);\n"
                    "  try Ints(True); except end;\n  Owning(False);\nend.";
  script_test::Outcome o = script_test::Run(src);
  EXPECT_TRUE(o.ran) << o.error;
  const std::string ints = "000", owning = "[000]";
  EXPECT_EQ(o.log, ints + "|" + ints + "|" + ints + "|" + ints + "|" + owning + "|" + owning + "|" +
                       owning + "|" + owning + "|" + owning + "|" + ints + "|" + ints + "|" +
                       owning);
}

// Frames of many slots in a deep recursion take more than one piece of the frame stack; every
// level keeps its own values, errors from the bottom unwind them all, and what they hold counts.
TEST(ScriptFrames, DeepFramesOfManySlots) {
  for (const char* type : {"Integer", "String"}) {
    bool str = std::string(type) == "String";
    std::string set = str ? "IntToStr(n)" : "n";
    std::string get = str ? "StrToInt(v1) + StrToInt(v80)" : "v1 + v80";
    std::string src = "function F(n: Integer): Integer;\n" + Locals(80, type) +
                      "begin\n  v1 := " + set + "; v80 := " + set +
                      ";\n  if n = 0 then Result := 10 div n else if n < 0 then Result := 0\n"
                      "  else Result := F(n - 2) + " +
                      get +
                      ";\nend;\n"
                      "var i: Integer;\nbegin\n  for i := 1 to 2 do\n  begin\n"
                      "    Log(IntToStr(F(199)));\n    try F(200); except Log('caught'); end;\n"
                      "  end;\nend.";
    script_test::Outcome o = script_test::Run(src);
    EXPECT_TRUE(o.ran) << type << ": " << o.error;
    // 2 * (1 + 3 + ... + 199)
    EXPECT_EQ(o.log, "20000|caught|20000|caught") << type;
  }
  // A megabyte in every level of a recursion: over the budget long before the depth limit.
  std::string src = "procedure R(n: Integer);\n" + Locals(40, "String") +
                    "begin\n  v40 := StringOfChar('x', 1000000);\n  if n > 0 then R(n - 1);\n"
                    "end;\nprocedure Run;\nbegin\n  R(200);\nend;\nbegin end.";
  Script s;
  s.Lines = script_test::Split(src);
  s.MemoryLimit = 64 << 20;
  ASSERT_TRUE(s.Compile()) << s.Messages()[0];
  std::vector<Value> args;
  EXPECT_FALSE(s.Call(s.GetProc("Run"), args));
  EXPECT_NE(s.LastError().find("Out of memory"), std::string::npos) << s.LastError();
  // Nothing of it is left: the same script runs a shallow recursion within the budget.
  s.Lines[s.Lines.size() - 3] = "  R(20);";
  ASSERT_TRUE(s.Compile()) << s.Messages()[0];
  EXPECT_TRUE(s.Call(s.GetProc("Run"), args)) << s.LastError();
}

// The host calls a routine again after a failed call: its frame starts clean, var arguments
// are written back.
TEST(ScriptFrames, HostCallsAfterAFailedCall) {
  Script s;
  s.Lines = script_test::Split(
      "function Step(var total: Integer; n: Integer): Integer;\nvar k: Integer;\nbegin\n"
      "  Result := k;\n  k := n;\n  total := total + 100 div n;\nend;\nbegin end.");
  ASSERT_TRUE(s.Compile());
  script::Proc p = s.GetProc("Step");
  std::vector<Value> args(2);
  for (int n : {5, 0, 4, 0, 10}) {
    args[1].i = n;
    Value result;
    result.i = -1;
    bool ok = s.Call(p, args, &result);
    EXPECT_EQ(ok, n != 0) << n;
    if (ok) {
      EXPECT_EQ(result.i, 0) << n;
    }
  }
  EXPECT_EQ(args[0].i, 20 + 25 + 10);
}

} // namespace

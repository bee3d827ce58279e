// Hostile scripts: searches that cost their square and memory grown frame by frame end soundly.
#include <gtest/gtest.h>

#include "tests/platform/script_harness.h"

namespace {

using script::HostCall;
using script::Script;
using script::Value;

TEST(ScriptLimits, PosFindsTheFirstOccurrence) {
  struct Case {
    const char *sub, *s;
    int want;
  } cases[] = {{"aab", "aaab", 2},    {"abab", "abacababab", 5},
               {"x", "abc", 0},       {"abc", "ab", 0},
               {"", "abc", 0},        {"c", "abc", 3},
               {"aaaa", "aaaaaa", 1}, {"abcabd", "abcabcabd", 4}};
  for (const Case& c : cases) {
    script_test::Outcome o = script_test::Run(std::string("begin Log(IntToStr(Pos('") + c.sub +
                                              "', '" + c.s + "'))); end.");
    EXPECT_EQ(o.log, std::to_string(c.want)) << c.sub << " in " << c.s;
  }
}

// A long needle that nearly matches everywhere: a naive search costs length times length
// (seconds here, minutes for the longest strings).
TEST(ScriptLimits, PosOfALongNearMatchIsLinear) {
  script_test::Outcome o =
      script_test::Run("var s, t: String;\nbegin\n  s := StringOfChar('a', 1000000);\n"
                       "  t := StringOfChar('a', 20000) + 'b';\n  Log(IntToStr(Pos(t, s)));\n"
                       "  Log(IntToStr(Pos(t, s + 'b')));\nend.");
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.log, "0|980001");
}

struct Frames {
  Script s;
  std::string log;
  explicit Frames(const std::string& source, int64_t limit) {
    s.Lines = script_test::Split(source);
    s.MemoryLimit = limit;
    s.OnCompile = [this](Script& sc) { script_test::AddLog(sc, log); };
    EXPECT_TRUE(s.Compile()) << (s.Messages().empty() ? "" : s.Messages()[0]);
    EXPECT_TRUE(s.Execute()) << s.LastError();
  }
  // Calls RUN up to n times; the number of calls that succeeded.
  int Run(int n) {
    script::Proc p = s.GetProc("RUN");
    for (int k = 0; k < n; ++k) {
      std::vector<Value> args;
      if (!s.Call(p, args)) return k;
    }
    return n;
  }
};

// A global array grown by megabytes a frame: stopped once it holds the budget, and
// try..except does not keep it alive.
TEST(ScriptLimits, GrowingGlobalsStopAtTheBudget) {
  const char* sources[] = {
      "var a: array of array of Integer; n: Integer;\nprocedure Run;\nbegin\n"
      "  try\n    n := n + 1; SetLength(a, n); SetLength(a[n - 1], 1000000);\n"
      "  except Log('caught'); end;\nend;\nbegin end.",
      "type R = record x: Double; s: String; end;\nvar a: array of array of R; n: Integer;\n"
      "procedure Run;\nbegin\n  n := n + 1; SetLength(a, n); SetLength(a[n - 1], 100000);\n"
      "end;\nbegin end.",
      "var a: array of String; n: Integer;\nprocedure Run;\nbegin\n"
      "  n := n + 1; SetLength(a, n); a[n - 1] := StringOfChar('x', 16000000);\nend;\nbegin end.",
      // Few steps a call: counted at the start of a call once the budget may be spent.
      "var a: array of String; n: Integer;\nprocedure Run;\nbegin\n"
      "  n := n + 1; SetLength(a, n); a[n - 1] := StringOfChar('x', 1500000);\nend;\nbegin end.",
  };
  for (const char* src : sources) {
    Frames f(src, 64 << 20);
    int ran = f.Run(1000);
    EXPECT_GT(ran, 2) << src;
    EXPECT_LT(ran, 60) << src;
    EXPECT_NE(f.s.LastError().find("Out of memory"), std::string::npos) << f.s.LastError();
    EXPECT_EQ(f.log, "");
  }
}

// Locals grown inside one long call count too.
TEST(ScriptLimits, GrowingLocalsStopAtTheBudget) {
  Frames f("procedure Run;\nvar a: array of array of Double; i: Integer;\nbegin\n"
           "  SetLength(a, 1000);\n  for i := 0 to 999 do SetLength(a[i], 100000);\nend;\n"
           "begin end.",
           64 << 20);
  EXPECT_EQ(f.Run(1), 0);
  EXPECT_EQ(f.s.LastError(), "[Runtime error] (5:24): Out of memory");
}

// Much garbage but little held: a script under its budget runs on.
TEST(ScriptLimits, ChurnUnderTheBudgetRuns) {
  Frames f("var keep: String;\nprocedure Run;\nvar s: String; i: Integer;\nbegin\n"
           "  for i := 1 to 2000 do s := StringOfChar('y', 100000) + IntToStr(i);\n"
           "  keep := s;\nend;\nbegin end.",
           16 << 20);
  EXPECT_EQ(f.Run(20), 20) << f.s.LastError();
}

} // namespace

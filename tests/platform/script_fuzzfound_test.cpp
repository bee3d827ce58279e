// Inputs found by fuzzing the script front end: each ends with an error or a sound result,
// never with a dangling reference, an overflow or an allocation the size of the address space.
#include <gtest/gtest.h>

#include "tests/platform/script_harness.h"

namespace {

struct Found {
  const char* name;
  const char* source;
  const char* log;   // when it runs
  const char* error; // else the compile or run-time error
};

// A call inside a later argument resizes the array the string of an earlier one lives in.
const Found kFound[] = {
    {"PosOfAnElementWhileTheArrayGrows", R"(var d: array of String;
function F: String;
begin
  SetLength(d, 0); SetLength(d, 5000); Result := 'x';
end;
begin
  SetLength(d, 1); d[0] := 'abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz-x';
  Log(IntToStr(Pos(d[0], F)));
end.)",
     "0", ""},
    {"FormatOfAnElementWhileTheArrayGrows", R"(var d: array of String;
function F: Integer;
begin
  SetLength(d, 0); SetLength(d, 5000); Result := 1;
end;
begin
  SetLength(d, 1); d[0] := 'abcdefghijklmnopqrstuvwxyz %d abcdefghijklmnopqrstuvwxyz %d';
  Log(Format(d[0], [F, F]));
end.)",
     "abcdefghijklmnopqrstuvwxyz 1 abcdefghijklmnopqrstuvwxyz 1", ""},
    {"SetLengthBeyondInt64Cells", R"(type R = record a, b: Integer; end;
var d: array of R; n: Int64;
begin
  n := $4000000000000000;
  SetLength(d, n);
end.)",
     "", "[Runtime error] (5:3): Array too long"},
    {"SetLengthOfEmptyRecords", R"(type E = record end;
var d: array of E;
begin
  SetLength(d, 1000000000000);
end.)",
     "", "[Runtime error] (4:3): Array too long"},
    {"StaticArrayOfArraysOfEmptyRecords", R"(type E = record end;
var a: array[1..1000000] of array[1..1000000] of E;
begin
end.)",
     "", "[Error] (2:14): Array too large"},
    {"ConstantCopiesFillMemory", R"(const c = StringOfChar('x', 16000000);
  d0 = c; d1 = c; d2 = c; d3 = c; d4 = c; d5 = c;
begin
end.)",
     "", "[Error] (2:16): Constants too large"},
    {"ManyBigGlobals", R"(type A = array[0..1000000] of Integer;
var a0, a1, a2, a3, a4: A;
begin
end.)",
     "", "[Error] (2:21): Global variables too large"},
    {"IndexFarBelowTheLowBound",
     R"(var a: array[9223372036854775806..9223372036854775807] of Integer; i: Int64;
begin
  i := -9223372036854775807;
  a[i] := 1;
end.)",
     "", "[Runtime error] (4:4): Index out of range"},
    {"IndexFarAboveTheLowBound",
     R"(var a: array[-9223372036854775807..-9223372036854775806] of Integer; i: Int64;
begin
  i := 9223372036854775807;
  Log(IntToStr(a[i]));
end.)",
     "", "[Runtime error] (4:17): Index out of range"},
};

class ScriptFuzzFound : public testing::TestWithParam<Found> {};

TEST_P(ScriptFuzzFound, EndsSoundly) {
  const Found& f = GetParam();
  script_test::Outcome o = script_test::Run(f.source);
  EXPECT_EQ(o.error, f.error);
  EXPECT_EQ(o.log, f.log);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ScriptFuzzFound, testing::ValuesIn(kFound),
                         [](const testing::TestParamInfo<Found>& i) { return i.param.name; });

// Each dimension of an array type is a level of nesting.
TEST(ScriptFuzzFound, ManyArrayDimensionsAreAnError) {
  std::string dims = "0..0";
  for (int k = 0; k < 20000; ++k) dims += ", 0..0";
  script_test::Outcome o = script_test::Run("var a: array[" + dims + "] of Integer;\nbegin\nend.");
  EXPECT_FALSE(o.compiled);
  EXPECT_NE(o.error.find("): Nesting too deep"), std::string::npos) << o.error;
}

// Labels in any order, ranges, lists, an empty range and else: found by a binary search.
TEST(ScriptFuzzFound, CaseFindsItsLabelAmongMany) {
  std::string src = "var i: Integer; s: String;\nbegin\n  for i := -3 to 12 do\n    case i of\n"
                    "      9, 1: s := s + 'a';\n      5..3: s := s + 'never';\n"
                    "      4..6: s := s + 'b';\n      -2: s := s + 'c';\n";
  for (int k = 0; k < 20000; ++k)
    src += "      " + std::to_string(100 + 2 * k) + ": s := s + 'd';\n";
  src += "    else s := s + '.';\n    end;\n  Log(s);\nend.";
  script_test::Outcome o = script_test::Run(src);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.log, ".c..a..bbb..a...");
}

// Long lists of names are checked for duplicates without costing their square.
TEST(ScriptFuzzFound, LongNameListsCompile) {
  std::string names;
  for (int k = 0; k < 100000; ++k) names += (k ? ", a" : "a") + std::to_string(k);
  script_test::Outcome o =
      script_test::Run("type R = record " + names + ": Byte; end;\nprocedure P(" + names +
                       ": Byte);\nbegin end;\nvar v: R;\nbegin\n  "
                       "v.a99999 := 7;\n  Log(IntToStr(v.a99999));\nend.");
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.log, "7");
  o = script_test::Run("procedure P(a, b: Integer; var A: Byte);\nbegin end;\nbegin end.");
  EXPECT_EQ(o.error, "[Error] (1:32): Duplicate identifier 'A'");
  o = script_test::Run("type R = record x, y: Integer; X: Byte; end;\nbegin end.");
  EXPECT_EQ(o.error, "[Error] (1:32): Duplicate identifier 'X'");
  o = script_test::Run("var i: Integer;\nbegin\n  case i of 7: ; 1..5: ; 3: ; end;\nend.");
  EXPECT_EQ(o.error, "[Error] (3:26): Duplicate case label");
}

// Scanning a long string costs steps even when the result is short.
TEST(ScriptFuzzFound, ScansOfLongStringsAreCharged) {
  const char* sources[] = {
      "var s, t: String;\nbegin\n  s := StringOfChar(' ', 1000000);\n  while True do t := "
      "Trim(s);\nend.",
      "var s: String; i: Integer;\nbegin\n  s := StringOfChar('1', 1000000);\n  while True do "
      "i := StrToIntDef(s, 0);\nend.",
      "var s: String; d: Double;\nbegin\n  s := StringOfChar('1', 1000000);\n  while True do "
      "try d := StrToFloat(s + 'x'); except end;\nend.",
  };
  for (const char* src : sources) {
    script_test::Outcome o = script_test::Run(src, 1000000);
    EXPECT_FALSE(o.ran) << src;
    EXPECT_NE(o.error.find("Step limit exceeded"), std::string::npos) << o.error;
  }
}

// A Format that grows past the longest string and fails has done the work all the same.
TEST(ScriptFuzzFound, FormatThatFailsIsCharged) {
  std::string fmt, args;
  for (int k = 0; k < 1700; ++k) {
    fmt += "%9999d";
    args += k ? ", 1" : "1";
  }
  std::string src = "var s: String;\nbegin\n  while True do\n    try s := Format('" + fmt + "', [" +
                    args + "]); except end;\nend.";
  script_test::Outcome o = script_test::Run(src, 1000000);
  EXPECT_FALSE(o.ran);
  EXPECT_NE(o.error.find("Step limit exceeded"), std::string::npos) << o.error;
}

// A host routine's var arguments are located after every index has been computed: an index
// that calls a routine may reallocate the array an earlier var argument lives in.
TEST(ScriptFuzzFound, HostVarArgumentsSurviveAResizeByALaterIndex) {
  script::Script s;
  std::string log;
  s.Lines = script_test::Split(R"(var d: array of String; b: array of Byte;
function F: Integer;
begin
  SetLength(d, 0); SetLength(d, 5000); Result := 0;
end;
begin
  SetLength(d, 1); SetLength(b, 1);
  d[0] := 'lost';
  SetNames(d[0], b[F]);
  Log(d[0] + IntToStr(b[0]) + IntToStr(Length(d)));
end.)");
  s.OnCompile = [&](script::Script& sc) {
    script_test::AddLog(sc, log);
    sc.AddFunction("procedure SetNames(var a : string; var n : byte);", [](script::HostCall& c) {
      c.SetStr(0, c.Str(0) + "!");
      c.SetInt(1, 7);
    });
  };
  ASSERT_TRUE(s.Compile()) << s.Messages()[0];
  EXPECT_TRUE(s.Execute()) << s.LastError();
  EXPECT_EQ(log, "!75000");
}

} // namespace

// Arrays of plain scalars (stored packed, an element in its type's width) behave exactly like
// variables of their element type: stores wrap and round the same, elements start zeroed, a whole
// array is copied by assignment, and every access out of range is an error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/script_harness.h"

namespace {

using script::HostCall;
using script::Script;
using script::Value;

struct ElemType {
  const char* name;
  const char* show; // an expression template: $ is the value shown
  std::vector<const char*> values;
  std::vector<const char*> shown; // what each value shows as, or nullptr: as a plain variable
  bool ordinal;
};

const ElemType kTypes[] = {
    {"Byte", "IntToStr($)", {"255", "256", "-1", "1000"}, {"255", "0", "255", "232"}, true},
    {"ShortInt", "IntToStr($)", {"127", "128", "-129"}, {"127", "-128", "127"}, true},
    {"Word", "IntToStr($)", {"65535", "65536", "-1"}, {"65535", "0", "65535"}, true},
    {"SmallInt", "IntToStr($)", {"32767", "32768", "-32769"}, {"32767", "-32768", "32767"}, true},
    {"Integer",
     "IntToStr($)",
     {"2147483647", "2147483648", "-2147483649"},
     {"2147483647", "-2147483648", "2147483647"},
     true},
    {"Cardinal",
     "IntToStr($)",
     {"4294967295", "-1", "4294967296"},
     {"4294967295", "4294967295", "0"},
     true},
    {"Int64",
     "IntToStr($)",
     {"9223372036854775807", "-9223372036854775807 - 1", "n * 3"},
     {"9223372036854775807", "-9223372036854775808", "-3"},
     true},
    {"Boolean", "IntToStr(Ord($))", {"True", "False", "n < 0"}, {"1", "0", "1"}, true},
    {"Char", "IntToStr(Ord($))", {"'z'", "Chr(200)", "#0"}, {"122", "200", "0"}, true},
    {"TE", "IntToStr(Ord($))", {"E2", "E0", "E1"}, {"2", "0", "1"}, true},
    {"Single",
     "FloatToStr($)",
     {"0.1", "-2.5", "1e30", "n / 3"},
     {nullptr, "-2.5", nullptr, nullptr},
     false},
    {"Double",
     "FloatToStr($)",
     {"0.1", "-2.5", "1e300", "n / 3"},
     {"0.1", "-2.5", nullptr, nullptr},
     false},
};

std::string Show(const ElemType& t, const std::string& what) {
  std::string s = t.show;
  return s.replace(s.find('$'), 1, what);
}

// Splits a log at "|".
std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> out;
  for (size_t b = 0, e; b <= log.size(); b = e + 1) {
    e = log.find('|', b);
    if (e == std::string::npos) e = log.size();
    out.push_back(log.substr(b, e - b));
  }
  return out;
}

// The first of n texts joined by "=", or "?" when they differ.
std::string AllSame(const std::string& line, int n) {
  std::string first = line.substr(0, line.find('='));
  std::string same = first;
  for (int k = 1; k < n; ++k) same += "=" + first;
  return line == same ? first : "?";
}

// Each value stored in a plain variable, a static array with a negative low bound, a dynamic
// array, a var parameter naming an element, a record's array field and a row of an array of
// arrays: all show the same, and what the table says. Inc and Dec agree too.
class ScriptPackedTypes : public testing::TestWithParam<ElemType> {};

TEST_P(ScriptPackedTypes, ElementsStoreLikeVariables) {
  const ElemType& t = GetParam();
  std::string T = t.name;
  auto joined = [&](std::initializer_list<const char*> what) {
    std::string e;
    for (const char* w : what) e += (e.empty() ? "" : " + '=' + ") + Show(t, w);
    return e;
  };
  std::string src = "type TE = (E0, E1, E2);\n  TR = record k: Integer; f: array[1..2] of " + T +
                    "; end;\nvar v: " + T + "; a: array[-2..3] of " + T + "; d, e: array of " + T +
                    ";\n  r: TR; m: array of array of " + T +
                    "; i: Integer; n: Int64;\nprocedure Put(var x: " + T + "; const y: " + T +
                    ");\nbegin\n  x := y;\nend;\n"
                    "begin\n  n := -1;\n  SetLength(d, 3); SetLength(m, 2); SetLength(m[1], 4);\n";
  for (const char* x : t.values) {
    src += std::string("  v := ") + x + "; i := -2; a[i] := " + x + "; d[1] := " + x +
           "; Put(a[3], v);\n  r.f[2] := " + x + "; m[1][3] := " + x + "; Put(d[2], d[1]);\n";
    src += "  Log(" + joined({"v", "a[-2]", "d[1]", "a[3]", "r.f[2]", "m[1, 3]", "d[2]"}) + ");\n";
    src += "  if a[-2] = v then Log('same') else Log('differs');\n";
    if (t.ordinal)
      src += "  Inc(v); Inc(a[i]); Inc(d[1]); Dec(v, 3); Dec(a[-2], 3); Dec(d[i + 3], 3);\n"
             "  Log(" +
             joined({"v", "a[-2]", "d[1]"}) + ");\n";
  }
  // Untouched elements are zero; a copy of the whole array is a copy.
  src += "  Log(" + joined({"a[0]", "d[0]", "r.f[1]", "m[1, 0]", "m[1, 2]"}) + ");\n";
  src += "  e := d; e[1] := a[0]; SetLength(e, 5);\n  Log(" + joined({"d[1]", "v"}) +
         ");\n  Log(IntToStr(Length(d)) + ' ' + IntToStr(Length(e)) + ' ' + " +
         joined({"e[1]", "e[4]", "a[0]"}) + ");\nend.";

  script_test::Outcome o = script_test::Run(src);
  ASSERT_EQ(o.error, "") << src;
  std::vector<std::string> lines = Lines(o.log);
  size_t per = t.ordinal ? 3 : 2;
  ASSERT_EQ(lines.size(), t.values.size() * per + 3) << o.log;
  for (size_t k = 0; k < t.values.size(); ++k) {
    const std::string* l = &lines[k * per];
    std::string got = AllSame(l[0], 7);
    EXPECT_NE(got, "?") << T << " " << t.values[k] << ": " << l[0];
    if (t.shown[k]) {
      EXPECT_EQ(got, t.shown[k]) << T << " " << t.values[k];
    }
    EXPECT_EQ(l[1], "same") << T << " " << t.values[k];
    if (t.ordinal) {
      EXPECT_NE(AllSame(l[2], 3), "?") << T << " Inc/Dec of " << t.values[k];
    }
  }
  const std::string* end = &lines[t.values.size() * per];
  EXPECT_EQ(AllSame(end[0], 5), "0") << end[0];
  EXPECT_NE(AllSame(end[1], 2), "?") << end[1];
  EXPECT_EQ(end[2], "3 5 0=0=0");
}

INSTANTIATE_TEST_SUITE_P(Types, ScriptPackedTypes, testing::ValuesIn(kTypes),
                         [](const testing::TestParamInfo<ElemType>& i) {
                           return std::string(i.param.name);
                         });

struct Bad {
  const char* source;
  const char* error;
};

class ScriptPackedBounds : public testing::TestWithParam<Bad> {};

TEST_P(ScriptPackedBounds, OutOfRangeIsAnError) {
  script_test::Outcome o = script_test::Run(GetParam().source);
  EXPECT_TRUE(o.compiled) << o.error;
  EXPECT_EQ(o.error, GetParam().error) << GetParam().source;
}

// Loads and stores at both ends, through every kind of base and index, after a shrink, in a
// var argument and in Inc; the position is the element's bracket.
INSTANTIATE_TEST_SUITE_P(
    Sources, ScriptPackedBounds,
    testing::Values(
        Bad{"var a: array[1..3] of Boolean; i: Integer;\nbegin\n  if a[0] then ;\nend.",
            "[Runtime error] (3:7): Index out of range"},
        Bad{"var a: array[1..3] of Byte; i: Integer;\nbegin\n  i := 4;\n  a[i] := 1;\nend.",
            "[Runtime error] (4:4): Index out of range"},
        Bad{"var a: array[-5..-3] of Double; x: Double;\nbegin\n  x := a[-6];\nend.",
            "[Runtime error] (3:9): Index out of range"},
        Bad{"var a: array[-5..-3] of Single;\nbegin\n  a[-2] := 1.5;\nend.",
            "[Runtime error] (3:4): Index out of range"},
        Bad{"procedure P;\nvar d: array of Integer; i: Integer;\nbegin\n  SetLength(d, 2);\n"
            "  i := 2;\n  d[i] := d[0];\nend;\nbegin\n  P;\nend.",
            "[Runtime error] (6:4): Index out of range"},
        Bad{"procedure P;\nvar d: array of Int64; i: Integer;\nbegin\n  SetLength(d, 2);\n"
            "  i := -1;\n  Log(IntToStr(d[i]));\nend;\nbegin\n  P;\nend.",
            "[Runtime error] (6:17): Index out of range"},
        Bad{"var d: array of Char;\nbegin\n  SetLength(d, 4);\n  d[3] := 'x';\n"
            "  SetLength(d, 3);\n  d[3] := 'y';\nend.",
            "[Runtime error] (6:4): Index out of range"},
        Bad{"procedure P(var x: array of Word);\nbegin\n  x[Length(x)] := 1;\nend;\n"
            "var d: array of Word;\nbegin\n  SetLength(d, 2);\n  P(d);\nend.",
            "[Runtime error] (3:4): Index out of range"},
        Bad{"procedure P(var x: Integer);\nbegin\n  x := 1;\nend;\n"
            "var a: array[0..1] of Integer;\nbegin\n  P(a[2]);\nend.",
            "[Runtime error] (7:6): Index out of range"},
        Bad{"var a: array[0..1] of Cardinal;\nbegin\n  Inc(a[5]);\nend.",
            "[Runtime error] (3:8): Index out of range"},
        Bad{"type TR = record f: array[0..1] of SmallInt; end;\nvar r: TR;\nbegin\n"
            "  r.f[2] := 3;\nend.",
            "[Runtime error] (4:6): Index out of range"},
        Bad{"var m: array[0..1, 0..1] of ShortInt;\nbegin\n  m[1, 2] := 3;\nend.",
            "[Runtime error] (3:4): Index out of range"},
        Bad{"function F: array of Integer;\nbegin\n  SetLength(Result, 1);\nend;\n"
            "begin\n  Log(IntToStr(F[1]));\nend.",
            "[Runtime error] (6:17): Index out of range"},
        // The callee shrinks the array its var argument lives in: storing back fails.
        Bad{"var d: array of Integer;\nprocedure P(var x: Integer);\nbegin\n  SetLength(d, 0);\n"
            "  x := 1;\nend;\nbegin\n  SetLength(d, 3);\n  P(d[2]);\nend.",
            "[Runtime error] (9:6): Index out of range"}));

// Var, value and const parameters of array type, and an element as a var argument of a
// script routine that grows the array meanwhile.
TEST(ScriptPackedArrays, ParametersKeepValueSemantics) {
  script_test::Outcome o = script_test::Run(R"(type TA = array[1..3] of Integer;
var a, b: TA; d: array of Double; i: Integer;

procedure ByValue(x: TA; y: array of Double);
begin
  x[1] := 99; y[0] := 99;
  Log(IntToStr(x[1]) + ' ' + FloatToStr(y[0]));
end;

procedure ByVar(var x: TA; var y: array of Double);
begin
  x[2] := 7; SetLength(y, 4); y[3] := 0.5;
end;

function Sum(const x: TA): Integer;
var k: Integer;
begin
  for k := Low(x) to High(x) do Result := Result + x[k];
end;

procedure Twice(var p, q: Integer);
begin
  p := p * 2; q := q + 1;
end;

procedure GrowAndSet(var x: Double);
begin
  SetLength(d, 100);
  x := 2.25;
end;

begin
  a[1] := 1; a[3] := 3; SetLength(d, 1); d[0] := 1.5;
  ByValue(a, d);
  Log(IntToStr(a[1]) + ' ' + FloatToStr(d[0]));
  ByVar(a, d);
  Log(IntToStr(a[2]) + ' ' + IntToStr(Length(d)) + ' ' + FloatToStr(d[3]));
  Log(IntToStr(Sum(a)));
  b := a; b[3] := -1; a[3] := a[3] + 10;
  Log(IntToStr(b[3]) + ' ' + IntToStr(a[3]));
  i := 1;
  Twice(a[i], a[i]);
  Log(IntToStr(a[1]));
  GrowAndSet(d[0]);
  Log(FloatToStr(d[0]) + ' ' + IntToStr(Length(d)) + ' ' + FloatToStr(d[99]));
end.)");
  EXPECT_EQ(o.error, "");
  // Twice gets two copies of a[1], stored back in order: the second one wins.
  EXPECT_EQ(o.log, "99 99|1 1.5|7 4 0.5|11|-1 13|2|2.25 100 0");
}

// Assigning to an element of a const array parameter is refused when compiling.
TEST(ScriptPackedArrays, ConstParameterElementsAreReadOnly) {
  for (const char* body : {"x[0] := 1", "Inc(x[0])", "P(x[0])"}) {
    script_test::Outcome o =
        script_test::Run(std::string("procedure P(var v: Integer); begin end;\n"
                                     "procedure Q(const x: array of Integer);\nbegin\n  ") +
                         body + ";\nend;\nbegin end.");
    EXPECT_FALSE(o.compiled) << body;
    EXPECT_NE(o.error.find("Variable expected"), std::string::npos) << body << ": " << o.error;
  }
}

// Elements go to host routines as var arguments: the host writes them, two arguments naming
// the same element see each other's writes, and what a failing routine wrote stays.
TEST(ScriptPackedArrays, HostVarArgumentsWriteTheElement) {
  Script s;
  std::string log;
  s.Lines = script_test::Split(R"(var v: array[0..2] of Single; b: array of Byte; i: Integer;
  c: Char; t: Boolean; cs: array[1..2] of Char; ts: array[0..1] of Boolean;
begin
  GetPos(v[0], v[1], v[2]);
  Log(FloatToStr(v[0]) + ' ' + FloatToStr(v[1]) + ' ' + FloatToStr(v[2]));
  SetLength(b, 2);
  i := 1;
  Bump(b[i], b[1]);
  Log(IntToStr(b[1]));
  try
    SetAndFail(b[0]);
  except
    Log('failed ' + IntToStr(b[0]));
  end;
  SetOrds(c, t);
  SetOrds(cs[2], ts[i]);
  Log(IntToStr(Ord(c)) + IntToStr(Ord(t)) + ' ' + IntToStr(Ord(cs[2])) + IntToStr(Ord(ts[1])));
end.)");
  s.OnCompile = [&](Script& sc) {
    script_test::AddLog(sc, log);
    sc.AddFunction("procedure GetPos(var x, y, z : single);", [](HostCall& c) {
      c.SetReal(0, 1.5);
      c.SetReal(1, 0.1);
      c.SetReal(2, -8);
    });
    sc.AddFunction("procedure Bump(var a, b : byte);", [](HostCall& c) {
      c.SetInt(0, 300);          // wraps to 44
      c.SetInt(1, c.Int(1) + 1); // sees the write through the other argument
    });
    // A character is a byte and a Boolean 0 or 1, in a variable as in an element.
    sc.AddFunction("procedure SetOrds(var c : char; var b : boolean);", [](HostCall& c) {
      c.SetInt(0, 321);
      c.SetInt(1, 256);
    });
    sc.AddFunction("procedure SetAndFail(var a : byte);", [](HostCall& c) {
      c.SetInt(0, 9);
      c.Fail("no");
    });
  };
  ASSERT_TRUE(s.Compile()) << s.Messages()[0];
  ASSERT_TRUE(s.Execute()) << s.LastError();
  // 0.1 as a Single, shown as a Single variable shows it.
  Script plain;
  std::string plainLog;
  plain.Lines =
      script_test::Split("var x: Single;\nbegin\n  x := 0.1;\n  Log(FloatToStr(x));\nend.");
  plain.OnCompile = [&](Script& sc) { script_test::AddLog(sc, plainLog); };
  ASSERT_TRUE(plain.Compile());
  ASSERT_TRUE(plain.Execute());
  EXPECT_EQ(log, "1.5 " + plainLog + " -8|45|failed 9|651 651");
}

// The host calls a routine with array parameters: values of the right shape arrive as they are,
// others zeroed or cut to whole elements; var arrays come back.
TEST(ScriptPackedArrays, HostCallsWithArrayArguments) {
  Script s;
  std::string log;
  s.Lines = script_test::Split(R"(type TA = array[0..1] of Integer;
procedure Show(a: TA; var d: array of Word);
begin
  Log(IntToStr(a[0]) + ' ' + IntToStr(a[1]) + ' ' + IntToStr(Length(d)));
  SetLength(d, 3);
  d[2] := 65535;
end;
begin end.)");
  s.OnCompile = [&](Script& sc) { script_test::AddLog(sc, log); };
  ASSERT_TRUE(s.Compile()) << s.Messages()[0];
  ASSERT_TRUE(s.Execute()) << s.LastError();
  script::Proc show = s.GetProc("Show");
  ASSERT_TRUE(show);

  std::vector<Value> args(2);
  int32_t two[2] = {7, -8};
  args[0].s.assign(reinterpret_cast<const char*>(two), sizeof two);
  args[1].s = "abc"; // one whole Word and a stray byte
  ASSERT_TRUE(s.Call(show, args)) << s.LastError();
  ASSERT_EQ(args[1].s.size(), 6u);
  uint16_t last;
  std::memcpy(&last, args[1].s.data() + 4, 2);
  EXPECT_EQ(last, 65535);

  std::vector<Value> wrong(2);
  wrong[0].s = "short";
  ASSERT_TRUE(s.Call(show, wrong)) << s.LastError();
  EXPECT_EQ(log, "7 -8 1|0 0 0");
}

} // namespace

// Programs and what they log: the language a Pascal author expects.
#include <gtest/gtest.h>

#include "tests/platform/script_harness.h"

namespace {

// One program and the output it must give. The members point at string literals, which live as
// long as the process, so copies of a Case stay valid wherever the test framework keeps them.
struct Case {
  // Becomes the last part of the test's name once CaseName has replaced its punctuation and
  // spaces. It must therefore be non-empty and still differ from the other names after that
  // replacement: "a-b" and "a b" would both become "a_b".
  const char* name;
  const char* source;
  // The Log lines joined by "|". A "|" inside a logged string reads the same as a separator: in
  // the strings case, "ell|lo||30" is a single Log call, with the empty piece coming from a Copy
  // that starts past the end of 'Hello'.
  const char* log;
};

// Each source is a whole program and runs in a Script of its own, so entries share no variables
// and their order has no effect. Expected values come from Pascal's rules rather than C++ habits:
// Round goes to the even neighbour on a tie, so 2.5, 3.5 and -2.5 give 2, 4 and -2. Some entries
// lean on a rule they don't name: Sum in the arrays case adds to Result without setting it, so its
// 12 (2 + 4 + 6) needs results to start at zero. In the exceptions case, "f1|f2" shows that break
// still runs the finally block and then ends the loop before 3.
const Case kCases[] = {
    {"arithmetic", R"(begin
  Log(IntToStr(7 div 2) + ' ' + IntToStr(7 mod 2) + ' ' + IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2));
  Log(IntToStr(2 + 3 * 4) + ' ' + IntToStr((2 + 3) * 4) + ' ' + IntToStr(1 shl 4) + ' ' + IntToStr($FF shr 4));
  Log(IntToStr(12 and 10) + ' ' + IntToStr(12 or 3) + ' ' + IntToStr(12 xor 10) + ' ' + IntToStr(not 0));
end.)",
     "3 1 -3 -1|14 20 16 15|8 15 6 -1"},
    {"integer wraps at 32 bits",
     R"(var i: Integer; b: Byte; w: Word; c: Cardinal; s: ShortInt; l: Int64;
begin
  i := 2147483647; i := i + 1; Log(IntToStr(i));
  b := 255; b := b + 1; Log(IntToStr(b));
  w := 0; w := w - 1; Log(IntToStr(w));
  c := 0; c := c - 1; Log(IntToStr(c));
  s := 127; Inc(s); Log(IntToStr(s));
  l := 2147483647; l := l + 1; Log(IntToStr(l));
  l := $7FFFFFFFFFFFFFFF; Log(IntToStr(l));
end.)",
     "-2147483648|0|65535|4294967295|-128|2147483648|9223372036854775807"},
    {"reals", R"(var x: Double; s: Single;
begin
  x := 7 / 2; Log(FloatToStr(x));
  x := 1; x := x / 4 + 2; Log(FloatToStr(x));
  Log(FloatToStr(1.5e3) + ' ' + FloatToStr(2.5E-1));
  Log(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Round(-2.5)) + ' ' + IntToStr(Trunc(-2.7)));
  Log(FloatToStr(Int(2.75)) + ' ' + FloatToStr(Frac(2.75)) + ' ' + FloatToStr(Abs(-1.5)) + ' ' + IntToStr(Abs(-3)));
  Log(FloatToStr(Sqr(1.5)) + ' ' + IntToStr(Sqr(7)) + ' ' + FloatToStr(Sqrt(16)));
  s := 0.5; x := s * 2; Log(FloatToStr(x));
  Log(IntToStr(Round(Pi * 1000)) + ' ' + IntToStr(Round(Sin(0) + Cos(0))) + ' ' + IntToStr(Round(Exp(Ln(10)))));
  Log(IntToStr(Min(3, 4)) + ' ' + FloatToStr(Max(2, 2.5)) + ' ' + IntToStr(Round(ArcTan(1) * 4000)) + ' ' + IntToStr(Round(Tan(0))));
end.)",
     "3.5|2.25|1500 0.25|2 4 -2 -2|2 0.75 1.5 3|2.25 49 4|1|3142 1 10|3 2.5 3142 0"},
    {"strings", R"(var s, t: String; c: Char;
begin
  s := 'Hello'; t := s; t[1] := 'J';
  Log(s + ' ' + t + ' ' + IntToStr(Length(s)));
  c := s[2]; Log(c + c);
  Log('It''s' + #32 + 'ok' + #$21);
  Log(Copy(s, 2, 3) + '|' + Copy(s, 4, 100) + '|' + Copy(s, 9, 1) + '|' + IntToStr(Pos('ll', s)) + IntToStr(Pos('x', s)));
  t := 'abcdef'; Delete(t, 2, 3); Log(t);
  Insert('XY', t, 2); Log(t);
  Log(UpperCase('abC1') + LowerCase('ABc1') + '[' + Trim('  x y  ') + ']');
  Log(StringOfChar('-', 3) + Chr(65) + IntToStr(Ord('a')));
  s := ''; s := s + 'a'; s := s + s; Log(s);
  SetLength(s, 1); Log(s + IntToStr(Length(s)));
  if 'abc' < 'abd' then Log('less');
  if ('a' = 'a') and ('ab' <> 'a') then Log('eq');
end.)",
     "Hello Jello 5|ee|It's ok!|ell|lo||30|aef|aXYef|ABC1abc1[x y]|---A97|aa|a1|less|eq"},
    {"conversions", R"(begin
  Log(IntToStr(StrToInt('42') + 1) + ' ' + IntToStr(StrToIntDef('x', 7)) + ' ' + IntToStr(StrToInt('-16')));
  Log(FloatToStr(StrToFloat('1.25') * 2));
  Log(Format('%d-%s-%f-%.1f-%x-%3d|%-3s|%%', [42, 'ab', 1.5, 2.26, 255, 7, 'z']));
end.)",
     "43 7 -16|2.5|42-ab-1.50-2.3-FF-  7|z  |%"},
    {"successor and predecessor", R"(type TColor = (Red, Green, Blue);
const Next = Succ(Red);
var i: Integer; b: Byte; l: Int64; c: Char; col: TColor;
begin
  i := 2147483647; b := 0; l := 5;
  Log(IntToStr(Succ(41)) + ' ' + IntToStr(Pred(i)) + ' ' + IntToStr(Succ(i)) + ' ' + IntToStr(Pred(b)) + ' ' + IntToStr(Succ(l)));
  c := 'a'; Log(Succ(c) + Pred('b') + Succ(Succ(c)));
  col := Pred(Blue); Log(IntToStr(Ord(col)) + IntToStr(Ord(Next)) + IntToStr(Ord(Succ(Red))));
  if Succ(False) and not Pred(True) and (Succ(col) = Blue) then Log('bool');
end.)",
     "42 2147483646 -2147483648 255 6|bac|111|bool"},
    {"control flow", R"(var i, n: Integer; s: String;
begin
  n := 0; for i := 1 to 10 do begin if i = 3 then continue; if i = 6 then break; n := n + i; end; Log(IntToStr(n));
  s := ''; for i := 3 downto 1 do s := s + IntToStr(i); Log(s);
  s := ''; for i := 1 to 0 do s := s + 'x'; Log('[' + s + ']');
  i := 0; while i < 5 do begin Inc(i, 2); end; Log(IntToStr(i));
  i := 0; repeat Inc(i); if i = 2 then continue; until i >= 4; Log(IntToStr(i));
  i := 10; repeat Dec(i); if i < 7 then break; until False; Log(IntToStr(i));
  for i := 0 to 6 do
    case i of
      0: Log('zero');
      1, 2: Log('small');
      3..4: begin Log('mid'); end;
    else
      Log('big');
    end;
  if (i > 1) and not (i > 10) then Log('yes') else Log('no');
end.)",
     "12|321|[]|6|4|6|zero|small|small|mid|mid|big|big|yes"},
    {"routines, var and const parameters", R"(
function Add(a, b: Integer): Integer;
begin
  Result := a + b;
end;

function Twice(x: Integer): Integer;
begin
  Twice := x * 2;
end;

procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t;
end;

procedure Append(const s: String; var t: String);
begin
  t := t + s;
end;

function Fact(n: Integer): Int64;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;

function Early(x: Integer): String;
begin
  Result := 'low';
  if x < 5 then exit;
  Result := 'high';
end;

var x, y: Integer; s: String;
begin
  x := 1; y := 2; Swap(x, y);
  Log(IntToStr(Add(x, y)) + IntToStr(Twice(4)) + IntToStr(x) + IntToStr(y));
  s := 'a'; Append('b', s); Append('c', s); Log(s);
  Log(IntToStr(Fact(20)));
  Log(Early(1) + Early(9));
end.)",
     "3821|abc|2432902008176640000|lowhigh"},
    {"forward and mutual recursion", R"(function IsOdd(n: Integer): Boolean; forward;
function IsEven(n: Integer): Boolean;
begin
  if n = 0 then Result := True else Result := IsOdd(n - 1);
end;
function IsOdd(n: Integer): Boolean;
begin
  if n = 0 then Result := False else Result := IsEven(n - 1);
end;
begin
  if IsEven(10) and IsOdd(7) and not IsOdd(4) then Log('ok');
end.)",
     "ok"},
    {"arrays", R"(type TArr = array[1..3] of Integer;
var a: TArr; b: TArr; d: array of String; m: array[0..1, 0..2] of Integer; i, j: Integer;

procedure Fill(var x: TArr; v: Integer);
var k: Integer;
begin
  for k := Low(x) to High(x) do x[k] := v * k;
end;

function Sum(x: TArr): Integer;
var k: Integer;
begin
  for k := 1 to 3 do Result := Result + x[k];
end;

begin
  Fill(a, 2); b := a; b[1] := 100;
  Log(IntToStr(a[1]) + ' ' + IntToStr(b[1]) + ' ' + IntToStr(Sum(a)) + ' ' + IntToStr(Length(a)));
  SetLength(d, 2); d[0] := 'x'; d[1] := 'y'; SetLength(d, 3);
  Log(d[0] + d[1] + '[' + d[2] + ']' + IntToStr(Length(d)) + IntToStr(High(d)));
  for i := 0 to 1 do for j := 0 to 2 do m[i, j] := i * 10 + j;
  Log(IntToStr(m[1][2]) + IntToStr(m[0, 1]));
end.)",
     "2 100 12 3|xy[]32|121"},
    {"records and enumerations", R"(type
  TColor = (Red, Green, Blue);
  TPoint = record x, y: Integer; name: String; end;
  TShape = record p: array[0..1] of TPoint; c: TColor; end;
var p, q: TPoint; s: TShape; c: TColor;

procedure Move(var pt: TPoint; dx: Integer);
begin
  pt.x := pt.x + dx;
end;

begin
  p.x := 1; p.y := 2; p.name := 'p'; q := p; q.x := 5;
  Move(p, 10);
  Log(IntToStr(p.x) + ' ' + IntToStr(q.x) + ' ' + q.name);
  s.p[1].y := 7; s.c := Blue; Move(s.p[1], 3);
  Log(IntToStr(s.p[1].y) + IntToStr(s.p[1].x) + IntToStr(Ord(s.c)));
  c := Green;
  case c of Red: Log('r'); Green: Log('g'); end;
  if c < Blue then Log('before blue');
  Log(IntToStr(Ord(High(TColor))));
end.)",
     "11 5 p|732|g|before blue|2"},
    {"zeroed variables and results",
     R"(var i: Integer; s: String; b: Boolean; r: Double; a: array[0..2] of Integer;
function F: Integer; begin end;
function G: String; begin end;
begin
  if (i = 0) and (s = '') and not b and (r = 0) and (a[2] = 0) and (F = 0) and (G = '') then Log('zero');
end.)",
     "zero"},
    {"exceptions", R"(var i, z: Integer;
begin
  z := 0;
  try
    i := 1 div z;
    Log('not here');
  except
    Log('caught');
  end;
  try
    try
      Log('body');
      i := StrToInt('x');
    finally
      Log('finally');
    end;
  except
    Log('outer');
  end;
  for i := 1 to 3 do
    try
      if i = 2 then break;
    finally
      Log('f' + IntToStr(i));
    end;
end.)",
     "caught|body|finally|outer|f1|f2"},
    {"constants, comments and case-insensitivity", R"(program Demo;
{$MODE Something} { a comment }
(* another
   comment *)
const
  Max = 10; // line comment
  Name = 'n' + 'm';
  Half = Max div 2;
  Big = $10 * 2;
  Ch = #65;
VAR Total: INTEGER;
BEGIN
  total := MAX + half + big;
  LOG(IntToStr(TOTAL) + name + ch);
END.)",
     "47nmA"},
    {"calls without parentheses", R"(var n: Integer;
procedure Bump; begin n := n + 1; end;
function Two: Integer; begin Result := 2; end;
begin
  Bump; Bump(); n := n + Two + Two();
  Log(IntToStr(n));
end.)",
     "6"},
    {"var element argument survives a resize", R"(var d: array of Integer;
procedure Grow(var x: Integer);
begin
  SetLength(d, 1000);
  x := 5;
end;
begin
  SetLength(d, 1);
  Grow(d[0]);
  Log(IntToStr(d[0]) + ' ' + IntToStr(Length(d)));
end.)",
     "5 1000"},
    {"char and string mix", R"(var c: Char; s: String;
begin
  c := 'x'; s := c; s := s + c + 'y'; s := 'a' + c;
  Log(s + IntToStr(Ord(c)));
  if c = 'x' then Log('x');
  if s > c then Log('gt');
end.)",
     "ax120|x"},
};

// Holds no state; it only ties the test body to its parameter type. TEST_P and
// INSTANTIATE_TEST_SUITE_P must both use this class name, or the cases would not be bound to the
// body.
class ScriptLang : public testing::TestWithParam<Case> {};

// Runs once for each entry of kCases, as a separate test, so a failing program doesn't keep the
// others from running.
TEST_P(ScriptLang, LogsExpectedLines) {
  const Case& c = GetParam();
  // Uses the harness's default step limit, so a program that loops without end is expected to stop
  // with an error rather than hang the test run.
  script_test::Outcome o = script_test::Run(c.source);
  // Checked first so that a failure shows the compile message or the run-time error, which
  // explains the mismatches after it. The checks are EXPECT, not ASSERT, so the log is still
  // compared and shows how far the program got.
  EXPECT_EQ(o.error, "");
  // Not implied by the empty error: a failed run whose error text was empty would pass the check
  // above. ran stays false when compilation fails, because the harness returns before executing.
  EXPECT_TRUE(o.compiled && o.ran);
  // After a run-time error the log still holds the lines written before it; after a compile error
  // it is empty, as nothing has run.
  EXPECT_EQ(o.log, c.log);
}

// GoogleTest accepts only ASCII letters, digits and underscores in a parameter's name, while the
// case names are written as phrases. Each other character becomes one underscore, with runs kept
// as they are: "routines, var and const parameters" turns into
// "routines__var_and_const_parameters".
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string n;
  // Stops at the terminating zero, so name must not be null. The cast to unsigned char matters
  // because std::isalnum is undefined for negative values other than EOF, which a plain char above
  // 127 can be.
  for (const char* p = info.param.name; *p; ++p)
    n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
  return n;
}

// ValuesIn takes the whole array, so a new entry in kCases becomes a test without any change here.
// The full names look like Programs/ScriptLang.LogsExpectedLines/arrays, which lets a filter pick
// out a single program.
INSTANTIATE_TEST_SUITE_P(Programs, ScriptLang, testing::ValuesIn(kCases), CaseName);

} // namespace

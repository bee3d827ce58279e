// The component's surface: host routines by declaration text, var parameters by reference,
// RUN as a callable, running test, stop, limits and refusals.
#include <gtest/gtest.h>

#include "tests/platform/script_harness.h"

namespace {

using script::HostCall;
using script::Script;
using script::Value;

// Holds one script and the log its Log calls write to. A test sets Hosts and Source in either
// order, but both before Compile: the host routines are registered while compiling, and the
// handler stays set for later compiles of the same script.
struct ScriptComponent : testing::Test {
  Script s;
  std::string log;
  void Source(const std::string& text) { s.Lines = script_test::Split(text); }
  // The stored handler keeps its own copy of more, but what more captured by reference stays with
  // the test. Such locals must outlive the last Compile and every run that calls the routines.
  void Hosts(std::function<void(Script&)> more = nullptr) {
    s.OnCompile = [this, more](Script& sc) {
      script_test::AddLog(sc, log);
      if (more) more(sc);
    };
  }
};

// The texts differ on purpose in small ways the parser has to accept: no closing semicolon, two of
// them, a double space after "function", and type names in mixed case.
TEST_F(ScriptComponent, HostDeclarationsParseAsTheEngineWritesThem) {
  int cleared = 0;
  std::string deleted;
  Hosts([&](Script& sc) {
    sc.AddFunction("procedure EngineClear", [&](HostCall&) { ++cleared; });
    sc.AddFunction("procedure InputToDelete(Binding : string);;",
                   [&](HostCall& c) { deleted = c.Str(0); });
    sc.AddFunction("function  GUIGetText(Window, Component: string): String;",
                   [](HostCall& c) { c.ReturnStr(c.Str(0) + "." + c.Str(1)); });
    sc.AddFunction("function  GUIGetVisible(Window, Component: string): boolean;",
                   [](HostCall& c) { c.ReturnBool(c.Str(0) == "w"); });
  });
  // EngineClear is called once without and once with parentheses, and both must reach the host,
  // hence the count of 2. The two GUIGetVisible calls differ only in the window name, so a routine
  // that ignored its arguments could not produce 'vis'.
  Source("begin\n EngineClear; EngineClear();\n InputToDelete('Fire');\n"
         " Log(GUIGetText('w', 'c'));\n if GUIGetVisible('w', '') and not GUIGetVisible('x', '') "
         "then Log('vis');\nend.");
  ASSERT_TRUE(s.Compile()) << s.Messages()[0];
  ASSERT_TRUE(s.Execute()) << s.LastError();
  EXPECT_EQ(cleared, 2);
  EXPECT_EQ(deleted, "Fire");
  EXPECT_EQ(log, "w.c|vis");
}

TEST_F(ScriptComponent, VarParametersReachTheHostByReference) {
  float cam[3] = {1.5f, 2.0f, -3.25f};
  Hosts([&](Script& sc) {
    sc.AddFunction("procedure CameraGetPosition(var x, y, z : single);", [&](HostCall& c) {
      for (int k = 0; k < 3; ++k) c.SetReal(k, cam[k]);
    });
    sc.AddFunction("procedure CameraSetPosition(x, y, z : single);", [&](HostCall& c) {
      for (int k = 0; k < 3; ++k) cam[k] = static_cast<float>(c.Real(k));
    });
    // For an unknown action the callback returns before SetInt, so the caller's variable must keep
    // its old value: after 'jump' a is still 5, and after 'fire' it is 77.
    sc.AddFunction("function InputGetAction(Action : string; var Axis: integer): boolean;",
                   [](HostCall& c) {
                     if (c.Str(0) != "fire") return c.ReturnBool(false);
                     c.SetInt(1, 77);
                     c.ReturnBool(true);
                   });
  });
  // Covers plain variables and record fields as var arguments. The set call then takes expressions
  // by value: 1.5 + 1 = 2.5, the integer 10 converted to a real, and -3.25 * 2 = -6.5, which is
  // what cam must hold at the end.
  Source(R"(type TV = record x, y, z: Single; end;
var x, y, z: Single; v: TV; a: Integer; d: Double;
begin
  CameraGetPosition(x, y, z);
  Log(FloatToStr(x) + ' ' + FloatToStr(y) + ' ' + FloatToStr(z));
  CameraGetPosition(v.x, v.y, v.z);
  CameraSetPosition(v.x + 1, 10, v.z * 2);
  a := 5;
  if not InputGetAction('jump', a) then Log('unbound ' + IntToStr(a));
  if InputGetAction('fire', a) then Log('fire ' + IntToStr(a));
end.)");
  ASSERT_TRUE(s.Compile()) << s.Messages()[0];
  ASSERT_TRUE(s.Execute()) << s.LastError();
  EXPECT_EQ(log, "1.5 2 -3.25|unbound 5|fire 77");
  EXPECT_FLOAT_EQ(cam[0], 2.5f);
  EXPECT_FLOAT_EQ(cam[1], 10.0f);
  EXPECT_FLOAT_EQ(cam[2], -6.5f);

  // Var parameters must be variables of the identical type.
  Source("var d: Double; y, z: Single;\nbegin\n  CameraGetPosition(d, y, z);\nend.");
  // Double would convert to Single by value, but a var argument gets no conversion. Column 21 is
  // the first argument, right after the opening bracket.
  EXPECT_FALSE(s.Compile());
  EXPECT_EQ(s.Messages()[0], "[Error] (3:21): Type mismatch");
  Source("var y, z: Single;\nbegin\n  CameraGetPosition(1.0, y, z);\nend.");
  EXPECT_FALSE(s.Compile());
  EXPECT_EQ(s.Messages()[0], "[Error] (3:21): Variable expected");
}

// The same failing call runs twice: inside try it is caught like any script error, and outside it
// ends the run at the routine's name, so the last Log is not reached.
TEST_F(ScriptComponent, HostFailureIsARuntimeErrorAtTheCall) {
  Hosts([&](Script& sc) {
    sc.AddFunction("procedure MeshInfoSetPos(Index : integer; x, y, z : single);", [](HostCall& c) {
      if (c.Int(0) < 0) c.Fail("List index out of bounds (" + std::to_string(c.Int(0)) + ")");
    });
  });
  Source("begin\n  try MeshInfoSetPos(-1, 0, 0, 0); except Log('caught'); end;\n  "
         "MeshInfoSetPos(-1, 0, 0, 0);\n  Log('not here');\nend.");
  ASSERT_TRUE(s.Compile());
  EXPECT_FALSE(s.Execute());
  EXPECT_EQ(s.LastError(), "[Runtime error] (3:3): List index out of bounds (-1)");
  EXPECT_EQ(log, "caught");
}

// The script itself is valid, so the declaration alone makes Compile fail. The fault has no place
// in the source, so the message carries 1:1 and quotes the declaration instead. The null callback
// does not matter, as the declaration is refused.
TEST_F(ScriptComponent, BadHostDeclarationFailsTheCompile) {
  Hosts([&](Script& sc) { sc.AddFunction("procedure (x : integer);", nullptr); });
  Source("begin end.");
  EXPECT_FALSE(s.Compile());
  EXPECT_EQ(
      s.Messages()[0],
      "[Error] (1:1): Invalid host declaration \"procedure (x : integer);\": Identifier expected");
}

// Globals live on between calls: Frames goes 1, 2, 3, so the results are 3 - 1 = 2, then 1, then
// 0. The log holds a single 'main' because calling a routine does not run the main block again.
TEST_F(ScriptComponent, RunIsCalledWithTheFrameTimeAndKeepsGlobals) {
  Hosts();
  Source(R"(var Frames: Integer; Total: Single;
function Run(dt: Single): Integer;
begin
  Frames := Frames + 1;
  Total := Total + dt;
  Result := 3 - Frames;
end;
begin
  Log('main');
end.)");
  ASSERT_TRUE(s.Compile());
  ASSERT_TRUE(s.Execute());
  // The script spells it Run; the lookup ignores case.
  script::Proc run = s.GetProc("RUN");
  ASSERT_TRUE(run);
  EXPECT_EQ(run.ParamCount(), 1);
  EXPECT_EQ(run.ParamType(0)->kind, script::Kind::Real);
  EXPECT_TRUE(run.ParamType(0)->single);
  EXPECT_FALSE(run.ParamIsVar(0));
  ASSERT_NE(run.ResultType(), nullptr);
  EXPECT_EQ(run.ResultType()->kind, script::Kind::Int);
  std::vector<int64_t> results;
  for (int k = 0; k < 3; ++k) {
    std::vector<Value> args(1);
    // Real arguments travel in the d field of a Value and integer results come back in i, also for
    // a parameter declared Single.
    args[0].d = 0.5;
    Value r;
    ASSERT_TRUE(s.Call(run, args, &r)) << s.LastError();
    results.push_back(r.i);
  }
  EXPECT_EQ(results, (std::vector<int64_t>{2, 1, 0}));
  EXPECT_FALSE(s.GetProc("Missing"));
  EXPECT_EQ(log, "main");

  // After another compile the old routine can no longer be called.
  ASSERT_TRUE(s.Compile());
  std::vector<Value> args(1);
  EXPECT_FALSE(s.Call(run, args));
}

// Halt runs inside Execute, so it can check from within that the script counts as running and
// refuses a nested Compile or Execute. Stop does not cut off the host routine: the run ends at the
// next statements, here the loop at 5:5. Though that lies inside try, the except part must not
// catch it, so the log stays empty.
TEST_F(ScriptComponent, RunningAndStopFromAHostRoutine) {
  bool seenRunning = false;
  Hosts([&](Script& sc) {
    sc.AddFunction("procedure Halt;", [&](HostCall&) {
      seenRunning = s.Running();
      EXPECT_FALSE(s.Compile()); // refused while running
      EXPECT_FALSE(s.Execute()); // no re-entry
      s.Stop();
    });
  });
  Source("var i: Integer;\nbegin\n  Halt;\n  try\n    for i := 1 to 10 do Log('loop');\n  except\n "
         "   Log('caught');\n  end;\nend.");
  ASSERT_TRUE(s.Compile());
  EXPECT_FALSE(s.Running());
  EXPECT_FALSE(s.Execute());
  EXPECT_TRUE(seenRunning);
  EXPECT_FALSE(s.Running());
  EXPECT_EQ(s.LastError(), "[Runtime error] (5:5): Script stopped");
  EXPECT_EQ(log, "");
  // The next run starts afresh.
  EXPECT_FALSE(s.Execute());
  // The same position as before shows that the second run got past the start and through Halt
  // again before it was stopped.
  EXPECT_EQ(s.LastError(), "[Runtime error] (5:5): Script stopped");
}

TEST_F(ScriptComponent, LimitsAreSettable) {
  Hosts();
  Source("function Depth(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := "
         "1 + Depth(n - 1);\nend;\n"
         "var i, n: Integer;\nbegin\n  Log(IntToStr(Depth(200)));\n  for i := 1 to 1000 do n := n "
         "+ 1;\nend.");
  ASSERT_TRUE(s.Compile());
  EXPECT_TRUE(s.Execute()) << s.LastError();
  // Takes effect on the next Execute without another compile. Depth(200) needs more than 100
  // nested calls, and 3:48 is the recursive call.
  s.MaxDepth = 100;
  EXPECT_FALSE(s.Execute());
  EXPECT_EQ(s.LastError(), "[Runtime error] (3:48): Call depth limit exceeded");
  // However high the depth limit, the C++ stack bounds the recursion.
  s.MaxDepth = 1000000;
  s.Lines[6] = "  Log(IntToStr(Depth(900000)));";
  ASSERT_TRUE(s.Compile());
  EXPECT_FALSE(s.Execute());
  EXPECT_EQ(s.LastError(), "[Runtime error] (3:48): Call depth limit exceeded");
  s.Lines[6] = "  Log(IntToStr(Depth(200)));";
  ASSERT_TRUE(s.Compile());
  s.MaxDepth = Script::kDefaultMaxDepth;
  s.StepLimit = 500;
  EXPECT_FALSE(s.Execute());
  EXPECT_EQ(s.LastError(), "[Runtime error] (8:3): Step limit exceeded");
}

TEST_F(ScriptComponent, InstancesShareNothing) {
  Script other;
  std::string otherLog;
  other.OnCompile = [&](Script& sc) { script_test::AddLog(sc, otherLog); };
  other.Lines = {
      "var n: Integer;",
      "function Run(dt: Single): Integer; begin n := n + 1; Log(IntToStr(n)); Result := 1; end;",
      "begin end."};
  s.Lines = other.Lines;
  Hosts();
  ASSERT_TRUE(s.Compile());
  ASSERT_TRUE(other.Compile());
  std::vector<Value> args(1);
  // Call works straight after Compile, without Execute, and n starts at 0. The script s counts to
  // 2 before other is called, so a shared n would make other log 3 instead of 1.
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(s.Call(s.GetProc("run"), args));
  ASSERT_TRUE(other.Call(other.GetProc("Run"), args));
  EXPECT_EQ(log, "1|2");
  EXPECT_EQ(otherLog, "1");
}

} // namespace

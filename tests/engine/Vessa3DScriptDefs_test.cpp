// The script API through scripts: registration, logging, camera, input, index routines with
// their range checks, GUI look-ups and script loading.
#include "tests/support/engine_fixture.h"

#include "engine/Vessa3DScriptDefs.h"
#include "engine/Vessa3DScripts.h"

namespace {

// Adds one helper to the shared engine fixture: a test hands over Pascal source, the helper
// compiles and runs it in the fixture's engine, and the test then reads the effects from the
// engine's objects or from log lines that carry the script name "t". Script variables become
// visible to C++ by being passed to Log.
class ScriptDefsTest : public EngineFixture {
protected:
  // Runs a main block as script "t"; true when it ran without a run-time error.
  bool RunScript(const std::vector<std::string>& lines) {
    // Every call adds another script named "t", so calling this in a loop grows the list. The
    // reference below is bound to the script object and not to a position, because the source may
    // load further scripts into the list while it executes.
    int i = engine->ScriptList->AddScript("t");
    TVessa3D_Script& s = *engine->ScriptList->Scripts[i];
    s.PSScript->Lines = lines;
    // Compile messages are raised as test failures, not just turned into false.
    // BadIndexesAreRunTimeErrors expects false, and would otherwise take a typing error in its
    // source for the run-time error it wants.
    if (!s.Compile()) {
      for (const auto& m : s.PSScript->Messages()) ADD_FAILURE() << m;
      return false;
    }
    return s.Execute();
  }
};

TEST_F(ScriptDefsTest, AllDeclarationsRegisterInOrder) {
  script::Script s;
  TVessa3D_ScriptDefs defs;
  // Registration happens inside the compile callback, so this bare script knows the routines
  // without being in the engine's list. The handler holds defs by reference, so defs has to exist
  // whenever s is compiled.
  s.OnCompile = [&](script::Script& sc) { defs.Register(sc, "x"); };
  s.Lines = {"begin end."};
  ASSERT_TRUE(s.Compile()) << s.Messages()[0];
  EXPECT_EQ(defs.ScriptName, "x");
  // These compare exact text at fixed positions, so the double space after "function" and the
  // doubled semicolon count too. Index 38, counted from 0, belongs to the last of the 39 names
  // below.
  EXPECT_STREQ(ScriptDeclarations[2], "procedure EngineClear");
  EXPECT_STREQ(ScriptDeclarations[15], "procedure InputToDelete(Binding : string);;");
  EXPECT_STREQ(ScriptDeclarations[33], "function  GUIGetText(Window, Component: string): String;");
  EXPECT_STREQ(ScriptDeclarations[38], "procedure SystemTerminate;");
  // Every routine is callable by its declared name.
  const char* names[] = {"Log",
                         "EngineLoadMap",
                         "EngineClear",
                         "EngineLoadScript",
                         "EngineLoadMainScript",
                         "CameraGetPosition",
                         "CameraSetPosition",
                         "CameraGetRotation",
                         "CameraSetRotation",
                         "CameraGetFOV",
                         "CameraSetFOV",
                         "InputBind",
                         "InputGetAction",
                         "InputMakeKey",
                         "InputToLog",
                         "InputToDelete",
                         "InputClear",
                         "MeshInfoGetIndex",
                         "MeshInfoGetPos",
                         "MeshInfoSetPos",
                         "MeshInfoGetRot",
                         "MeshInfoSetRot",
                         "EmitterGetIndex",
                         "EmitterGetPos",
                         "EmitterSetPos",
                         "DummyGetIndex",
                         "DummyGetPos",
                         "DummySetPos",
                         "GUIAddWindow",
                         "GUIAddButton",
                         "GUIGetStatus",
                         "GUIDeleteWindow",
                         "GUISetText",
                         "GUIGetText",
                         "GUISetVisible",
                         "GUIGetVisible",
                         "SoundGetIndex",
                         "SoundPlayIndex",
                         "SystemTerminate"};
  for (const char* n : names) {
    s.Lines = {"var x: Integer;", std::string("procedure ") + n + ";", "begin end;", "begin end."};
    ASSERT_FALSE(s.Compile()) << n;
    EXPECT_EQ(s.Messages()[0], std::string("[Error] (2:11): Duplicate identifier '") + n + "'");
  }
}

TEST_F(ScriptDefsTest, LogLine) {
  ASSERT_TRUE(RunScript({"begin Log('hello ' + IntToStr(3)); end."}));
  EXPECT_TRUE(LogHas("LOG> (Script t): hello 3"));
}

TEST_F(ScriptDefsTest, CameraRoundTrip) {
  // Each axis gets a different operation in the script, so swapped components would show: x is 1 +
  // 10 = 11, y is 2 * 2 = 4 and z becomes -3. The field of view goes from 60 to 30.
  engine->Camera->Position = MakeVec3(1, 2, 3);
  engine->Camera->FOV = 60;
  ASSERT_TRUE(RunScript(
      {"var x, y, z, f: Single;", "begin",
       "  CameraGetPosition(x, y, z); CameraSetPosition(x + 10, y * 2, -z);",
       "  CameraSetRotation(0.5, 0, 1);", "  CameraGetFOV(f); CameraSetFOV(f / 2);",
       "  CameraGetRotation(x, y, z); Log(FloatToStr(x) + ' ' + FloatToStr(z));", "end."}));
  EXPECT_FLOAT_EQ(engine->Camera->Position.x, 11);
  EXPECT_FLOAT_EQ(engine->Camera->Position.y, 4);
  EXPECT_FLOAT_EQ(engine->Camera->Position.z, -3);
  EXPECT_FLOAT_EQ(engine->Camera->FOV, 30);
  // 0.5 and 1 are exact in single precision, so the logged text does not depend on rounding.
  EXPECT_TRUE(LogHas("LOG> (Script t): 0.5 1"));
}

TEST_F(ScriptDefsTest, InputBindings) {
  // The variable starts at 42 to tell two false results apart: an unbound name leaves it
  // untouched, while a bound key that is not pressed overwrites it with 0.
  ASSERT_TRUE(
      RunScript({"var a: Integer;", "begin", "  a := 42;",
                 "  if not InputGetAction('Nothing', a) then Log('unbound ' + IntToStr(a));",
                 "  InputBind('Fire', InputMakeKey(Ord('A')));",
                 "  if not InputGetAction('Fire', a) then Log('idle ' + IntToStr(a));",
                 "  Log(IntToStr(InputMakeKey(Ord('A'))));", "  InputToDelete('Fire');",
                 "  InputClear;", "end."}));
  EXPECT_TRUE(LogHas("LOG> (Script t): unbound 42"));
  EXPECT_TRUE(LogHas("LOG> (Script t): idle 0"));
  EXPECT_TRUE(LogHas("LOG> (Script t): 30")); // the scan code of A
  EXPECT_EQ(engine->Input->Count(), 0);
}

TEST_F(ScriptDefsTest, DummiesAndMeshesByIndex) {
  engine->DummyActorList->Add("Spot", 0);
  engine->DummyActorList->Dummies[0]->Pos = MakeVec3(5, 6, 7);
  // The script writes into this same container, so the checks after the run read its results
  // through the reference.
  auto& infos = engine->Geometry->MeshList->Infos;
  infos.push_back(std::make_unique<TVessa3D_MeshInfo>("Ship", 11));
  ASSERT_TRUE(
      RunScript({"var i: Integer; x, y, z: Single;", "begin",
                 "  i := DummyGetIndex('Spot'); DummyGetPos(i, x, y, z);",
                 "  DummySetPos(i, x + 1, y, z);", "  i := MeshInfoGetIndex('Ship');",
                 "  MeshInfoSetPos(i, 1, 2, 3); MeshInfoSetRot(i, 0.25, 0, 0);",
                 "  MeshInfoGetRot(i, x, y, z); Log(FloatToStr(x));",
                 "  Log(IntToStr(DummyGetIndex('None')) + IntToStr(MeshInfoGetIndex('None')) + "
                 "IntToStr(EmitterGetIndex('None')) + IntToStr(SoundGetIndex('None')));",
                 "end."}));
  EXPECT_FLOAT_EQ(engine->DummyActorList->Dummies[0]->Pos.x, 6);
  EXPECT_FLOAT_EQ(infos[0]->Pos.z, 3);
  EXPECT_TRUE(LogHas("LOG> (Script t): 0.25"));
  // Four look-ups of an unknown name, each giving -1, joined without a separator.
  EXPECT_TRUE(LogHas("LOG> (Script t): -1-1-1-1"));
}

TEST_F(ScriptDefsTest, BadIndexesAreRunTimeErrors) {
  // The indexes cover negative values, values past the end, and 0, which is already out of range
  // because these lists are empty here.
  const char* calls[] = {
      "MeshInfoGetPos(-1, x, y, z)", "MeshInfoSetPos(0, 1, 2, 3)", "MeshInfoGetRot(5, x, y, z)",
      "MeshInfoSetRot(-1, 1, 2, 3)", "EmitterGetPos(-1, x, y, z)", "EmitterSetPos(0, 1, 2, 3)",
      "DummyGetPos(-1, x, y, z)",    "DummySetPos(3, 1, 2, 3)",    "SoundPlayIndex(-1)"};
  for (const char* call : calls) {
    // Without this, the error line of an earlier call would satisfy the check for the current one.
    log->Memo1.clear();
    EXPECT_FALSE(RunScript({"var x, y, z: Single;", std::string("begin ") + call + "; end."}))
        << call;
    EXPECT_TRUE(LogHas("ERROR> Runtime error in script \"t\"")) << call;
  }
  // Only the output of the last call, SoundPlayIndex(-1), is left in the log. It starts at column
  // 7, after "begin ".
  EXPECT_TRUE(LogHas("LOG> [Runtime error] (2:7): List index out of bounds (-1)"));
}

TEST_F(ScriptDefsTest, GuiLookups) {
  // Unlike a bad index, an unknown window does not stop the script: the look-ups answer -1, an
  // empty text and False. The brackets make the empty text visible in the log.
  ASSERT_TRUE(RunScript(
      {"begin", "  GUIAddButton('Nope', 'b', 'tex', 1, 2, 3, 4);",
       "  Log(IntToStr(GUIGetStatus('Nope', 'b')));", "  Log('[' + GUIGetText('Nope', 'b') + ']');",
       "  if not GUIGetVisible('Nope', '') then Log('hidden');",
       "  GUIAddWindow('W', 'tex', 10, 10, 50, 50, True);",
       "  GUIAddButton('W', 'b', 'tex', 1, 2, 3, 4);", "  Log(IntToStr(GUIGetStatus('W', 'b')));",
       "  GUIDeleteWindow('W');", "  Log(IntToStr(GUIGetStatus('W', 'b')));", "end."}));
  EXPECT_TRUE(LogHas("LOG> Unable to find window Nope. Could not add button!"));
  EXPECT_TRUE(LogHas("LOG> (Script t): -1"));
  EXPECT_TRUE(LogHas("LOG> (Script t): []"));
  EXPECT_TRUE(LogHas("LOG> (Script t): hidden"));
  EXPECT_TRUE(LogHas("LOG> (Script t): 0"));
  EXPECT_TRUE(engine->GUI->Windows.empty());
}

TEST_F(ScriptDefsTest, LoadingScripts) {
  WriteFile("Scripts/Sub.pas", "begin Log('sub'); end.");
  ASSERT_TRUE(RunScript(
      {"begin", "  if EngineLoadScript('Scripts\\Sub.pas') then Log('level ok');",
       "  if not EngineLoadMainScript('Scripts\\Missing.pas') then Log('missing');", "end."}));
  EXPECT_TRUE(LogHas("LOG> (Script Scripts\\Sub.pas): sub"));
  EXPECT_TRUE(LogHas("LOG> (Script t): level ok"));
  EXPECT_TRUE(LogHas("LOG> (Script t): missing"));
  TVessa3D_ScriptList& list = *engine->ScriptList;
  // The calling script is at index 0, and both loads add an entry, even the one whose file does
  // not exist. That entry keeps its initial kind and state and has no source lines.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Scripts[1]->Kind, skLevel);
  EXPECT_EQ(list.Scripts[1]->State, ssRunning);
  EXPECT_EQ(list.Scripts[2]->Kind, skOther);
  EXPECT_EQ(list.Scripts[2]->State, ssNew);
  EXPECT_TRUE(list.Scripts[2]->PSScript->Lines.empty());
}

TEST_F(ScriptDefsTest, MapScriptSectionsStartAtTheEndOfTheLoad) {
  // The blank line before "END}" is needed: the section reader drops the line in that place, which
  // would otherwise be the script's main block.
  WriteFile("Maps/S.map", "Vessa3D v0.1 Alpha (DX9.2005)\r\n{?SCRIPT\r\nIntro\r\nlevelscript\r\n"
                          "begin Log('from map'); end.\r\n\r\nEND}\r\n");
  engine->RunScriptsOnLoad = true;
  EXPECT_TRUE(engine->LoadMap("Maps\\S.map"));
  EXPECT_TRUE(LogHas("LOG> (Script Intro): from map"));
  ASSERT_EQ(engine->ScriptList->Count(), 1);
  EXPECT_EQ(engine->ScriptList->Scripts[0]->State, ssRunning);
}

} // namespace

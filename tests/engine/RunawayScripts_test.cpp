// Scripts that load maps and scripts without end: the frame ends, and what they hold is bounded.
#include "tests/support/engine_fixture.h"

#include "engine/Vessa3DScripts.h"

namespace {

class RunawayScripts : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InitEngine();
    engine->RunScriptsOnLoad = true;
  }
  TVessa3D_ScriptList& list() { return *engine->ScriptList; }
  int LogCount(const std::string& line) const {
    int n = 0;
    for (const auto& l : log->Memo1) n += l == line;
    return n;
  }
  // A map with one mesh line and one level script whose main block runs the given line.
  void WriteSelfLoadingMap(const std::string& call) {
    WriteFile("Maps/Self.map", std::string(Vessa3DVersion) +
                                   "\r\n{?MESHLIST\r\nmeshinfo=M;mesh=Missing.vmf;\r\nEND}\r\n"
                                   "{?SCRIPT\r\nself\r\nlevelscript\r\nvar i: Integer;\r\n"
                                   "begin\r\n  " +
                                   call + "\r\nend.\r\n// skipped\r\nEND}\r\n");
  }
};

// A level script that loads its own map: each frame loads it once, and nothing piles up.
TEST_F(RunawayScripts, AMapThatLoadsItselfLoadsOncePerFrame) {
  WriteSelfLoadingMap("EngineLoadMap('Maps\\Self.map');");
  ASSERT_TRUE(engine->LoadMap("Maps\\Self.map"));
  EXPECT_TRUE(engine->HasDeferredLoad());
  EXPECT_TRUE(LogHas("LOG> Load of Maps\\Self.map deferred until the current load has ended"));
  for (int frame = 1; frame <= 100; ++frame) {
    engine->Frame(0.01f);
    ASSERT_FALSE(engine->Loading);
    ASSERT_EQ(list().Count(), 1) << "frame " << frame;
    ASSERT_EQ(engine->Geometry->MeshList->InfoCount(), 1u) << "frame " << frame;
    ASSERT_EQ(LogCount("LOG> File loaded: Maps\\Self.map"), 1 + frame);
  }
  EXPECT_TRUE(boxes.empty());
}

// A map asked for from another map's load is added to that map's scene at the next frame, as
// it would be outside a load; a second request for a map already there replaces the scene.
TEST_F(RunawayScripts, ADeferredMapIsAddedUnlessItIsAlreadyInTheScene) {
  WriteFile("Maps/Other.map", std::string(Vessa3DVersion) +
                                  "\r\n{?MESHLIST\r\nmeshinfo=O;mesh=Missing.vmf;\r\nEND}\r\n");
  WriteSelfLoadingMap("EngineLoadMap('Maps\\Other.map');");
  ASSERT_TRUE(engine->LoadMap("Maps\\Self.map"));
  engine->Frame(0.01f);
  EXPECT_EQ(engine->Geometry->MeshList->InfoCount(), 2u);
  EXPECT_EQ(list().Count(), 1);
  // Self's script asks for Other again, which is now in the scene.
  ASSERT_TRUE(engine->LoadMap("Maps\\Self.map"));
  EXPECT_EQ(engine->Geometry->MeshList->InfoCount(), 3u);
  engine->Frame(0.01f);
  EXPECT_EQ(engine->Geometry->MeshList->InfoCount(), 1u);
}

// Main scripts outlive the scene: a level that loads a main script that loads the level again
// is bounded by the cap on scripts, and every frame ends.
TEST_F(RunawayScripts, AMapAndAMainScriptThatLoadEachOtherAreBounded) {
  WriteFile("Scripts/Main.pas", "begin EngineLoadMap('Maps\\Self.map'); end.\n");
  WriteSelfLoadingMap("EngineLoadMainScript('Scripts\\Main.pas');");
  ASSERT_TRUE(engine->LoadMap("Maps\\Self.map"));
  for (int frame = 1; frame <= 600; ++frame) {
    engine->Frame(0.01f);
    ASSERT_LE(list().Count(), kMaxScripts);
    ASSERT_LE(engine->Geometry->MeshList->InfoCount(), size_t(kMaxScripts));
  }
}

// A script file whose main block loads itself nests up to the cap and unwinds.
TEST_F(RunawayScripts, AScriptThatLoadsItselfFromItsMainBlockStopsAtTheCap) {
  WriteFile("Scripts/Nest.pas", "begin EngineLoadScript('Scripts\\Nest.pas'); end.\n");
  int i = list().AddScript("Scripts\\Nest.pas");
  list().Scripts[size_t(i)]->LoadFromFile("Scripts\\Nest.pas", false);
  EXPECT_EQ(list().Count(), kMaxScripts);
}

// Of several loads asked for during one load, the last one is carried out; a clear drops it.
TEST_F(RunawayScripts, TheLastDeferredLoadWinsAndAClearDropsIt) {
  WriteFile("Maps/A.map", std::string(Vessa3DVersion) + "\r\n");
  WriteFile("Maps/B.map", std::string(Vessa3DVersion) + "\r\n");
  WriteSelfLoadingMap("for i := 1 to 1000 do begin EngineLoadMap('Maps\\A.map'); "
                      "EngineLoadMap('Maps\\B.map'); end;");
  ASSERT_TRUE(engine->LoadMap("Maps\\Self.map"));
  // Asked for in a loop: logged once, and once replaced.
  EXPECT_EQ(LogCount("LOG> Load of Maps\\A.map deferred until the current load has ended"), 1);
  EXPECT_EQ(LogCount("LOG> Deferred load of Maps\\A.map replaced by Maps\\B.map"), 1);
  engine->Frame(0.01f);
  EXPECT_TRUE(LogHas("LOG> File loaded: Maps\\B.map"));
  EXPECT_FALSE(LogHas("LOG> File loaded: Maps\\A.map"));
  ASSERT_TRUE(engine->LoadMap("Maps\\Self.map"));
  engine->Clear();
  EXPECT_FALSE(engine->HasDeferredLoad());
}

// A RUN that loads its own file doubles the scripts each frame, up to the cap and no further;
// the refusal is logged once.
TEST_F(RunawayScripts, ScriptsThatLoadThemselvesStopAtTheCap) {
  for (const char* load : {"EngineLoadScript", "EngineLoadMainScript"}) {
    list().RemoveScripts(true);
    log->Memo1.clear();
    WriteFile("Scripts/Self.pas", std::string("function RUN(dt: Single): Integer;\nbegin ") + load +
                                      "('Scripts\\Self.pas'); Result := 1; end;\nbegin end.\n");
    int i = list().AddScript("Scripts\\Self.pas");
    ASSERT_TRUE(list().Scripts[size_t(i)]->LoadFromFile("Scripts\\Self.pas", false));
    for (int frame = 0; frame < 12; ++frame) engine->Frame(0.01f);
    EXPECT_EQ(list().Count(), kMaxScripts) << load;
    EXPECT_EQ(LogCount("ERROR> Script Scripts\\Self.pas not loaded: there are already 256 scripts"),
              1)
        << load;
  }
  // A map's script section beyond the cap is the section error.
  list().ReadScriptSection("{?SCRIPT\r\nlate\r\nlevelscript\r\nbegin end.\r\nx\r\nEND}\r\n");
  EXPECT_EQ(list().Count(), kMaxScripts);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Critical error: Error loading script data");
}

// Each script under its own budget, together over the list's: some run out (and give back what
// they held), the others keep running.
TEST_F(RunawayScripts, AllScriptsShareOneMemoryBudget) {
  list().MemoryLimit = 16 << 20;
  WriteFile("Scripts/Big.pas", "var s: String;\nfunction RUN(dt: Single): Integer;\n"
                               "begin s := StringOfChar('x', 3000000); Result := 1; end;\n"
                               "begin end.\n");
  for (int k = 0; k < 8; ++k) {
    int i = list().AddScript("Scripts\\Big.pas");
    ASSERT_TRUE(list().Scripts[size_t(i)]->LoadFromFile("Scripts\\Big.pas", false));
  }
  for (int frame = 0; frame < 3; ++frame) engine->Frame(0.01f);
  int failed = 0, running = 0;
  for (const auto& s : list().Scripts) {
    failed += s->State == ssFailed;
    running += s->State == ssRunning;
    if (s->State == ssFailed) {
      EXPECT_EQ(s->PSScript->Held(), 0);
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(running, 0);
  EXPECT_EQ(LogCount("LOG> [Runtime error] (3:12): Out of memory"), failed);
}

} // namespace

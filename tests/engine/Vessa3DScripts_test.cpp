// The script list: map sections, kinds and states, the frame call, script files, removal.
#include "tests/support/engine_fixture.h"

#include "engine/Vessa3DScripts.h"
#include "platform/rtl/strings.h"

namespace {

// Builds the section text in the form ReadScriptSection takes, from one string per line.
std::string Section(const std::vector<std::string>& lines) {
  return rtl::JoinLines(lines);
}

class ScriptsTest : public EngineFixture {
protected:
  // Both helpers look the script up again on each call, so after a removal at(0) may be a
  // different script than before.
  TVessa3D_ScriptList& list() { return *engine->ScriptList; }
  TVessa3D_Script& at(int i) { return *list().Scripts[i]; }
  // A section whose text is the given lines (plus the skipped line before "END}").
  void AddSection(const std::string& name, const std::string& type,
                  const std::vector<std::string>& text) {
    // The reader takes the name and the type from fixed positions and drops the last line before
    // "END}". The filler line is there to be dropped, so that the whole of the given text reaches
    // the script.
    std::vector<std::string> lines = {"{?SCRIPT", name, type};
    lines.insert(lines.end(), text.begin(), text.end());
    lines.push_back("// skipped");
    lines.push_back("END}");
    list().ReadScriptSection(Section(lines));
  }
  int LogCount(const std::string& line) const {
    int n = 0;
    // Counts whole lines that match exactly; each comparison adds 1 or 0.
    for (const auto& l : log->Memo1) n += l == line;
    return n;
  }
};

TEST_F(ScriptsTest, SectionLineCounts) {
  // A section of n lines gives n - 5 lines of source: five lines make an empty script, and the
  // seven-line one keeps "begin" and "end." but loses "third". The name keeps its trailing space,
  // while the type is matched without regard to case.
  list().ReadScriptSection(Section({"{?SCRIPT", "n", "levelscript", "END}"}));
  EXPECT_EQ(list().Count(), 0); // four lines: no script
  list().ReadScriptSection(Section({"{?SCRIPT", "Empty", "levelscript", "x", "END}"}));
  ASSERT_EQ(list().Count(), 1);
  EXPECT_TRUE(at(0).PSScript->Lines.empty());
  list().ReadScriptSection(
      Section({"{?SCRIPT", "My Script ", "LEVELSCRIPT", "begin", "end.", "third", "END}"}));
  ASSERT_EQ(list().Count(), 2);
  EXPECT_EQ(at(1).Name, "My Script ");
  EXPECT_EQ(at(1).Kind, skLevel);
  EXPECT_EQ(at(1).State, ssNew);
  EXPECT_EQ(at(1).PSScript->Lines, (std::vector<std::string>{"begin", "end."}));
  list().ReadScriptSection(Section({"{?SCRIPT", "o", "library", "begin end.", "x", "END}"}));
  EXPECT_EQ(at(2).Kind, skOther);
  EXPECT_NE(at(1).ID, at(2).ID);
  EXPECT_EQ(list().IndexOfID(at(2).ID), 2);
  EXPECT_EQ(list().IndexOfID(-5), -1);
}

TEST_F(ScriptsTest, SectionWithoutNameAndTypeIsACriticalError) {
  // With neither name nor type the reader reports through a message box, which the fixture
  // collects in boxes. The four-line section in the test above is skipped without adding a script.
  list().ReadScriptSection(Section({"{?SCRIPT", "END}"}));
  EXPECT_EQ(list().Count(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Critical error: Error loading script data");
}

TEST_F(ScriptsTest, LevelScriptsRunTheirMainBlockOtherScriptsOnlyCompile) {
  AddSection("lvl", "levelscript", {"begin Log('main'); end."});
  AddSection("other", "whatever", {"begin Log('never'); end."});
  AddSection("broken", "levelscript", {"begin foo; end."});
  // One call takes the scripts to three different states: the level script is compiled, executed
  // and started, the other kind stops after compiling, and the one with the unknown identifier
  // stays new.
  list().StartLevelScripts();
  EXPECT_EQ(at(0).State, ssRunning);
  EXPECT_FALSE(at(0).HasRun);
  EXPECT_EQ(at(1).State, ssCompiled);
  EXPECT_EQ(at(2).State, ssNew);
  EXPECT_TRUE(LogHas("LOG> (Script lvl): main"));
  EXPECT_FALSE(LogHas("LOG> (Script other): never"));
  EXPECT_TRUE(LogHas("LOG> Error in script: [Error] (1:7): Unknown identifier 'foo'"));
  // Without RUN the script stays running and does nothing per frame.
  list().UpdateScripts(0.1f);
  EXPECT_EQ(at(0).State, ssRunning);
  EXPECT_EQ(LogCount("LOG> (Script lvl): main"), 1);
}

TEST_F(ScriptsTest, RunDecidesWhetherTheScriptKeepsRunning) {
  // RUN is found in any letter case and its parameter may have any name. The global n keeps its
  // value between frames, so three frames of 0.5 end with "3 0.5" in the log.
  AddSection("keep", "levelscript",
             {"var n: Integer;", "function RUN(dt: Single): Integer;",
              "begin n := n + 1; Log(IntToStr(n) + ' ' + FloatToStr(dt)); Result := 1; end;",
              "begin end."});
  AddSection("zero", "levelscript",
             {"function Run(DeltaTime: Single): Integer; begin Log('z'); Result := 0; end;",
              "begin end."});
  AddSection("neg", "levelscript",
             {"function Run(DeltaTime: Single): Integer; begin Log('n'); Result := -5; end;",
              "begin end."});
  list().StartLevelScripts();
  for (int k = 0; k < 3; ++k) list().UpdateScripts(0.5f);
  EXPECT_EQ(at(0).State, ssRunning);
  EXPECT_TRUE(LogHas("LOG> (Script keep): 3 0.5"));
  EXPECT_EQ(at(1).State, ssStopped);
  EXPECT_EQ(at(2).State, ssStopped);
  // One line after three frames shows that a stopped script is not called again. A result of 0 and
  // a negative one have the same effect.
  EXPECT_EQ(LogCount("LOG> (Script zero): z"), 1);
  EXPECT_EQ(LogCount("LOG> (Script neg): n"), 1);
  // A stopped level script is compiled, executed and started again by the next start.
  list().StartLevelScripts();
  EXPECT_EQ(at(1).State, ssRunning);
}

TEST_F(ScriptsTest, RunWithTheWrongSignatureIsNoRun) {
  // Each script misses the expected form in one way: a String result, no result, a var parameter,
  // no parameter. All four still compile and start; they just get no frame call.
  AddSection("a", "levelscript", {"function Run(dt: Single): String; begin end;", "begin end."});
  AddSection("b", "levelscript", {"procedure Run(dt: Single); begin end;", "begin end."});
  AddSection("c", "levelscript",
             {"function Run(var dt: Single): Integer; begin end;", "begin end."});
  AddSection("d", "levelscript", {"function Run: Integer; begin Result := 1; end;", "begin end."});
  list().StartLevelScripts();
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(at(i).HasRun) << i;
    EXPECT_EQ(at(i).State, ssRunning) << i;
  }
}

TEST_F(ScriptsTest, RuntimeErrorsInMainBlockAndRunFailTheScript) {
  // z starts at 0, so the main block divides by zero. The error position is that of the div
  // operator, column 14, not the start of the statement.
  AddSection("main err", "levelscript", {"var z: Integer;", "begin z := 1 div z; end."});
  AddSection("run err", "levelscript",
             {"var a: array of Integer;",
              "function Run(dt: Single): Integer; begin a[3] := 1; Result := 1; end;",
              "begin end."});
  list().StartLevelScripts();
  EXPECT_EQ(at(0).State, ssFailed);
  EXPECT_TRUE(LogHas("ERROR> Runtime error in script \"main err\""));
  EXPECT_TRUE(LogHas("LOG> [Runtime error] (2:14): Division by zero"));
  // The main block of this script is harmless, so it starts normally and fails only when the first
  // frame calls Run, which writes to element 3 of an empty array.
  EXPECT_EQ(at(1).State, ssRunning);
  list().UpdateScripts(0.1f);
  EXPECT_EQ(at(1).State, ssFailed);
  EXPECT_TRUE(LogHas("ERROR> Runtime error in script \"run err\""));
  list().UpdateScripts(0.1f); // a failed script is not called again
  EXPECT_EQ(LogCount("ERROR> Runtime error in script \"run err\""), 1);
}

TEST_F(ScriptsTest, ExecuteOutsideStateOneDoesNothing) {
  AddSection("s", "levelscript", {"begin Log('ran'); end."});
  // True means that no run-time error occurred, not that the main block ran: outside the compiled
  // state Execute returns at once with true.
  EXPECT_TRUE(at(0).Execute()); // state 0
  EXPECT_FALSE(LogHas("LOG> (Script s): ran"));
  ASSERT_TRUE(at(0).Compile());
  at(0).Start();
  EXPECT_TRUE(at(0).Execute()); // state 3
  EXPECT_FALSE(LogHas("LOG> (Script s): ran"));
  // Putting the state back by hand is enough to run the main block; no second compile is needed.
  at(0).State = ssCompiled;
  EXPECT_TRUE(at(0).Execute());
  EXPECT_TRUE(LogHas("LOG> (Script s): ran"));
  at(0).Stop(); // only state 3 stops
  EXPECT_EQ(at(0).State, ssCompiled);
}

TEST_F(ScriptsTest, RemoveScriptsKeepsMainScriptsInOrder) {
  // The two level scripts stand next to each other on purpose: a removal loop that moves on after
  // deleting l1 would skip l2, which has taken its index.
  for (const char* n : {"m1", "l1", "l2", "m2"}) list().AddScript(n);
  at(0).Kind = skMain;
  at(1).Kind = skLevel;
  at(2).Kind = skLevel;
  at(3).Kind = skMain;
  list().RemoveScripts(false);
  ASSERT_EQ(list().Count(), 2);
  EXPECT_EQ(at(0).Name, "m1");
  EXPECT_EQ(at(1).Name, "m2");
  list().RemoveScripts(true);
  EXPECT_EQ(list().Count(), 0);
}

TEST_F(ScriptsTest, LoadFromFile) {
  WriteFile("Scripts/Good.pas", "function RUN(dt: Single): Integer;\nbegin Result := 1; end;\n"
                                "begin Log('loaded'); end.\n");
  WriteFile("Scripts/Bad.pas", "begin\n  x := 1;\nend.\n");
  // The file is found although its letter case differs, and the script keeps the name exactly as
  // given. One LoadFromFile call compiles the source, runs the main block and starts the script;
  // the flag chooses between a level script (false) and a main script (true).
  int g = list().AddScript("Scripts\\good.PAS");
  EXPECT_TRUE(at(g).LoadFromFile("Scripts\\good.PAS", false));
  EXPECT_EQ(at(g).Kind, skLevel);
  EXPECT_EQ(at(g).State, ssRunning);
  EXPECT_TRUE(at(g).HasRun);
  EXPECT_TRUE(LogHas("LOG> Script loaded: Scripts\\good.PAS"));
  EXPECT_TRUE(LogHas("LOG> (Script Scripts\\good.PAS): loaded"));

  int b = list().AddScript("Scripts/Bad.pas");
  EXPECT_FALSE(at(b).LoadFromFile("Scripts/Bad.pas", true));
  // The kind is already set when compilation fails, but the state stays new. For a missing file,
  // further down, neither changes and nothing is logged.
  EXPECT_EQ(at(b).Kind, skMain);
  EXPECT_EQ(at(b).State, ssNew);
  EXPECT_TRUE(LogHas("LOG> Error in script: [Error] (2:3): Unknown identifier 'x'"));

  int m = list().AddScript("missing.pas");
  size_t lines = log->Memo1.size();
  EXPECT_FALSE(at(m).LoadFromFile("missing.pas", true));
  EXPECT_EQ(at(m).Kind, skOther);
  EXPECT_EQ(at(m).State, ssNew);
  EXPECT_EQ(log->Memo1.size(), lines);
}

TEST_F(ScriptsTest, ClearFromARunningLevelScriptRemovesItSafely) {
  AddSection("clearer", "levelscript",
             {"function Run(dt: Single): Integer;",
              "begin Log('before'); EngineClear; Log('after'); Result := 1; end;", "begin end."});
  AddSection(
      "next", "levelscript",
      {"function Run(dt: Single): Integer; begin Log('next'); Result := 1; end;", "begin end."});
  // The main script stands behind the two level scripts, so their removal moves it from index 2 to
  // 0 in the middle of the frame. It is compiled and started by hand here.
  int mainIndex = list().AddScript("main");
  at(mainIndex).Kind = skMain;
  at(mainIndex).PSScript->Lines = {
      "function Run(dt: Single): Integer; begin Log('main run'); Result := 1; end;", "begin end."};
  ASSERT_TRUE(at(mainIndex).Compile());
  at(mainIndex).Start();
  list().StartLevelScripts();
  list().UpdateScripts(0.1f);
  EXPECT_TRUE(LogHas("LOG> (Script clearer): before"));
  EXPECT_FALSE(LogHas("LOG> (Script clearer): after")); // stopped at its next step
  // Being removed while running ends the script early, but that does not count as a run-time
  // error.
  EXPECT_FALSE(LogHas("ERROR> Runtime error in script \"clearer\""));
  ASSERT_EQ(list().Count(), 1);
  EXPECT_EQ(at(0).Name, "main");
  // The list shrank under the loop; the main script runs again from the next frame on.
  int before = LogCount("LOG> (Script main): main run");
  list().UpdateScripts(0.1f);
  EXPECT_EQ(LogCount("LOG> (Script main): main run"), before + 1);
}

TEST_F(ScriptsTest, MainScriptMayClearTheScene) {
  int i = list().AddScript("main");
  at(i).Kind = skMain;
  // The counterpart to the test above: a main script survives its own EngineClear and carries on
  // with the next statement, while the level script added below is gone after the frame.
  at(i).PSScript->Lines = {"function Run(dt: Single): Integer;",
                           "begin EngineClear; Log('still here'); Result := 1; end;", "begin end."};
  ASSERT_TRUE(at(i).Compile());
  at(i).Start();
  list().AddScript("level");
  list().UpdateScripts(0.1f);
  ASSERT_EQ(list().Count(), 1);
  EXPECT_TRUE(LogHas("LOG> (Script main): still here"));
  EXPECT_EQ(at(0).State, ssRunning);
}

TEST_F(ScriptsTest, AScriptThatLoadsAMapIsNotCompiledWhileItRuns) {
  WriteFile("Maps/Empty.map", "Vessa3D v0.1 Alpha (DX9.2005)\r\n");
  // With this set, the end of the map load starts the level scripts, and the loader is one of them
  // while its own main block is still executing. The second compile is refused with a message, and
  // the first one stays in force, so HasRun is still true and the script goes on to log its line.
  engine->RunScriptsOnLoad = true;
  AddSection("loader", "levelscript",
             {"var n: Integer;",
              "function Run(dt: Single): Integer; begin Inc(n); Result := 1; end;",
              "begin if EngineLoadMap('Maps\\Empty.map') then Log('loaded'); end."});
  list().StartLevelScripts();
  EXPECT_TRUE(LogHas("LOG> (Script loader): loaded"));
  EXPECT_TRUE(LogHas("LOG> Error in script: [Error] (1:1): Cannot compile a script while it runs"));
  EXPECT_EQ(at(0).State, ssRunning);
  EXPECT_TRUE(at(0).HasRun);
  list().UpdateScripts(0.1f);
  EXPECT_EQ(at(0).State, ssRunning);
}

// A RUN that loads scripts (itself here) adds them for the next frame: the frame ends.
TEST_F(ScriptsTest, ScriptsLoadedDuringTheFramePassRunNextFrame) {
  for (const char* load : {"EngineLoadScript", "EngineLoadMainScript"}) {
    // The checks below use absolute counts, so the second load routine needs an empty list and an
    // empty log.
    list().RemoveScripts(true);
    log->Memo1.clear();
    WriteFile("Scripts/Self.pas",
              std::string("function RUN(dt: Single): Integer;\nbegin Log('run'); ") + load +
                  "('Scripts\\Self.pas'); Result := 1; end;\nbegin end.\n");
    int i = list().AddScript("Scripts\\Self.pas");
    ASSERT_TRUE(at(i).LoadFromFile("Scripts\\Self.pas", false));
    for (int frame = 1; frame <= 3; ++frame) {
      list().UpdateScripts(0.1f);
      // Each running copy adds one more copy, so the list doubles per frame: 2, 4, 8. The copies
      // present at the start of a frame run once, 1 + 2 + 4, which gives running totals of 1, 3
      // and 7. If new copies ran in the frame that added them, the totals would be higher and the
      // frame might not end.
      EXPECT_EQ(LogCount("LOG> (Script Scripts\\Self.pas): run"), (1 << frame) - 1) << load;
      EXPECT_EQ(list().Count(), 1 << frame) << load;
    }
  }
}

TEST_F(ScriptsTest, DemoScriptRunsItsFramesAndStops) {
  std::string text;
  ASSERT_TRUE(rtl::ReadFile(std::string(TARN_DATA) + "/Scripts/Demo.pas", text));
  // The demo is copied into the fixture's files under a short name, and that name is the one in
  // the log lines below.
  WriteFile("demo.pas", text);
  int i = list().AddScript("demo.pas");
  ASSERT_TRUE(at(i).LoadFromFile("demo.pas", false));
  // Ten frames are more than the five the demo uses, so the loop also passes over the script after
  // it has stopped.
  for (int k = 0; k < 10; ++k) list().UpdateScripts(1.0f / 60.0f);
  EXPECT_EQ(at(i).State, ssStopped);
  EXPECT_TRUE(LogHas("LOG> (Script demo.pas): Camera at 0.00 10.00 -95.00"));
  EXPECT_TRUE(LogHas("LOG> (Script demo.pas): Done after 5 frames"));
  // The demo adds a button to a window that does not exist. That only logs a line, and the script
  // still ends as stopped, not failed.
  EXPECT_TRUE(LogHas("LOG> Unable to find window Menu. Could not add button!"));
}

} // namespace

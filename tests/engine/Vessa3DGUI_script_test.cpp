// The GUI windows and the input bindings as level scripts reach them, on a whole engine.
#include "tests/support/engine_fixture.h"

#include <SDL.h>

#include "engine/Vessa3DScripts.h"

namespace {

// Scripts here run against a started engine, and the test then looks at the log or at engine
// state. InputActions is shared beyond the fixture, so it is emptied before the engine starts and
// again on the way out; otherwise one test's bindings would be counted in the next.
class GUIScriptTest : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InputActions.clear();
    InitEngine();
  }
  void TearDown() override {
    InputActions.clear();
    EngineFixture::TearDown();
  }
  // Adds a new script on every call, so script variables do not carry over and only engine state
  // links two runs. The index from AddScript picks the new one, since the name "t" repeats.
  // Compiler messages become test failures.
  bool RunScript(const std::vector<std::string>& lines) {
    int i = engine->ScriptList->AddScript("t");
    TVessa3D_Script& s = *engine->ScriptList->Scripts[i];
    s.PSScript->Lines = lines;
    if (!s.Compile()) {
      for (const auto& m : s.PSScript->Messages()) ADD_FAILURE() << m;
      return false;
    }
    return s.Execute();
  }
  // A left click at a point in percent of the 800 x 600 back buffer, as the window sends it.
  void Click(float px, float py) {
    // Time moves on by 50 at each reading, starting with 1050, so clicks get distinct times
    // without waiting.
    engine->GUI->GUIRoot.Clock = [this] { return now_ += 50; };
    for (app::MsgType t :
         {app::MsgType::MouseMove, app::MsgType::MouseDown, app::MsgType::MouseUp}) {
      app::Message m;
      m.Type = t;
      m.Button = 1;
      // One percent is 8 pixels across and 6 down, so Click(20, 20) lands on pixel (160, 120).
      m.X = int(px * 8);
      m.Y = int(py * 6);
      // The application hook sees the message first; the form gets it only when no hook is set or
      // the hook returns false.
      if (!(app::App().OnMessage && app::App().OnMessage(form.get(), m))) form->Dispatch(m);
    }
  }
  uint32_t now_ = 1000;
};

} // namespace

TEST_F(GUIScriptTest, AScriptSeesAClickUntilTheGUIIsDrawn) {
  engine->GUI->ActivateInput();
  ASSERT_TRUE(RunScript({"begin", "  GUIAddWindow('W', '', 10, 10, 50, 50, False);",
                         "  GUIAddButton('W', 'Go', '', 5, 5, 20, 10);",
                         "  GUISetText('W', 'Go', 'Start');",
                         "  Log('[' + GUIGetText('W', 'Go') + ']');", "end."}));
  EXPECT_TRUE(LogHas("LOG> (Script t): [Start]"));
  Click(20, 20); // the button spans 15..35 x 15..25
  ASSERT_TRUE(RunScript({"begin", "  Log('status ' + IntToStr(GUIGetStatus('W', 'Go')));",
                         "  GUISetVisible('W', '', False);",
                         "  if not GUIGetVisible('W', '') then Log('hidden');", "end."}));
  EXPECT_TRUE(LogHas("LOG> (Script t): status 1"));
  EXPECT_TRUE(LogHas("LOG> (Script t): hidden"));
  // The draw ends the life of a recorded click, even with the window already hidden.
  engine->GUI->Render();
  ASSERT_TRUE(RunScript({"begin", "  Log('after ' + IntToStr(GUIGetStatus('W', 'Go')));", "end."}));
  EXPECT_TRUE(LogHas("LOG> (Script t): after 0"));
  Click(20, 20); // hidden: no click
  ASSERT_TRUE(RunScript({"begin", "  Log('hidden click ' + IntToStr(GUIGetStatus('W', 'Go')));",
                         "  GUIDeleteWindow('W');", "end."}));
  EXPECT_TRUE(LogHas("LOG> (Script t): hidden click 0"));
  EXPECT_EQ(engine->GUI->WindowCount(), 0);
  // Nothing is asserted: the click only has to pass without reaching the deleted button.
  Click(20, 20); // the button's window is gone
  engine->GUI->GUIRoot.Deactivate();
}

TEST_F(GUIScriptTest, BindingsFollowThePolls) {
  app::Message activate;
  activate.Type = app::MsgType::Activate;
  form->Dispatch(activate);
  engine->Input->DravoInput->Initialize();
  engine->Input->DravoInput->Mouse()->SetEnabled(true);
  ASSERT_TRUE(RunScript(
      {"begin", "  InputBind('Fire', InputMakeKey(32));", "  InputBind('Look', 2055);", "end."}));
  input::Backend* dev = engine->Input->DravoInput->Backend();
  ASSERT_NE(dev, nullptr);
  // Raw state goes straight into the backend, and bindings change only when Update polls it.
  dev->KeyScancode(SDL_SCANCODE_SPACE, true);
  dev->MouseMotion(0, 7);
  engine->Input->Update();
  ASSERT_TRUE(RunScript({"var a: Integer;", "begin",
                         "  if InputGetAction('Fire', a) then Log('fire ' + IntToStr(a));",
                         "  if InputGetAction('Look', a) then Log('look ' + IntToStr(a));",
                         "  InputToLog;", "end."}));
  // A held key counts as active but carries no movement, so the script logs it with axis 0.
  EXPECT_TRUE(LogHas("LOG> (Script t): fire 0"));
  EXPECT_TRUE(LogHas("LOG> (Script t): look 7"));
  EXPECT_TRUE(LogHas("LOG> Action \"Fire\" binded to \"Space\""));
  EXPECT_TRUE(LogHas("LOG> Action \"Look\" binded to \"Mouse Y-axis\""));
  EXPECT_TRUE(LogHas("LOG> Total of 2 bindings!"));
}

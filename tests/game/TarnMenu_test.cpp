// Menu screens, click handling and the shop through the game harness, with real mouse messages
// routed through the GUI's filter.
#include <cmath>
#include <utility>

#include "engine/Vessa3DRender.h"
#include "platform/rtl/strings.h"
#include "tests/support/game_harness.h"

namespace {

// Drives the game's menu screens, pause window, shop, settings file and save slots from the
// player's side and checks what they leave behind. A test opens a screen with MainMenu, Shop or
// Menu().Show(mode, sound), clicks components found by window and component name, then compares
// the menu's mode, the ship, the played sounds, the GUI's window list or the files under Folder().
// These are shared by the whole running game, so a test clears or presets the values it is about
// to measure. A map load empties the window list and the textures, so pointers and texture indices
// have to be fetched after it.
class MenuTest : public GameHarness {
protected:
  // A level that runs until the test ends it: its exit lies far ahead.
  void Level() {
    // The marker has to be there even though it is never reached: a level without an exit marker
    // ends at once in the shop.
    WriteMarkerMap("Maps/Test.map", {Marker(1e6f, 0, 0, {"TARN_Game=exit", "NextMap=Next"})});
    Load("Maps\\Test.map");
    Frames(3);
  }
  // Goes through the GAME button and so starts a new game: health 75, money 10000, item 1 emptied,
  // next map Level1. Tests therefore set their own ship and map values after this call, never
  // before it.
  void Shop() {
    MainMenu();
    Press("MainMenu", "GAME");
  }
  // Gives null when the window or the component does not exist, so callers that dereference the
  // result rely on the screen being built. The pointer is borrowed from the window and dies with
  // it.
  TDravoGUIComponent* Part(const std::string& window, const std::string& name) {
    TVessa3D_GUIWindow* w = Window(window);
    if (!w) return nullptr;
    int32_t i = w->IndexOfComponent(name);
    return i == -1 ? nullptr : w->Panel->Components[size_t(i)];
  }
  // Clicks the middle of a component: one at X 1 with width 5 is hit at 3.5. It runs no frame
  // itself, so a test can queue several clicks for the same frame or prepare a painter before the
  // click is handled.
  void ClickOn(const std::string& window, const std::string& name) {
    TDravoGUIComponent* c = Part(window, name);
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on without
    // the click.
    ASSERT_NE(c, nullptr) << window << "/" << name;
    Click(c->X + c->Width / 2, c->Y + c->Height / 2);
  }
  // Buttons and labels keep their captions in separate classes, so the type is tried at run time.
  // Any other component, or null, yields "?", which shows up as a plain mismatch in the caller.
  static std::string CaptionOf(const TDravoGUIComponent* c) {
    if (auto* b = dynamic_cast<const TDravoButton*>(c)) return b->Caption;
    if (auto* l = dynamic_cast<const TDravoLabel*>(c)) return l->Caption;
    return "?";
  }
  // The text comes back with its \r\n line ends, so expected strings have to spell them out.
  std::string ReadText(const std::string& rel) {
    std::string s;
    rtl::ReadFile((Folder() / rel).string(), s);
    return s;
  }
};

// ---------------------------------------------------------------- screens

TEST_F(MenuTest, EveryScreenHasItsWindowComponentsAndTexts) {
  using Parts = std::vector<std::pair<std::string, std::string>>; // name, caption or text
  // One expected screen: the mode given to Show, the window it builds, the panel's place and size,
  // and its components.
  struct Case {
    uint8_t Mode;
    const char* Window;
    float X, Y, W, H;
    bool Dragable;
    // Order counts: entry i is compared with the panel's component i. That is also how two
    // components of the same name, such as both SUCCESS labels of mode 10, are told apart.
    Parts Components;
  };
  // Shared by modes 8 and 9, which differ in their title alone. The captions are bare because no
  // slot file exists yet; a saved slot would add its map name.
  const Parts slots = {{"Slot 1", "Slot 1"}, {"Slot 2", "Slot 2"}, {"Slot 3", "Slot 3"},
                       {"Slot 4", "Slot 4"}, {"Slot 5", "Slot 5"}, {"Close", "Close"}};
  // Puts the title before the slots, since the title is the window's first component; name and
  // caption are the same text.
  auto withTitle = [&](const char* title) {
    Parts p = {{title, title}};
    p.insert(p.end(), slots.begin(), slots.end());
    return p;
  };
  // Mode 1 has no row because it builds no window. The loading screen reaches past the edges on
  // both sides: it starts at -0.1 and ends at -0.1 + 100.2 = 100.1.
  const Case cases[] = {
      {0,
       "MainMenu",
       0,
       0,
       100,
       100,
       false,
       {{"GAME", "GAME"},
        {"OPTIONS", "OPTIONS"},
        {"CREDITS", "CREDITS"},
        {"QUIT", "QUIT"},
        {"", ""}}},
      {2,
       "CreditsWindow",
       30,
       20,
       40,
       60,
       true,
       {{"Credits", "Credits"},
        {"Credits1", "A 3D scrolling shoot-'em-up"},
        {"Credits2", "Made by the"},
        {"Credits3", ".T.A.R.N. team"},
        {"Credits4", "2026"},
        {"Credits5", "Thanks for playing"},
        {"Close", "Close"}}},
      {3, "LoadingScreen", -0.1f, -0.1f, 100.2f, 100.2f, false, {{"Loading", "... Loading ..."}}},
      {4,
       "GameOverScreen",
       0,
       0,
       100,
       100,
       false,
       {{"GAME OVER", "... GAME OVER ..."}, {"MENU", "MENU"}}},
      {5,
       "OptionsWindow",
       20,
       20,
       60,
       60,
       true,
       {{"Options", "Options"},
        {"Fullscreen resolution", "Fullscreen resolution"},
        {"ResolutionLabel", "ResolutionLabel"},
        {"Res<", "<"},
        {"Res>", ">"},
        {"FullScreenCB", ""},
        {"FullScreen", "FullScreen"},
        {"Detail", "Detail"},
        {"DetailLabel", "DetailLabel"},
        {"Det<", "<"},
        {"Det>", ">"},
        {"Close", "Close"}}},
      {6, "ShopWindow", 20, 20, 60, 60, true, {{"Shop", "Shop"},     {"YourMoneyLabel", "$0"},
                                               {"ItemLabel", "..."}, {"ExtraLabel", "(...)"},
                                               {"PriceLabel", "$0"}, {"SellPriceLabel", "$0"},
                                               {"Line1", ""},        {"Line2", ""},
                                               {"Line3", ""},        {"Line4", ""},
                                               {"Line5", ""},        {"YouHave", ""},
                                               {"Prev<", "<"},       {"Next>", ">"},
                                               {"Start", "Start"},   {"Buy", "Buy"},
                                               {"Sell", "Sell"},     {"Exit", "Exit"},
                                               {"Save", "Save"},     {"Load", "Load"}}},
      {7,
       "IngameWindow",
       20,
       40,
       60,
       20,
       true,
       {{"Pause", "Game pause"},
        {"Face your destination!", "Face your destination!"},
        {"Forfeit", "Forfeit"},
        {"Continue", "Continue"}}},
      {8, "SaveLoadWindow", 30, 20, 40, 60, true, withTitle("Load game")},
      {9, "SaveLoadWindow", 30, 20, 40, 60, true, withTitle("Save game")},
      {10,
       "GameOverScreen",
       0,
       0,
       100,
       100,
       false,
       {{"SUCCESS", "CONGRATULATIONS"}, {"SUCCESS", "YOUR DONE HERE"}, {"MENU", "MENU"}}},
  };
  MainMenu();
  for (const Case& c : cases) {
    // Modes 4 and 10 share one window name, and so do 8 and 9. Without clearing, the lookup could
    // find the window of an earlier row, and the count of one would not hold.
    Engine->GUI->Clear();
    Menu().Show(c.Mode, "");
    EXPECT_EQ(Menu().Mode, c.Mode);
    ASSERT_EQ(Engine->GUI->WindowCount(), 1) << int(c.Mode);
    TVessa3D_GUIWindow* w = Window(c.Window);
    ASSERT_NE(w, nullptr) << c.Window;
    const TDravoGUIPanel& panel = *w->Panel;
    EXPECT_FLOAT_EQ(panel.X, c.X) << c.Window;
    EXPECT_FLOAT_EQ(panel.Y, c.Y) << c.Window;
    EXPECT_FLOAT_EQ(panel.Width, c.W) << c.Window;
    EXPECT_FLOAT_EQ(panel.Height, c.H) << c.Window;
    EXPECT_EQ(panel.Dragable, c.Dragable) << c.Window;
    // Must stop the test on a mismatch, because the loop below indexes the panel by the expected
    // count.
    ASSERT_EQ(panel.Components.size(), c.Components.size()) << c.Window;
    for (size_t i = 0; i < c.Components.size(); ++i) {
      EXPECT_EQ(panel.Components[i]->Name, c.Components[i].first) << c.Window << " #" << i;
      EXPECT_EQ(CaptionOf(panel.Components[i]), c.Components[i].second) << c.Window << " #" << i;
    }
  }
}

TEST_F(MenuTest, LayoutDetailsTexturesAndPlacement) {
  MainMenu(); // a map load clears the textures: look them up after it
  // Loading a path again yields the index the menu's own components hold, so the indices can be
  // compared directly. An index of -1 stands for no texture.
  const int32_t button = Engine->Textures->Load("Textures\\GUI\\Button.tga");
  const int32_t active = Engine->Textures->Load("Textures\\GUI\\ButtonActive.tga");
  const int32_t logo = Engine->Textures->Load("Textures\\GUI\\Logo.tga");
  ASSERT_NE(button, -1);
  ASSERT_NE(logo, -1);
  EXPECT_EQ(Window("MainMenu")->Panel->TextureIndex, -1);
  TDravoGUIComponent* game = Part("MainMenu", "GAME");
  EXPECT_EQ(game->Texture, button);
  EXPECT_EQ(game->ActiveTexture, active);
  TDravoGUIComponent* logoPart = Part("MainMenu", "");
  EXPECT_EQ(logoPart->Texture, logo);
  // The logo has the same texture in both states, so it does not change its look the way a button
  // does.
  EXPECT_EQ(logoPart->ActiveTexture, logo);
  EXPECT_FLOAT_EQ(logoPart->Width, 60);

  Menu().Show(5, "");
  // Components stand relative to their window; plain buttons have no textures.
  TDravoGUIComponent* det = Part("OptionsWindow", "Det>");
  // The stored position is already a screen position: the window starts at 20, 20, so 70, 60 lies
  // 50 across and 40 down inside it. This is why ClickOn adds no window offset.
  EXPECT_FLOAT_EQ(det->X, 70);
  EXPECT_FLOAT_EQ(det->Y, 60);
  EXPECT_EQ(Part("OptionsWindow", "DetailLabel")->Texture, -1);
  auto* cb = dynamic_cast<TDravoButton*>(Part("OptionsWindow", "FullScreenCB"));
  ASSERT_NE(cb, nullptr);
  // A toggle keeps its Checked state after the click, which the settings tests depend on.
  EXPECT_TRUE(cb->Toggle);
  EXPECT_EQ(cb->Texture, button);

  // The comma operator finishes Show before Part runs; the label does not exist until the screen
  // is built.
  auto* loading =
      dynamic_cast<TDravoLabel*>((Menu().Show(3, ""), Part("LoadingScreen", "Loading")));
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->Align, 3);
  EXPECT_FLOAT_EQ(loading->Height, 6);
  EXPECT_NE(Window("LoadingScreen")->Panel->TextureIndex, -1); // the wallpaper
}

TEST_F(MenuTest, ShowActivatesInputPlaysItsSoundAndModesAboveTenBuildNothing) {
  MainMenu();
  EXPECT_TRUE(Engine->GUI->GUIRoot.Active);
  // Drops the sounds made while the menu was opened, so that the count below belongs to this Show
  // alone.
  sounds.clear();
  // The mode is stored and the sound played even though there is no screen to build for this
  // number.
  Menu().Show(11, "GUIClick");
  EXPECT_EQ(Menu().Mode, 11);
  EXPECT_EQ(Played("GUIClick"), 1);
  EXPECT_NE(Window("MainMenu"), nullptr); // nothing deleted, nothing built
  Menu().Show(1, "");
  // Mode 1 also builds nothing and leaves the main menu standing, so the count stays at one.
  EXPECT_EQ(Engine->GUI->WindowCount(), 1);
  Menu().Show(2, "");
  EXPECT_EQ(Engine->GUI->WindowCount(), 2); // credits over the main menu
}

// ---------------------------------------------------------------- main menu

TEST_F(MenuTest, GameStartsANewGameAndShowsTheShopOverTheMenuMap) {
  MainMenu();
  // These values differ from those of a new game, so the expectations below can hold only if GAME
  // resets the ship.
  Ship().Health = 30;
  Ship().Money = 5;
  Ship().Items[1].Count = 3;
  sounds.clear();
  Press("MainMenu", "GAME");
  EXPECT_FLOAT_EQ(Ship().Health, 75);
  EXPECT_EQ(Ship().Money, 10000);
  EXPECT_EQ(Ship().Items[1].Count, 0);
  EXPECT_EQ(Menu().NextMapPath, "Maps\\Level1.map");
  EXPECT_EQ(Menu().Mode, 6);
  EXPECT_EQ(Menu().ShopIndex, -4);
  // Shop items run from index -4 to 3. Item -4 is the energy module, whose Count is the rounded
  // health and not a number of pieces.
  EXPECT_EQ(Ship().Items[-4].Count, 75);
  EXPECT_EQ(Window("MainMenu"), nullptr);
  EXPECT_NE(Window("ShopWindow"), nullptr);
  EXPECT_EQ(Engine->MapProperties->FileName, "Maps\\Menu.map");
  EXPECT_FALSE(game->Running);
  EXPECT_EQ(Played("GUIClick"), 1);
}

TEST_F(MenuTest, OptionsClickedTwiceBuildOneWindowThatKeepsItsCheckBox) {
  MainMenu();
  Press("MainMenu", "OPTIONS");
  ASSERT_NE(Window("OptionsWindow"), nullptr);
  Press("OptionsWindow", "FullScreenCB");
  EXPECT_TRUE(Part("OptionsWindow", "FullScreenCB")->Checked);
  // Hides the window directly instead of pressing Close, which would also write and apply the
  // settings.
  Window("OptionsWindow")->SetVisible("", false);
  Press("MainMenu", "OPTIONS");
  EXPECT_EQ(Engine->GUI->WindowCount(), 2);
  EXPECT_TRUE(Window("OptionsWindow")->GetVisible(""));
  EXPECT_TRUE(Part("OptionsWindow", "FullScreenCB")->Checked);
  // One click sound for each press of OPTIONS; the check box between them makes none.
  EXPECT_EQ(Played("GUIClick"), 2);
  // A map load clears the window list: the next OPTIONS builds it afresh from the screen.
  MainMenu();
  Press("MainMenu", "OPTIONS");
  EXPECT_FALSE(Part("OptionsWindow", "FullScreenCB")->Checked);
}

TEST_F(MenuTest, ArrowsStopAtTheirEndsAndClickEachTime) {
  MainMenu();
  Menu().Show(5, "");
  // The labels are filled during a frame. Right after Show they still carry their own names as
  // captions.
  Frame();
  EXPECT_EQ(Text("OptionsWindow", "ResolutionLabel"), "640x400");
  EXPECT_EQ(Text("OptionsWindow", "DetailLabel"), "High");
  // The rows run in order on the same game and build on each other: Resolution starts at 0 and
  // climbs to 4, Detail starts at 2 and falls to 0. Reordering them changes the expected values.
  struct Case {
    const char* Button;
    // A pointer to member lets one loop check both settings; game->*c.Field reads the one that the
    // row names.
    int32_t TTARNGame::*Field;
    std::vector<int32_t> After; // after each of the presses
    const char* Label;
    const char* Caption; // after the last press
  } cases[] = {
      {"Res<", &TTARNGame::Resolution, {0, 0}, "ResolutionLabel", "640x400"},
      {"Res>", &TTARNGame::Resolution, {1, 2, 3, 4, 4}, "ResolutionLabel", "1280x1024"},
      {"Det>", &TTARNGame::Detail, {2}, "DetailLabel", "High"},
      {"Det<", &TTARNGame::Detail, {1, 0, 0}, "DetailLabel", "Low"},
  };
  for (const Case& c : cases) {
    for (int32_t expected : c.After) {
      // Cleared before each press, so a press against the end of the range must also give exactly
      // one click.
      sounds.clear();
      Press("OptionsWindow", c.Button);
      EXPECT_EQ(game->*c.Field, expected) << c.Button;
      EXPECT_EQ(Played("GUIClick"), 1) << c.Button;
    }
    EXPECT_EQ(Text("OptionsWindow", c.Label), c.Caption);
  }
}

TEST_F(MenuTest, OptionsCloseWritesHidesAndApplies) {
  // Holds a comment, a key the options window does not show, an old value and a second section, to
  // see what a save leaves alone.
  WriteFile("Settings.ini", "; kept\r\n[TARN]\r\nMipmapping=0\r\nDetail=2\r\n[Other]\r\nA=1\r\n");
  MainMenu();
  Menu().Show(5, "");
  // Detail goes from 2 to 1 and Resolution from 0 to 2, which is the 800x600 mode expected after
  // Close.
  Press("OptionsWindow", "Det<");
  Press("OptionsWindow", "Res>");
  Press("OptionsWindow", "Res>");
  Press("OptionsWindow", "FullScreenCB");
  EXPECT_FALSE(Engine->Screen->FullScreen); // nothing applies before Close
  Press("OptionsWindow", "Close");
  EXPECT_FALSE(Window("OptionsWindow")->GetVisible(""));
  EXPECT_TRUE(game->FullScreen);
  EXPECT_TRUE(Engine->Screen->FullScreen);
  EXPECT_EQ(Engine->Screen->Width, 800);
  EXPECT_EQ(Engine->Screen->Height, 600);
  // Known keys are changed in place and missing ones are added at the end of their own section,
  // before [Other]. Mipmapping and the comment line stay as they were.
  EXPECT_EQ(ReadText("Settings.ini"),
            "; kept\r\n[TARN]\r\nMipmapping=0\r\nDetail=1\r\nResolution=2\r\n"
            "FullScreen=1\r\n[Other]\r\nA=1\r\n");
  EXPECT_TRUE(boxes.empty());

  // Unchecked again: back to a window, and the file says so.
  Menu().Show(5, "");
  // The reused window still has its box checked from before, so this click clears it.
  Press("OptionsWindow", "FullScreenCB");
  Press("OptionsWindow", "Close");
  EXPECT_FALSE(Engine->Screen->FullScreen);
  EXPECT_NE(ReadText("Settings.ini").find("FullScreen=0\r\n"), std::string::npos);
}

TEST_F(MenuTest, GameWinsOverQuitInOneFrameAndQuitWritesNothing) {
  MainMenu();
  // Both clicks wait for the same frame. QUIT is clicked first, so it is not the order of clicks
  // that lets GAME win.
  ClickOn("MainMenu", "QUIT");
  ClickOn("MainMenu", "GAME");
  Frame(0.6f);
  EXPECT_FALSE(app::App().Terminated());
  EXPECT_EQ(Menu().Mode, 6);

  Press("ShopWindow", "Exit");
  ASSERT_NE(Window("MainMenu"), nullptr);
  sounds.clear();
  Press("MainMenu", "QUIT");
  EXPECT_TRUE(app::App().Terminated());
  EXPECT_TRUE(sounds.empty());
  // Settings are written when the options window closes, not when the program ends.
  EXPECT_FALSE(Exists("Settings.ini"));
}

TEST_F(MenuTest, CreditsCloseHidesAndTheNextShowReusesTheWindow) {
  MainMenu();
  Press("MainMenu", "CREDITS");
  TVessa3D_GUIWindow* credits = Window("CreditsWindow");
  ASSERT_NE(credits, nullptr);
  Press("CreditsWindow", "Close");
  EXPECT_FALSE(credits->GetVisible(""));
  Press("MainMenu", "CREDITS");
  // The same pointer shows that the hidden window was brought back and not built a second time.
  EXPECT_EQ(Window("CreditsWindow"), credits);
  EXPECT_TRUE(credits->GetVisible(""));
  EXPECT_EQ(Played("GUIClick"), 3);
}

TEST_F(MenuTest, GameOverAndSuccessMenuLeadToTheMainMenuOverTheirMap) {
  // Both modes build a GameOverScreen with a MENU button, so one set of checks serves for both.
  for (uint8_t mode : {4, 10}) {
    Load("\\Maps\\Gameover.map", false);
    Menu().Show(mode, "");
    sounds.clear();
    Press("GameOverScreen", "MENU");
    EXPECT_EQ(Menu().Mode, 0);
    EXPECT_NE(Window("MainMenu"), nullptr);
    // This window is deleted, unlike the credits and options windows, which are merely hidden on
    // Close.
    EXPECT_EQ(Window("GameOverScreen"), nullptr);
    // Going to the main menu loads no map; the name even keeps the leading backslash it was loaded
    // with.
    EXPECT_EQ(Engine->MapProperties->FileName, "\\Maps\\Gameover.map");
    EXPECT_EQ(Played("GUIClick"), 1);
  }
}

// ---------------------------------------------------------------- pause

TEST_F(MenuTest, PauseContinueAndEscAgain) {
  Level();
  Key(app::vk::Escape);
  EXPECT_EQ(Menu().Mode, 7);
  // Pausing slows time instead of stopping it: a frame of 1/60 s advances the game by about
  // 0.00000017 s.
  EXPECT_FLOAT_EQ(form->TimeScale, 0.00001f);
  ASSERT_NE(Window("IngameWindow"), nullptr);
  EXPECT_NE(Window("HUD"), nullptr); // the pause window comes over the HUD
  Press("IngameWindow", "Continue");
  EXPECT_FALSE(Window("IngameWindow")->GetVisible(""));
  EXPECT_FLOAT_EQ(form->TimeScale, 1);
  // Esc while paused shows the same window again and keeps the time scale.
  Key(app::vk::Escape);
  // The first Esc pauses again after Continue; this second one arrives while paused and must not
  // act as a toggle. The count of two windows is the HUD and the one reused pause window.
  Key(app::vk::Escape);
  EXPECT_EQ(Engine->GUI->WindowCount(), 2);
  EXPECT_TRUE(Window("IngameWindow")->GetVisible(""));
  EXPECT_FLOAT_EQ(form->TimeScale, 0.00001f);
  EXPECT_TRUE(game->Running);
}

// Draws through the GUI are recorded; the first one can run a callback inside the frame.
class RecordingPainter : public TVessa3D_QuadPainter {
public:
  // Called once, at the next quad drawn, and then dropped. Set it again to catch another draw.
  std::function<void()> OnDraw;
  void SetTexture(int32_t) override {}
  void DrawActorQuad(const TVec3&, const TVec3&, const TVec3&) override { Drawn(); }
  void DrawQuad(const TVessa3D_Quad&, const TVec3&, const TVec3&, const TVec3&) override {
    Drawn();
  }

private:
  // The callback is taken out and cleared before it runs, so a draw caused by the callback itself
  // cannot enter it again. The explicit nullptr is needed because a moved-from std::function is
  // left in an unspecified state.
  void Drawn() {
    if (!OnDraw) return;
    auto f = std::move(OnDraw);
    OnDraw = nullptr;
    f();
  }
};

TEST_F(MenuTest, ForfeitStartsANewGameOverTheMenuMapAndAnEscDuringItsLoadIsIgnored) {
  Level();
  Ship().Money = 123;
  Key(app::vk::Escape);
  RecordingPainter painter;
  std::string drawnOver, windowDrawn;
  // Starts as true so that the false expected below can come from nowhere but the callback.
  bool runningWhenDrawn = true;
  // The loading screen is drawn before the load; an Esc arrives meanwhile.
  ClickOn("IngameWindow", "Forfeit");
  painter.OnDraw = [&] {
    // Captures the state at the moment of drawing; after the frame the new map and the main menu
    // have already replaced it.
    drawnOver = Engine->MapProperties->FileName;
    windowDrawn = Engine->GUI->Windows.back()->Panel->Name;
    runningWhenDrawn = game->Running;
    Key(app::vk::Escape);
  };
  Engine->GUI->SetPainter(&painter);
  Frame(0.6f);
  // The painter is a local object that the GUI holds by pointer, so it has to be taken out before
  // the test leaves its scope.
  Engine->GUI->SetPainter(nullptr);
  EXPECT_EQ(drawnOver, "Maps\\Test.map");
  EXPECT_EQ(windowDrawn, "LoadingScreen");
  EXPECT_FALSE(runningWhenDrawn);
  EXPECT_EQ(Engine->MapProperties->FileName, "Maps\\Menu.map");
  // Had the Esc been taken, the mode would be 7, the time scale 0.00001 and a pause window would
  // stand beside the main menu.
  EXPECT_EQ(Menu().Mode, 0);
  EXPECT_EQ(Engine->GUI->WindowCount(), 1);
  EXPECT_NE(Window("MainMenu"), nullptr);
  EXPECT_FLOAT_EQ(form->TimeScale, 1);
  EXPECT_FALSE(game->Running);
  EXPECT_EQ(Ship().Money, 10000);
}

// ---------------------------------------------------------------- shop

TEST_F(MenuTest, ShopRules) {
  // An energy module costs 10000, adds 25 health up to a limit of 100, and sells for 5000. Buying
  // at 90 gives 100, not 115, and at 100 it is refused. Selling takes 25 but leaves no less than
  // 25: 80 becomes 55, 30 becomes 25, and at 26 the sale is refused. Other items change their
  // Count by one and sell for half their price.
  struct Case {
    const char* What;
    int32_t Index;
    float Health;
    int32_t Money, Count;
    const char* Button;
    const char* Sound;
    float HealthAfter;
    // CountAfter is not checked for energy rows, since the Count of item -4 follows the health.
    int32_t MoneyAfter, CountAfter;
  } cases[] = {
      {"energy at 90", -4, 90, 10000, 0, "Buy", "GUIBuyItem", 100, 0, 0},
      {"energy at 100", -4, 100, 50000, 0, "Buy", "GUIDisabled", 100, 50000, 0},
      {"energy, too poor", -4, 50, 9999, 0, "Buy", "GUIDisabled", 50, 9999, 0},
      {"energy to 75", -4, 50, 10000, 0, "Buy", "GUIBuyItem", 75, 0, 0},
      {"sell energy at 30", -4, 30, 0, 0, "Sell", "GUIBuyItem", 25, 5000, 0},
      {"sell energy at 26", -4, 26, 0, 0, "Sell", "GUIDisabled", 26, 0, 0},
      {"sell energy at 80", -4, 80, 1, 0, "Sell", "GUIBuyItem", 55, 5001, 0},
      {"scanner, exact money", -3, 75, 10000, 0, "Buy", "GUIBuyItem", 75, 0, 1},
      {"second scanner", -3, 75, 20000, 1, "Buy", "GUIBuyItem", 75, 10000, 2},
      {"booster, too poor", -2, 75, 19999, 0, "Buy", "GUIDisabled", 75, 19999, 0},
      {"last rocket launcher", 1, 75, 0, 1, "Sell", "GUIBuyItem", 75, 40000, 0},
      {"no rocket launcher", 1, 75, 0, 0, "Sell", "GUIDisabled", 75, 0, 0},
      {"the laser", 0, 75, 0, 1, "Sell", "GUIBuyItem", 75, Ship().Items[0].Price / 2, 0},
  };
  // The table has already read the laser's price by now; the expected money is half of it in
  // integer division.
  Shop();
  for (const Case& c : cases) {
    // Each row sets the whole state it depends on, so rows can be added or moved freely.
    Menu().ShopIndex = c.Index;
    Ship().Health = c.Health;
    Ship().Money = c.Money;
    if (c.Index != -4) Ship().Items[c.Index].Count = c.Count;
    sounds.clear();
    Press("ShopWindow", c.Button);
    // Comparing the whole list proves that one sound was played and no ordinary click came along
    // with it.
    EXPECT_EQ(sounds, std::vector<std::string>{c.Sound}) << c.What;
    EXPECT_FLOAT_EQ(Ship().Health, c.HealthAfter) << c.What;
    EXPECT_EQ(Ship().Money, c.MoneyAfter) << c.What;
    if (c.Index != -4) {
      EXPECT_EQ(Ship().Items[c.Index].Count, c.CountAfter) << c.What;
    }
  }
}

TEST_F(MenuTest, ShopIndexStopsAtItsEndsWithAClickEachTime) {
  Shop();
  EXPECT_EQ(Menu().ShopIndex, -4);
  sounds.clear();
  Press("ShopWindow", "Prev<");
  EXPECT_EQ(Menu().ShopIndex, -4);
  // Seven steps lead from -4 to 3, and the eighth press stays at 3. Together with the press of
  // Prev< that makes the nine clicks counted below.
  for (int32_t expected : {-3, -2, -1, 0, 1, 2, 3, 3}) {
    Press("ShopWindow", "Next>");
    EXPECT_EQ(Menu().ShopIndex, expected);
  }
  EXPECT_EQ(Played("GUIClick"), 9);
  EXPECT_EQ(Text("ShopWindow", "ItemLabel"), Ship().Items[3].Name);
  EXPECT_EQ(Text("ShopWindow", "ExtraLabel"), Ship().Items[3].Category);
  EXPECT_EQ(Text("ShopWindow", "Line1"), Ship().Items[3].Line1);
}

TEST_F(MenuTest, ShopTextsAndNumberFormats) {
  // Money is padded to seven digits and grouped in threes, so 0 reads $0,000,000, while larger
  // amounts simply grow. For energy, YouHave shows the health rounded half to even: 62.5 gives 62
  // and 63.5 gives 64. For other items it shows their Count.
  struct Case {
    int32_t Index;
    float Health;
    int32_t Money;
    const char* MoneyText;
    const char* YouHave;
  } cases[] = {
      {-4, 62.5f, 0, "$0,000,000", "You have 62"},
      {-4, 63.5f, 10000, "$0,010,000", "You have 64"},
      {-4, 99.4f, 1234567, "$1,234,567", "You have 99"},
      {1, 75, 12345678, "$12,345,678", "You have 0"},
      {-4, 75, 2147483647, "$2,147,483,647", "You have 75"},
  };
  Shop();
  for (const Case& c : cases) {
    Menu().ShopIndex = c.Index;
    Ship().Health = c.Health;
    Ship().Money = c.Money;
    // The shop's texts are refreshed by a frame, so changed fields are not visible before it.
    Frame();
    EXPECT_EQ(Text("ShopWindow", "YourMoneyLabel"), c.MoneyText);
    EXPECT_EQ(Text("ShopWindow", "YouHave"), c.YouHave);
  }
  Menu().ShopIndex = -4;
  Frame();
  // Prices are grouped like the money but not padded.
  EXPECT_EQ(Text("ShopWindow", "PriceLabel"), "Price $10,000");
  EXPECT_EQ(Text("ShopWindow", "SellPriceLabel"), "Sell price $5,000");
  EXPECT_EQ(Text("ShopWindow", "ItemLabel"), "Energy module");
  EXPECT_EQ(Text("ShopWindow", "ExtraLabel"), "(Health)");
  Menu().ShopIndex = 1;
  Frame();
  EXPECT_EQ(Text("ShopWindow", "PriceLabel"), "Price $80,000");
  EXPECT_EQ(Text("ShopWindow", "SellPriceLabel"), "Sell price $40,000");
}

TEST_F(MenuTest, ShowingTheShopRoundsHealthHalfToEven) {
  struct Case {
    float Health;
    // Ties go to the even neighbour, so 62.5 and 63.5 round in opposite directions. A health too
    // large for an int32_t ends at 2147483647 instead of overflowing.
    int32_t Count;
  } cases[] = {{62.5f, 62}, {63.5f, 64}, {74.4f, 74}, {100, 100}, {1e30f, 2147483647}};
  MainMenu();
  for (const Case& c : cases) {
    Ship().Health = c.Health;
    // Set away from the start so that the reset to -4 by Show can be seen.
    Menu().ShopIndex = 2;
    Menu().Show(6, "");
    EXPECT_EQ(Ship().Items[-4].Count, c.Count) << c.Health;
    EXPECT_EQ(Menu().ShopIndex, -4);
  }
}

TEST_F(MenuTest, OneClickBuysOnceEvenInFramesThatDoNotDrawTheGUI) {
  Shop();
  Menu().ShopIndex = -3;
  Ship().Money = 100000;
  // A window of a level script keeps its click for the script, which runs later in the frame.
  TVessa3D_GUIWindow* script = Engine->GUI->AddWindow("ScriptWindow", "", 0, 0, 10, 10, false);
  script->AddComponent(0, "Go", 1, 1, 5, 5, "", "");
  ClickOn("ScriptWindow", "Go");
  ClickOn("ShopWindow", "Buy");
  // The game's update without the engine frame that would draw the GUI and clear the clicks.
  game->Update(1.0f / 60);
  // The Buy click has to be used up by the first update; if it were left for the GUI to clear,
  // this second update would buy another scanner for 10000 more.
  game->Update(1.0f / 60);
  // Using up the shop's click must not touch other windows: clearing all clicks at once would lose
  // this one before the script saw it.
  EXPECT_EQ(script->GetStatus("Go"), 1);
  Frame();
  EXPECT_EQ(script->GetStatus("Go"), 0);
  EXPECT_EQ(Ship().Items[-3].Count, 1);
  EXPECT_EQ(Ship().Money, 90000);
  EXPECT_EQ(Played("GUIBuyItem"), 1);
}

TEST_F(MenuTest, ShopStartShowsTheLoadingScreenSelectsTheWeaponAndPlaysTheNextMap) {
  // The path is the one a new game sets as its next map, so Start finds this level. Its exit is
  // too far to be reached, so the level is still running when it is checked.
  WriteMarkerMap("Maps/Level1.map", {Marker(1e6f, 0, 0, {"TARN_Game=exit"})});
  Shop();
  // Must follow Shop, because starting a new game empties the items.
  Ship().Items[2].Count = 1; // a secondary weapon owned
  RecordingPainter painter;
  std::string drawnOver, windowDrawn;
  painter.OnDraw = [&] {
    drawnOver = Engine->MapProperties->FileName;
    windowDrawn = Engine->GUI->Windows.back()->Panel->Name;
  };
  Engine->GUI->SetPainter(&painter);
  Press("ShopWindow", "Start");
  Engine->GUI->SetPainter(nullptr);
  EXPECT_EQ(windowDrawn, "LoadingScreen");
  EXPECT_EQ(drawnOver, "Maps\\Menu.map");
  EXPECT_TRUE(game->Running);
  EXPECT_EQ(Engine->MapProperties->FileName, "Maps\\Level1.map");
  EXPECT_NE(Window("HUD"), nullptr);
  // Start selects the secondary weapon that the ship owns, although nothing was selected in the
  // shop.
  EXPECT_TRUE(Ship().Items[2].Selected);
  EXPECT_EQ(Ship().SecWeaponName, Ship().Items[2].Name);
  EXPECT_EQ(Played("GUIClick"), 2); // GAME and Start
}

TEST_F(MenuTest, ShopExitSaveAndLoad) {
  Shop();
  Ship().Money = 777;
  Press("ShopWindow", "Save");
  EXPECT_EQ(Menu().Mode, 9);
  // Saving and loading share one window name, so the title component is what tells them apart.
  EXPECT_EQ(Text("SaveLoadWindow", "Save game"), "Save game");
  Press("SaveLoadWindow", "Close");
  EXPECT_EQ(Menu().Mode, 6);
  EXPECT_NE(Window("ShopWindow"), nullptr);
  // Returning to the shop deletes this window, so the next Save or Load builds it again with fresh
  // captions.
  EXPECT_EQ(Window("SaveLoadWindow"), nullptr);
  Press("ShopWindow", "Load");
  EXPECT_EQ(Menu().Mode, 8);
  // A slot without a file: the refusal sound, and the load window stays.
  sounds.clear();
  Press("SaveLoadWindow", "Slot 4");
  EXPECT_EQ(sounds, std::vector<std::string>{"GUIDisabled"});
  EXPECT_EQ(Menu().Mode, 8);
  EXPECT_NE(Window("SaveLoadWindow"), nullptr);
  Press("SaveLoadWindow", "Close");
  Press("ShopWindow", "Exit");
  EXPECT_EQ(Menu().Mode, 0);
  EXPECT_NE(Window("MainMenu"), nullptr);
  EXPECT_EQ(Ship().Money, 777); // kept until GAME starts a new game
}

// ---------------------------------------------------------------- settings

TEST_F(MenuTest, SettingsFile) {
  // Without a file the game's values stay. With one, a missing or unreadable key gives Detail 0,
  // Resolution 0 and full screen on. Numbers out of range go to the nearest end, so Detail=7
  // becomes 2 and -1 becomes 0, but 99999999999 does not fit an int32_t and gives 0, not 4. A
  // blank before a number and the case of the section name do not matter.
  struct Case {
    const char* What;
    const char* File; // null: no file
    int32_t Detail, Resolution;
    bool FullScreen;
    int32_t MinFilter;
  } cases[] = {
      {"no file", nullptr, 2, 0, false, gfx::filter::Linear},
      {"only Detail=1", "[TARN]\r\nDetail=1\r\n", 1, 0, true, gfx::filter::Linear},
      {"FullScreen=0", "[TARN]\r\nFullScreen=0\r\n", 0, 0, false, gfx::filter::Linear},
      {"FullScreen=5", "[TARN]\r\nFullScreen=5\r\nResolution=3\r\n", 0, 3, true,
       gfx::filter::Linear},
      {"malformed", "[TARN]\r\nDetail=1x\r\nResolution= 2\r\nFullScreen=yes\r\n", 0, 2, true,
       gfx::filter::Linear},
      {"out of range", "[tarn]\r\nDetail=7\r\nResolution=-3\r\n", 2, 0, true, gfx::filter::Linear},
      {"big resolution", "[TARN]\r\nResolution=99999999999\r\nDetail=-1\r\n", 0, 0, true,
       gfx::filter::Linear},
      {"no mipmapping", "[TARN]\r\nMipmapping=0\r\nResolution=4\r\n", 0, 4, true, 0},
      {"another section", "[Other]\r\nDetail=1\r\n", 0, 0, true, gfx::filter::Linear},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Folder() / "Settings.ini");
    if (c.File) WriteFile("Settings.ini", c.File);
    // Restores the starting values, so that no row sees what the one before it loaded; the filter
    // would otherwise stay at 0 after the mipmapping row.
    game->Detail = 2;
    game->Resolution = 0;
    game->FullScreen = false;
    Engine->Render->MinFilter = gfx::filter::Linear;
    Menu().LoadSettings();
    EXPECT_EQ(game->Detail, c.Detail) << c.What;
    EXPECT_EQ(game->Resolution, c.Resolution) << c.What;
    EXPECT_EQ(game->FullScreen, c.FullScreen) << c.What;
    EXPECT_EQ(Engine->Render->MinFilter, c.MinFilter) << c.What;
  }
}

TEST_F(MenuTest, WithoutASettingsFileStartUpKeepsTheGamesValues) {
  EXPECT_EQ(game->Detail, 2); // the harness folder has no settings file
  EXPECT_FALSE(game->FullScreen);
  EXPECT_FALSE(Engine->Screen->FullScreen);
}

// A settings file that is there before the window is shown.
class StartUpSettingsTest : public MenuTest {
protected:
  // The file has to be written in this hook: by the time a test body runs, start-up has already
  // read the settings.
  void BeforeStart() override {
    WriteFile("Settings.ini", "[TARN]\r\nDetail=1\r\nResolution=3\r\nFullScreen=1\r\n"
                              "Mipmapping=0\r\n");
  }
};

TEST_F(StartUpSettingsTest, SettingsAreReadAtStartUp) {
  // Nothing has been drawn yet: the show event alone read the file and applied it.
  EXPECT_EQ(game->Detail, 1);
  EXPECT_EQ(game->Resolution, 3);
  EXPECT_TRUE(game->FullScreen);
  EXPECT_TRUE(Engine->Screen->FullScreen);
  // Resolution 3 stands for 1024x768 in the same list the options window steps through.
  EXPECT_EQ(Engine->Screen->Width, 1024);
  EXPECT_EQ(Engine->Screen->Height, 768);
  EXPECT_FALSE(form->ResizeEnabled);
  EXPECT_EQ(Engine->Render->MinFilter, 0);
  EXPECT_TRUE(form->IntroActive);
}

// ---------------------------------------------------------------- save slots

TEST_F(MenuTest, SlotRoundTrip) {
  Shop();
  Menu().NextMapPath = "\\Maps\\Level2.map";
  Ship().Health = 62.5f;
  Ship().Money = 123456;
  // Gives every item a different count, from 7 for item -3 to 13 for item 3, so swapped or shifted
  // items would be noticed.
  for (int32_t i = -3; i <= 3; ++i) Ship().Items[i].Count = i + 10;
  Press("ShopWindow", "Save");
  sounds.clear();
  Press("SaveLoadWindow", "Slot 3");
  EXPECT_EQ(sounds, std::vector<std::string>{"GUIClick"});
  EXPECT_EQ(Menu().Mode, 6); // back to the shop
  // Health is stored exactly as 62.5, while Item-4 holds the rounded 62. Loading takes the health
  // from its own line, so the fraction survives.
  EXPECT_EQ(ReadText("SaveGames/Slot3.save"),
            "[SaveGame]\r\nMap=\\Maps\\Level2.map\r\nHealth=62.5\r\nMoney=123456\r\n"
            "Item-4=62\r\nItem-3=7\r\nItem-2=8\r\nItem-1=9\r\nItem0=10\r\nItem1=11\r\n"
            "Item2=12\r\nItem3=13\r\n");
  // No temporary file is left beside it.
  int files = 0;
  // The .keep entry is not counted; one remaining file means that the slot itself is all the save
  // left.
  for (const auto& e : std::filesystem::directory_iterator(Folder() / "SaveGames"))
    files += e.path().filename() != ".keep";
  EXPECT_EQ(files, 1);

  Press("ShopWindow", "Exit");
  // Wipes the ship and the next map, so the values checked after loading can come only from the
  // slot file.
  Press("MainMenu", "GAME"); // a new game
  Press("ShopWindow", "Load");
  EXPECT_EQ(Text("SaveLoadWindow", "Slot 3"), "Slot 3 - Maps\\Level2");
  EXPECT_EQ(Text("SaveLoadWindow", "Slot 1"), "Slot 1");
  Press("SaveLoadWindow", "Slot 3");
  EXPECT_EQ(Menu().Mode, 6);
  EXPECT_EQ(Menu().NextMapPath, "\\Maps\\Level2.map");
  EXPECT_FLOAT_EQ(Ship().Health, 62.5f);
  EXPECT_EQ(Ship().Money, 123456);
  EXPECT_EQ(Ship().Items[-4].Count, 62); // the shop shows the rounded health again
  for (int32_t i = -3; i <= 3; ++i) EXPECT_EQ(Ship().Items[i].Count, i + 10);
}

TEST_F(MenuTest, SlotReadingDefaultsHealthAndKeptLines) {
  // A missing map gives Level1, and negative or unreadable money gives 0. Health falls back to 1
  // when it is missing, not a number, infinite or beyond the range of a float, as 1E300 is; a
  // small positive value such as 0.1 is kept.
  struct Case {
    const char* Slot;
    const char* Map;
    float Health;
    int32_t Money, Item3;
  } cases[] = {
      {"[SaveGame]\r\n", "Level1", 1.0f, 0, 0},
      {"[savegame]\r\nHealth=0.1\r\nMoney=-5\r\nItem3=x\r\n", "Level1", 0.1f, 0, 0},
      {"[SaveGame]\r\nHealth=NAN\r\nItem3=2\r\n", "Level1", 1.0f, 0, 2},
      {"[SaveGame]\r\nHealth=-INF\r\n", "Level1", 1.0f, 0, 0},
      {"[SaveGame]\r\nHealth=1E300\r\n", "Level1", 1.0f, 0, 0},
      {"[SaveGame]\r\nHealth=much\r\nMap=Maps\\Level1.map\r\n", "Maps\\Level1.map", 1.0f, 0, 0},
  };
  MainMenu();
  for (const Case& c : cases) {
    WriteFile("SaveGames/Slot2.save", c.Slot);
    Menu().LoadGame(TTARN_Menu::SlotPath(2));
    EXPECT_EQ(Menu().NextMapPath, c.Map) << c.Slot;
    EXPECT_FLOAT_EQ(Ship().Health, c.Health) << c.Slot;
    EXPECT_EQ(Ship().Money, c.Money) << c.Slot;
    EXPECT_EQ(Ship().Items[3].Count, c.Item3) << c.Slot;
  }
  // Saving over a file keeps its other lines and keys.
  WriteFile("SaveGames/Slot2.save", "; note\r\n[SaveGame]\r\nExtra=1\r\n[Mine]\r\nX=2\r\n");
  Menu().NextMapPath = "Maps\\Level1.map";
  Ship().Health = 0.1f;
  Menu().SaveGame(TTARN_Menu::SlotPath(2));
  std::string text = ReadText("SaveGames/Slot2.save");
  // rfind with position 0 matches at the very start or not at all, so this is a starts-with check.
  // The health is 0.1f widened to double and written with 15 significant digits, hence the tail
  // 1490116.
  EXPECT_EQ(text.rfind("; note\r\n[SaveGame]\r\nExtra=1\r\nMap=Maps\\Level1.map\r\n"
                       "Health=0.100000001490116\r\n",
                       0),
            0u)
      << text;
  // The new keys are added after Extra and end before the next section, which keeps its content.
  EXPECT_NE(text.find("Item3=0\r\n[Mine]\r\nX=2\r\n"), std::string::npos) << text;
}

TEST_F(MenuTest, SlotCaptions) {
  // The caption adds the text after the first backslash, without .map: Maps\Level1.map gives
  // Level1, while \Maps\Level2.map keeps its folder because its first backslash is the leading
  // one. A path without a backslash is used whole, as in a.map. When nothing is left before .map,
  // the dash still appears.
  struct Case {
    const char* File; // null: no file
    const char* Caption;
  } cases[] = {
      {nullptr, "Slot 1"},
      {"[SaveGame]\r\nMoney=5\r\n", "Slot 1"},
      {"[SaveGame]\r\nMap=\r\n", "Slot 1"},
      {"[SaveGame]\r\nMap=Maps\\Level1.map\r\n", "Slot 1 - Level1"},
      {"[SaveGame]\r\nMap=\\Maps\\Level2.map\r\n", "Slot 1 - Maps\\Level2"},
      {"[SaveGame]\r\nMap=Level1\r\n", "Slot 1"}, // no map: as an empty slot
      {"[SaveGame]\r\nMap=Maps\\.map\r\n", "Slot 1 - "},
      {"[SaveGame]\r\nMap=a.map\r\n", "Slot 1 - a"},
      {"[SaveGame]\r\nMap=.map\r\n", "Slot 1 - "},
  };
  MainMenu();
  for (const Case& c : cases) {
    // Each row starts without the file of the row before; otherwise a row with no file would show
    // an old caption.
    std::filesystem::remove(Folder() / "SaveGames" / "Slot1.save");
    if (c.File) WriteFile("SaveGames/Slot1.save", c.File);
    Menu().Show(8, "");
    EXPECT_EQ(Text("SaveLoadWindow", "Slot 1"), c.Caption) << (c.File ? c.File : "none");
  }
  // Without the window a caption goes nowhere.
  Engine->GUI->Clear();
  // Nothing is compared here: the call just has to return without a window to write to.
  Menu().ShowSlotInfo(TTARN_Menu::SlotPath(1), "Slot 1");
}

TEST_F(MenuTest, AFailedSaveShowsOneBoxAndKeepsTheSaveWindow) {
  // With the folder gone the slot file cannot be created, which makes the save fail.
  std::filesystem::remove_all(Folder() / "SaveGames");
  Shop();
  Press("ShopWindow", "Save");
  sounds.clear();
  Press("SaveLoadWindow", "Slot 1");
  // Further frames would bring up more boxes if the click were still pending or the save were
  // tried again.
  Frames(5);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Unable to write to " + (Folder() / "SaveGames" / "Slot1.save").string());
  EXPECT_FALSE(LogHas("ERROR> Unable to write to ")); // the box is the report
  EXPECT_EQ(Menu().Mode, 9);
  EXPECT_NE(Window("SaveLoadWindow"), nullptr);
  // The click sound belongs to a successful save, so a failed one stays silent and the box alone
  // tells the player.
  EXPECT_TRUE(sounds.empty());
  // Once the folder is back, the same window saves.
  std::filesystem::create_directories(Folder() / "SaveGames");
  Press("SaveLoadWindow", "Slot 1");
  EXPECT_EQ(Menu().Mode, 6);
  EXPECT_TRUE(Exists("SaveGames/Slot1.save"));
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MenuTest, AWriteStoppedBeforeItsRenameLeavesTheOldFiles) {
  const std::string oldSlot = "[SaveGame]\r\nMap=Maps\\Level1.map\r\nHealth=50\r\nMoney=1\r\n";
  const std::string oldSettings = "[TARN]\r\nDetail=0\r\n";
  WriteFile("SaveGames/Slot5.save", oldSlot);
  WriteFile("Settings.ini", oldSettings);
  Shop();
  Ship().Money = 999;
  Menu().NextMapPath = "\\Maps\\Other.map";
  int stops = 0;
  // Returning false stops a write just before the new file takes the place of the old one. The
  // counter shows that both the slot and the settings pass through this point.
  BeforeFileReplace = [&] {
    ++stops;
    return false;
  };
  Menu().SaveGame(TTARN_Menu::SlotPath(5));
  Menu().SaveSettings();
  // Cleared so that the next save can finish, and because the callback refers to the local
  // counter.
  BeforeFileReplace = nullptr;
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(ReadText("SaveGames/Slot5.save"), oldSlot);
  EXPECT_EQ(ReadText("Settings.ini"), oldSettings);
  // The next save goes through, over whatever the stopped one left behind.
  Menu().SaveGame(TTARN_Menu::SlotPath(5));
  EXPECT_NE(ReadText("SaveGames/Slot5.save").find("Money=999\r\n"), std::string::npos);
}

TEST_F(MenuTest, MapPathsMustStayInTheProgramFolder) {
  // Both kinds of slash separate the parts of a path, and one leading backslash is accepted. A
  // part that is exactly .. is refused even where the result would stay inside, as in
  // Maps/../x.map, while ..map is an ordinary file name. Empty paths, a leading slash, a double
  // backslash and a drive letter are refused as well.
  struct Case {
    const char* Path;
    bool Safe;
  } cases[] = {
      {"Maps\\Level1.map", true},
      {"\\Maps\\Level2.map", true},
      {"Maps/Level1.map", true},
      {"Level1", true},
      {"Maps\\..map", true},
      {"", false},
      {"\\", false},
      {"..\\x.map", false},
      {"Maps\\..\\..\\x.map", false},
      {"\\..\\x.map", false},
      {"Maps/../x.map", false},
      {"/etc/passwd", false},
      {"\\\\server\\x.map", false},
      {"C:\\x.map", false},
      {"Maps\\..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeMapPath(c.Path), c.Safe) << c.Path;

  // A slot that names a map outside: loaded as a missing map.
  MainMenu();
  WriteFile("SaveGames/Slot1.save", "[SaveGame]\r\nMap=..\\..\\secret.map\r\nMoney=3\r\n");
  Menu().LoadGame(TTARN_Menu::SlotPath(1));
  // A refused map empties the path, but the rest of the slot is still loaded, as the money shows.
  EXPECT_EQ(Menu().NextMapPath, "");
  EXPECT_EQ(Ship().Money, 3);
  EXPECT_TRUE(LogHas("ERROR> Map path refused: ..\\..\\secret.map"));

  // An exit's next map that climbs out is never handed to the loader.
  Menu().NextMapPath = "\\Maps\\..\\..\\" + Folder().filename().string() + "\\Maps\\Level1.map";
  // Opens the shop directly, because the GAME button would set the next map back to Level1.
  Menu().Show(6, "");
  Press("ShopWindow", "Start");
  // The level starts on an empty scene, as for a missing map, and without an exit marker it
  // ends at once in the shop.
  EXPECT_TRUE(LogHas("ERROR> Map path refused: \\Maps\\..\\..\\"));
  EXPECT_TRUE(LogHas("ERROR> Unable to find file "));
  EXPECT_FALSE(LogHas("File loaded: \\Maps\\..\\"));
  EXPECT_EQ(Menu().Mode, 6);
}

} // namespace

/*
 * Builds the menu windows from constant layout tables and turns clicks on them into mode changes,
 * map loads and settings. Show records the mode and builds or reveals its window; HandleInput then
 * polls the open windows by name each frame and calls Show again when a click asks for another
 * screen. As such a call can delete the window being polled, generation_ counts the deletions, and
 * a Poll gives up its window pointer once the count has moved on. Layout, build and polling code
 * are tied together by the window and component names, which must match exactly.
 */
#include "game/TarnMenu.h"

#include <algorithm>
#include <array>

#include "engine/Vessa3DEngine.h"
#include "game/TarnConst.h"
#include "game/TarnGame.h"
#include "game/TarnMenuLayout.h"
#include "platform/rtl/strconv.h"

namespace {

// These two are the defaults for buttons and check boxes whose layout row names no texture.
constexpr const char* kButton = "Textures\\GUI\\Button.tga";
constexpr const char* kButtonActive = "Textures\\GUI\\ButtonActive.tga";
constexpr const char* kLogo = "Textures\\GUI\\Logo.tga";
constexpr const char* kWindow = "Textures\\GUI\\Window.tga";
// Tiny but above 0, so time almost stands still: a frame of 0.016 s counts as 0.00000016 s.
// TTARNGame::Paused sees it as a scale below 1.
constexpr float kPausedTimeScale = 0.00001f;

using P = MenuPart;

// The names are what PollMainMenu asks for, so a renamed button no longer reacts. The last row is
// the logo, which has no name and is not polled.
const MenuPart kMainMenu[] = {
    {P::Button, "GAME", 2, 91, 26, 8, nullptr},
    {P::Button, "OPTIONS", 25.5f, 91, 26, 8, nullptr},
    {P::Button, "CREDITS", 49, 91, 26, 8, nullptr},
    {P::Button, "QUIT", 72.5f, 91, 26, 8, nullptr},
    {P::Button, "", 20, 5, 60, 15, nullptr, kLogo, kLogo},
};

const MenuPart kCredits[] = {
    {P::Label, "Credits", 2, 2, 4, 0, "Credits"},
    {P::Label, "Credits1", 20, 15, 3, 3, "A 3D scrolling shoot-'em-up"},
    {P::Label, "Credits2", 20, 20, 4, 3, "Made by the"},
    {P::Label, "Credits3", 20, 25, 4, 3, ".T.A.R.N. team"},
    {P::Label, "Credits4", 20, 35, 3, 3, "2026"},
    {P::Label, "Credits5", 20, 40, 4, 3, "Thanks for playing"},
    {P::Button, "Close", 10, 50, 20, 5, nullptr},
};

const MenuPart kLoading[] = {
    {P::Label, "Loading", 50, 75, 6, 3, "... Loading ..."},
};

const MenuPart kGameOver[] = {
    {P::Label, "GAME OVER", 50, 80, 6, 3, "... GAME OVER ..."},
    {P::Button, "MENU", 35, 91, 30, 8, nullptr},
};

// Both labels bear the same name.
const MenuPart kSuccess[] = {
    {P::Label, "SUCCESS", 50, 10, 6, 3, "CONGRATULATIONS"},
    {P::Label, "SUCCESS", 50, 80, 6, 3, "YOUR DONE HERE"},
    {P::Button, "MENU", 35, 91, 30, 8, nullptr},
};

// ResolutionLabel and DetailLabel have no text here because PollOptions writes it on each poll.
const MenuPart kOptions[] = {
    {P::Label, "Options", 2, 2, 4, 0, "Options"},
    {P::Plain, "Fullscreen resolution", 15, 10, 30, 5, nullptr},
    {P::Plain, "ResolutionLabel", 15, 15, 30, 5, nullptr},
    {P::Button, "Res<", 5, 15, 5, 5, "<"},
    {P::Button, "Res>", 50, 15, 5, 5, ">"},
    {P::Check, "FullScreenCB", 5, 25, 5, 5, ""},
    {P::Plain, "FullScreen", 10, 25, 20, 5, nullptr},
    {P::Plain, "Detail", 15, 35, 30, 5, nullptr},
    {P::Plain, "DetailLabel", 15, 40, 30, 5, nullptr},
    {P::Button, "Det<", 5, 40, 5, 5, "<"},
    {P::Button, "Det>", 50, 40, 5, 5, ">"},
    {P::Button, "Close", 20, 50, 20, 5, nullptr},
};

const MenuPart kPause[] = {
    {P::Label, "Pause", 2, 1, 3, 0, "Game pause"},
    {P::Plain, "Face your destination!", 0, 6, 60, 5, nullptr},
    {P::Button, "Forfeit", 10, 14, 20, 5, nullptr},
    {P::Button, "Continue", 30, 14, 20, 5, nullptr},
};

// The load and save windows: the same five slots and Close under their own caption.
// clang-format off
constexpr std::array<MenuPart, 7> SlotWindow(const char* caption) {
  // The caption serves as both name and text of the label. The slot names must stay "Slot 1" to
  // "Slot 5", since Build and PollSaveLoad put the same strings together from the slot number.
  return {{
      {P::Label,  caption,  2,  2,  4,  0, caption},
      {P::Button, "Slot 1", 5,  10, 30, 5, nullptr},
      {P::Button, "Slot 2", 5,  18, 30, 5, nullptr},
      {P::Button, "Slot 3", 5,  26, 30, 5, nullptr},
      {P::Button, "Slot 4", 5,  34, 30, 5, nullptr},
      {P::Button, "Slot 5", 5,  42, 30, 5, nullptr},
      {P::Button, "Close",  10, 50, 20, 5, nullptr},
  }};
}
// clang-format on
constexpr auto kLoadGame = SlotWindow("Load game");
// Both slot layouts open under the window name SaveLoadWindow, so only Mode tells whether a slot
// click loads or saves.
constexpr auto kSaveGame = SlotWindow("Save game");

// clang-format off
const MenuWindow kScreens[] = {
    {"MainMenu",       "",                               0,     0,     100,    100,    false, kMainMenu},
    {"CreditsWindow",  kWindow,                          30,    20,    40,     60,     true,  kCredits},
    {"LoadingScreen",  "Textures\\GUI\\Wallpaper.jpg",   -0.1f, -0.1f, 100.2f, 100.2f, false, kLoading},
    {"GameOverScreen", "",                               0,     0,     100,    100,    false, kGameOver},
    {"OptionsWindow",  kWindow,                          20,    20,    60,     60,     true,  kOptions},
    {"IngameWindow",   "Textures\\GUI\\WindowSmall.tga", 20,    40,    60,     20,     true,  kPause},
    {"SaveLoadWindow", kWindow,                          30,    20,    40,     60,     true,  kLoadGame},
    {"SaveLoadWindow", kWindow,                          30,    20,    40,     60,     true,  kSaveGame},
    {"GameOverScreen", "",                               0,     0,     100,    100,    false, kSuccess},
};
// clang-format on

// What each mode 0..10 shows: an entry of kScreens, kNone or kShop, and whether it is built once
// and shown again while it exists, instead of after deleting all windows.
constexpr int8_t kNone = -1, kShop = -2;
// kModes is indexed by the mode number, so its rows must keep the order of the mode constants.
// Screen is an index into kScreens, or negative for the two special cases, and must therefore stay
// signed.
struct ModeEntry {
  int8_t Screen;
  bool Once;
};
// clang-format off
constexpr ModeEntry kModes[mmSuccess + 1] = {
    {0,     false}, // mmMainMenu
    {kNone, false}, // mmNone
    {1,     true},  // mmCredits
    {2,     false}, // mmLoadingScreen
    {3,     false}, // mmGameOver
    {4,     true},  // mmOptions
    {kShop, false}, // mmShop
    {5,     true},  // mmPause
    {6,     false}, // mmLoadGame
    {7,     false}, // mmSaveGame
    {8,     false}, // mmSuccess
};
// clang-format on

// The windows this menu polls, in polling order.
constexpr const char* kMenuWindows[] = {"MainMenu",    "GameOverScreen", "OptionsWindow",
                                        "ShopWindow",  "SaveLoadWindow", "CreditsWindow",
                                        "IngameWindow"};

// Windows outside the list, such as the HUD, keep their statuses untouched by the menu's
// bookkeeping.
bool IsMenuWindow(const TVessa3D_GUIWindow& w) {
  if (!w.Panel) return false;
  for (const char* name : kMenuWindows)
    if (w.Panel->Name == name) return true;
  return false;
}

TDravoGUIComponent* Component(TVessa3D_GUIWindow& w, const char* name) {
  int32_t i = w.IndexOfComponent(name);
  return i == -1 ? nullptr : w.Panel->Components[size_t(i)];
}

// Clamps to the table: with n = 5, index -2 gives entry 0 and index 7 gives entry 4. n must be at
// least 1.
const char* NameAt(const char* const* table, size_t n, int32_t index) {
  return table[index < 0 ? 0 : (size_t(index) >= n ? n - 1 : size_t(index))];
}

} // namespace

// The window stays owned by the GUI; the pointer must not be used after the windows are deleted.
TVessa3D_GUIWindow* FindWindow(const char* name) {
  int32_t i = Engine->GUI->IndexOfWindow(name);
  return i == -1 ? nullptr : Engine->GUI->Windows[size_t(i)].get();
}

TVessa3D_GUIWindow* BuildMenuWindow(const MenuWindow& layout) {
  TVessa3D_GUIWindow* w = Engine->GUI->AddWindow(layout.Name, layout.Texture, layout.X, layout.Y,
                                                 layout.W, layout.H, layout.Dragable);
  if (!w) return nullptr;
  for (const MenuPart& p : layout.Parts) {
    if (p.Kind == MenuPart::Label) {
      w->AddLabel(p.Name, p.Text, p.X, p.Y, p.W, uint8_t(p.H));
      continue;
    }
    const bool textured = p.Kind != MenuPart::Plain;
    // Only a null texture takes the default; an empty string counts as given and is passed on.
    // Plain parts default to no texture.
    const char* normal = p.Texture ? p.Texture : (textured ? kButton : "");
    const char* active = p.ActiveTexture ? p.ActiveTexture : (textured ? kButtonActive : "");
    w->AddComponent(p.Kind == MenuPart::Check ? ckCheckBox : ckButton, p.Name, p.X, p.Y, p.W, p.H,
                    normal, active);
    // An empty text is still set, as for the full-screen check box; only null skips the call.
    if (p.Text) w->SetText(p.Name, p.Text);
  }
  return w;
}

// ---------------------------------------------------------------- polling

TTARN_Menu::Poll::Poll(TTARN_Menu& menu, const char* window)
    : menu_(menu), window_(FindWindow(window)), generation_(menu.generation_) {}

// The counts are compared before the pointer is handed out. A poll begun at generation 4 that
// opens the main menu moves the count to 5, and from then on gets null instead of the deleted
// window.
TVessa3D_GUIWindow* TTARN_Menu::Poll::Live() const {
  return menu_.generation_ == generation_ ? window_ : nullptr;
}

// False when the window was not open or has been deleted during this poll, so a branch taken on
// true may use Live() without a test.
bool TTARN_Menu::Poll::Clicked(const char* component) const {
  TVessa3D_GUIWindow* w = Live();
  return w && w->GetStatus(component) == 1;
}

// ---------------------------------------------------------------- screens

void TTARN_Menu::PlayMenuSound(const std::string& name) {
  if (!name.empty()) Engine->Sound->PlayByName(name);
}

void TTARN_Menu::DeleteAllWindows() {
  Engine->GUI->Clear();
  ++generation_;
}

// Mode is stored even when it is beyond the table; the range test below then keeps Build from
// indexing past kModes.
void TTARN_Menu::Show(uint8_t mode, const std::string& sound) {
  Mode = mode;
  PlayMenuSound(sound);
  Engine->GUI->ActivateInput();
  if (mode > mmSuccess) return;
  Build(mode);
}

void TTARN_Menu::Build(uint8_t mode) {
  const ModeEntry& m = kModes[mode];
  if (m.Screen == kNone) return;
  // Set before the window lookup, so that reopening an existing pause window stops time as well.
  if (mode == mmPause) TheGame()->Host->SetTimeScale(kPausedTimeScale);
  if (m.Screen == kShop) {
    BuildShop();
    return;
  }
  const MenuWindow& layout = kScreens[size_t(m.Screen)];
  // A window hidden by its Close or Continue button is only shown again, over whatever else is
  // open, with its components as they were left.
  if (m.Once) {
    if (TVessa3D_GUIWindow* w = FindWindow(layout.Name)) {
      w->SetVisible("", true);
      return;
    }
  } else {
    DeleteAllWindows();
  }
  TVessa3D_GUIWindow* w = BuildMenuWindow(layout);
  if (!w) return;
  // Reached only on a fresh build: the box starts from the screen's real state, while a reopened
  // window keeps its last tick.
  if (mode == mmOptions) {
    if (TDravoGUIComponent* cb = Component(*w, "FullScreenCB"))
      cb->Checked = Engine->Screen->FullScreen;
  }
  if (mode == mmLoadGame || mode == mmSaveGame) {
    for (int32_t slot = 1; slot <= 5; ++slot)
      ShowSlotInfo(SlotPath(slot), "Slot " + rtl::IntToStr(slot));
  }
}

void TTARN_Menu::ShowLoadingScreen() {
  Show(mmLoadingScreen, "");
  // The frame is drawn at once because a caller goes straight on to load a map, with no normal
  // frame between. Message handlers can run in the next call, so callers must have the game state
  // settled first.
  TheGame()->Host->RenderFrameNow();
  app::App().ProcessMessages();
}

// ---------------------------------------------------------------- clicks

void TTARN_Menu::HandleInput() {
  // Order matters: old clicks go first, then the polls run, then what they saw is marked. A false
  // from PollMainMenu or PollShop ends the polling for this frame, but the marking still takes
  // place.
  DropPolledStatuses();
  if (PollMainMenu()) {
    PollGameOver();
    PollOptions();
    if (PollShop()) {
      PollSaveLoad();
      PollCredits();
      PollPause();
    }
  }
  MarkPolledStatuses();
}

// The statuses stay until the GUI draws, so that the level scripts, which run after this poll,
// see the clicks too. A frame that drew no GUI cleared nothing: what the last poll acted on goes
// now, and clicks that came after it stay.
void TTARN_Menu::DropPolledStatuses() {
  for (auto& w : Engine->GUI->Windows) {
    if (!IsMenuWindow(*w)) continue;
    // With 2 polled and 3 present, the first two go and the third stays for this poll. The minimum
    // keeps the erase within a list that has since been emptied.
    size_t n = std::min(w->Polled, w->Statuses.size());
    w->Statuses.erase(w->Statuses.begin(), w->Statuses.begin() + std::ptrdiff_t(n));
    w->Polled = 0;
  }
}

void TTARN_Menu::MarkPolledStatuses() {
  for (auto& w : Engine->GUI->Windows)
    if (IsMenuWindow(*w)) w->Polled = w->Statuses.size();
}

bool TTARN_Menu::PollMainMenu() {
  Poll p(*this, "MainMenu");
  // A closed main menu returns true, so that the other windows still get their turn.
  if (!p) return true;
  if (p.Clicked("GAME")) {
    PlayMenuSound("GUIClick");
    TheGame()->Player->NewGame();
    NextMapPath = "Maps\\Level1.map";
    Show(mmShop, "");
    return false;
  }
  // Options and credits open without deleting the main menu, so p stays live and the tests after
  // them still work.
  if (p.Clicked("OPTIONS")) Show(mmOptions, "GUIClick");
  if (p.Clicked("CREDITS")) Show(mmCredits, "GUIClick");
  // The loop ends after this frame: no sound, no settings written, no close event.
  if (p.Clicked("QUIT")) app::App().Terminate();
  return true;
}

void TTARN_Menu::PollGameOver() {
  // The success screen opens under this same window name, so its MENU button is handled here too.
  Poll p(*this, "GameOverScreen");
  if (p.Clicked("MENU")) {
    PlayMenuSound("GUIClick");
    Show(mmMainMenu, "");
  }
}

void TTARN_Menu::PollOptions() {
  Poll p(*this, "OptionsWindow");
  if (!p) return;
  TTARNGame& game = *TheGame();
  if (p.Clicked("Res<")) {
    PlayMenuSound("GUIClick");
    // The index stops at 0 and 4 instead of wrapping. The display itself does not change until
    // Close.
    if (--game.Resolution < 0) game.Resolution = 0;
  }
  if (p.Clicked("Res>")) {
    PlayMenuSound("GUIClick");
    if (++game.Resolution > 4) game.Resolution = 4;
  }
  if (TVessa3D_GUIWindow* w = p.Live())
    w->SetText("ResolutionLabel", NameAt(ResolutionNames, 5, game.Resolution));
  if (p.Clicked("Det<")) {
    PlayMenuSound("GUIClick");
    if (--game.Detail < 0) game.Detail = 0;
  }
  if (p.Clicked("Det>")) {
    PlayMenuSound("GUIClick");
    if (++game.Detail > 2) game.Detail = 2;
  }
  if (TVessa3D_GUIWindow* w = p.Live())
    w->SetText("DetailLabel", NameAt(DetailNames, 3, game.Detail));
  // The check box is read while its window is certain to exist, and before SaveSettings and
  // ApplyResolution, so that both run with the new choice.
  if (p.Clicked("Close")) {
    PlayMenuSound("GUIClick");
    if (TDravoGUIComponent* cb = Component(*p.Live(), "FullScreenCB"))
      game.FullScreen = cb->Checked;
    SaveSettings();
    if (p) p.Live()->SetVisible("", false);
    game.ApplyResolution();
  }
}

void TTARN_Menu::PollSaveLoad() {
  Poll p(*this, "SaveLoadWindow");
  if (!p) return;
  if (p.Clicked("Close")) Show(mmShop, "GUIClick");
  // Close has just set Mode to mmShop, so this also keeps a slot click of the same frame from
  // being acted on.
  if (Mode != mmLoadGame && Mode != mmSaveGame) return;
  for (int32_t slot = 1; slot <= 5; ++slot) {
    std::string button = "Slot " + rtl::IntToStr(slot);
    if (!p.Clicked(button.c_str())) continue;
    if (Mode == mmLoadGame)
      LoadGame(SlotPath(slot));
    else
      SaveGame(SlotPath(slot));
  }
}

void TTARN_Menu::PollCredits() {
  Poll p(*this, "CreditsWindow");
  if (p.Clicked("Close")) {
    PlayMenuSound("GUIClick");
    // Hidden, not deleted, so that Build finds it and shows it again next time.
    p.Live()->SetVisible("", false);
  }
}

void TTARN_Menu::PollPause() {
  Poll p(*this, "IngameWindow");
  if (!p) return;
  if (p.Clicked("Continue")) {
    PlayMenuSound("GUIClick");
    p.Live()->SetVisible("", false);
    TheGame()->Host->SetTimeScale(1);
  }
  if (p.Clicked("Forfeit")) {
    PlayMenuSound("GUIClick");
    // Without this the slowed time of the pause would carry over into the menu and the next level.
    TheGame()->Host->SetTimeScale(1);
    // The level ends before the loading sequence lets messages through: an Esc among them must
    // find no level to pause.
    TheGame()->Running = false;
    ShowLoadingScreen();
    TheGame()->Player->NewGame();
    TheGame()->Host->LoadLevel("Maps\\Menu.map", false);
    // Counted by hand, as in DeleteAllWindows, so that a poll begun before the map load cannot go
    // on using its window.
    ++generation_;
    // Comes after the load and replaces the loading screen; no sound is named because the click
    // was already played.
    Show(mmMainMenu, "");
  }
}

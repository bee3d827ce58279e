#pragma once
// Every screen that is not the level itself: main menu, credits, loading screen, game over,
// success, options, shop, pause, load and save. Each is a named GUI window; clicks are polled
// once per frame, first in the game's update. The shop lives in TarnShop.cpp, the settings file
// and the save slots in TarnSaves.cpp.
#include <cstdint>
#include <functional>
#include <string>

class TPlayerShip;
struct TPlayerWeapons;
class TVessa3D_GUIWindow;

// The screens Show takes, by number.
enum TTARN_MenuMode : uint8_t {
  mmMainMenu = 0,
  mmNone = 1,
  mmCredits = 2,
  mmLoadingScreen = 3,
  mmGameOver = 4,
  mmOptions = 5,
  mmShop = 6,
  mmPause = 7,
  mmLoadGame = 8,
  mmSaveGame = 9,
  mmSuccess = 10,
};

class TTARN_Menu {
public:
  uint8_t Mode = 0;
  int32_t ShopIndex = 0; // the shop item shown, -4..3
  std::string NextMapPath;

  void Show(uint8_t mode, const std::string& sound);
  void HandleInput();
  void PlayMenuSound(const std::string& name);

  void LoadSettings();
  void SaveSettings();
  void SaveGame(const std::string& path);
  void LoadGame(const std::string& path);
  void ShowSlotInfo(const std::string& path, const std::string& buttonName);

  // The program folder's "SaveGames\SlotN.save" for slot 1..5.
  static std::string SlotPath(int32_t slot);

  // One window's polling in a frame. Everything that deletes all windows bumps the menu's
  // generation, after which the window polled before is gone and reads no more clicks.
  class Poll {
  public:
    Poll(TTARN_Menu& menu, const char* window);
    explicit operator bool() const { return Live() != nullptr; }
    TVessa3D_GUIWindow* Live() const;
    bool Clicked(const char* component) const;

  private:
    TTARN_Menu& menu_;
    TVessa3D_GUIWindow* window_;
    uint32_t generation_;
  };

private:
  uint32_t generation_ = 0; // counts the deletions of all windows

  void DeleteAllWindows();
  void Build(uint8_t mode);
  void BuildShop();
  // Loading screen, one whole frame drawn at once, waiting messages let through.
  void ShowLoadingScreen();
  // Returns false when the frame's polling ends here.
  bool PollMainMenu();
  void PollGameOver();
  void PollOptions();
  bool PollShop();
  // The shop item shown is ShopIndex's.
  void BuyShopItem(TPlayerShip& ship, TPlayerWeapons& item);
  void SellShopItem(TPlayerShip& ship, TPlayerWeapons& item);
  void ShowShopItem(TVessa3D_GUIWindow& w, const TPlayerShip& ship, const TPlayerWeapons& item);
  // Loading screen, then the next map as a game level.
  void StartNextMap(TPlayerShip& ship);
  void PollSaveLoad();
  void PollCredits();
  void PollPause();
  void DropPolledStatuses();
  void MarkPolledStatuses();
};

// A map path from a save slot or an exit marker is used only when it is a relative name with no
// ".." part (a leading backslash is allowed); anything else counts as a missing map.
bool IsSafeMapPath(const std::string& path);

// Tests stop a settings or slot write here, after the new file is complete and before it
// replaces the old one, as a crash would; unset in the game.
extern std::function<bool()> BeforeFileReplace;

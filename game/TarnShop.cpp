// The shop between levels: one item of the ship's table at a time, bought and sold with the
// ship's money; Start plays the next map, Exit goes to the main menu, Save and Load to the slots.
#include <limits>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "game/TarnConst.h"
#include "game/TarnGame.h"
#include "game/TarnMenu.h"
#include "game/TarnMenuLayout.h"
#include "platform/rtl/strconv.h"

namespace {

using P = MenuPart;

// clang-format off
const MenuPart kShop[] = {
    {P::Label,  "Shop",           2,  2,  4,  0, "Shop"},
    {P::Label,  "YourMoneyLabel", 40, 2,  3,  0, "$0"},
    {P::Label,  "ItemLabel",      30, 13, 4,  3, "..."},
    {P::Label,  "ExtraLabel",     30, 16, 2,  3, "(...)"},
    {P::Label,  "PriceLabel",     2,  17, 3,  0, "$0"},
    {P::Label,  "SellPriceLabel", 40, 17, 2,  0, "$0"},
    {P::Label,  "Line1",          2,  22, 3,  0, ""},
    {P::Label,  "Line2",          2,  26, 3,  0, ""},
    {P::Label,  "Line3",          2,  30, 3,  0, ""},
    {P::Label,  "Line4",          2,  34, 3,  0, ""},
    {P::Label,  "Line5",          2,  38, 3,  0, ""},
    {P::Label,  "YouHave",        2,  44, 3,  0, ""},
    {P::Button, "Prev<",          5,  10, 5,  5, "<"},
    {P::Button, "Next>",          50, 10, 5,  5, ">"},
    {P::Button, "Start",          2,  48, 18, 5, nullptr},
    {P::Button, "Buy",            21, 48, 18, 5, nullptr},
    {P::Button, "Sell",           40, 48, 18, 5, nullptr},
    {P::Button, "Exit",           40, 54, 18, 5, nullptr},
    {P::Button, "Save",           2,  54, 18, 5, nullptr},
    {P::Button, "Load",           21, 54, 18, 5, nullptr},
};
// clang-format on

// Halves go to the even neighbour: 62.5 gives 62, 63.5 gives 64.
int32_t RoundedHealth(float health) {
  // Bounded while still 64 bits wide, so that the cast at the end cannot change the value.
  int64_t r = rtl::Round(health);
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

// Counts have no upper limit, but one bought past the integer range must not wrap.
void AddCount(TPlayerWeapons& item, int32_t n) {
  int64_t c = int64_t(item.Count) + n;
  if (c > std::numeric_limits<int32_t>::max()) c = std::numeric_limits<int32_t>::max();
  item.Count = int32_t(c);
}

const MenuWindow kShopWindow = {"ShopWindow", "Textures\\GUI\\Window.tga", 20, 20, 60, 60, true,
                                kShop};

} // namespace

// Opens on the energy module, the first item of the range. That item has no stock of its own: its
// Count mirrors the ship's rounded health, which the "You have" line then shows. The old windows
// go before the new one is built, or it would be deleted with them.
void TTARN_Menu::BuildShop() {
  ShopIndex = itEnergyModule;
  TPlayerShip& ship = *TheGame()->Player;
  ship.Items[itEnergyModule].Count = RoundedHealth(ship.Health);
  DeleteAllWindows();
  BuildMenuWindow(kShopWindow);
}

// The energy module is bought as 25 health, capped at 100 for the full price: 60 becomes 85, and
// 90 becomes 115, then 100. At 100 or more the sale is refused whatever the money. Its Count is
// left alone here, since PollShop sets it from the health afterwards.
void TTARN_Menu::BuyShopItem(TPlayerShip& ship, TPlayerWeapons& item) {
  const int32_t price = item.Price;
  if (ShopIndex == itEnergyModule) {
    if (price > ship.Money || ship.Health >= 100) {
      PlayMenuSound("GUIDisabled");
    } else {
      PlayMenuSound("GUIBuyItem");
      ship.Money -= price;
      ship.Health += 25;
      if (ship.Health > 100) ship.Health = 100;
    }
  } else if (price > ship.Money) {
    PlayMenuSound("GUIDisabled");
  } else {
    PlayMenuSound("GUIBuyItem");
    ship.Money -= price;
    AddCount(item, 1);
  }
}

// Pays half the price, rounded down: 75 gives 37. Selling the energy module takes 25 health but
// leaves at least 25: 60 becomes 35, while 40 becomes 15, then 25, for the same payment. At 26 or
// less it is refused, so a sale cannot destroy the ship.
void TTARN_Menu::SellShopItem(TPlayerShip& ship, TPlayerWeapons& item) {
  const int32_t half = item.Price / 2;
  if (ShopIndex == itEnergyModule) {
    if (ship.Health > 26) {
      PlayMenuSound("GUIBuyItem");
      ship.AddMoney(half);
      ship.Health -= 25;
      if (ship.Health < 25) ship.Health = 25;
    } else {
      PlayMenuSound("GUIDisabled");
    }
  } else if (item.Count < 1) {
    PlayMenuSound("GUIDisabled");
  } else {
    PlayMenuSound("GUIBuyItem");
    ship.AddMoney(half);
    item.Count -= 1;
  }
}

void TTARN_Menu::ShowShopItem(TVessa3D_GUIWindow& w, const TPlayerShip& ship,
                              const TPlayerWeapons& item) {
  w.SetText("YourMoneyLabel", "$" + FormatGroupedInt(ship.Money, 7));
  w.SetText("PriceLabel", "Price $" + FormatGroupedInt(item.Price, 1));
  // The same halving as in SellShopItem; the two must agree or the label shows a price that is not
  // paid.
  w.SetText("SellPriceLabel", "Sell price $" + FormatGroupedInt(item.Price / 2, 1));
  w.SetText("ItemLabel", item.Name);
  w.SetText("ExtraLabel", item.Category);
  w.SetText("Line1", item.Line1);
  w.SetText("Line2", item.Line2);
  w.SetText("Line3", item.Line3);
  w.SetText("Line4", item.Line4);
  w.SetText("Line5", item.Line5);
  w.SetText("YouHave", "You have " + rtl::IntToStr(item.Count));
}

void TTARN_Menu::StartNextMap(TPlayerShip& ship) {
  PlayMenuSound("GUIClick");
  ShowLoadingScreen();
  ship.SelectFirstWeapon();
  if (IsSafeMapPath(NextMapPath)) {
    TheGame()->Host->LoadLevel(NextMapPath, true);
  } else {
    // Never handed to the loader: the level starts on an empty scene, as for a missing map.
    // An empty path was refused, and logged, where it was read.
    if (!NextMapPath.empty()) LogError("Map path refused: " + NextMapPath);
    TheGame()->Host->LoadLevel("", true);
  }
  // Counts as a deletion of all windows, so a Poll taken before the level load reads no more
  // clicks.
  ++generation_;
}

// Browsing comes first, then trading, then the labels, then leaving, so a frame's labels show the
// item, money and count as the clicks left them. Without a shop window it returns true and the
// frame's polling goes on; only Start ends it.
bool TTARN_Menu::PollShop() {
  Poll p(*this, "ShopWindow");
  if (!p) return true;
  TPlayerShip& ship = *TheGame()->Player;
  if (p.Clicked("Next>")) {
    PlayMenuSound("GUIClick");
    // Stops at the last item instead of wrapping round to the first.
    if (++ShopIndex > itDevastator) ShopIndex = itDevastator;
  }
  if (p.Clicked("Prev<")) {
    PlayMenuSound("GUIClick");
    if (--ShopIndex < itEnergyModule) ShopIndex = itEnergyModule;
  }
  // Kept in range even if the index was set from outside.
  if (ShopIndex < itEnergyModule || ShopIndex > itDevastator) ShopIndex = itEnergyModule;
  // Taken only after the index is settled: a trade in the same frame applies to the newly chosen
  // item, and the table is not read out of range.
  TPlayerWeapons& item = ship.Items[ShopIndex];

  if (p.Clicked("Buy")) BuyShopItem(ship, item);
  if (p.Clicked("Sell")) SellShopItem(ship, item);
  // Either trade may have changed the health, so the mirrored count is renewed before it is shown.
  ship.Items[itEnergyModule].Count = RoundedHealth(ship.Health);
  if (TVessa3D_GUIWindow* w = p.Live()) ShowShopItem(*w, ship, item);

  if (p.Clicked("Start")) {
    StartNextMap(ship);
    return false;
  }
  // Once a Show has deleted the windows, p is out of date and the remaining checks read no click.
  if (p.Clicked("Exit")) Show(mmMainMenu, "GUIClick");
  if (p.Clicked("Save")) Show(mmSaveGame, "GUIClick");
  if (p.Clicked("Load")) Show(mmLoadGame, "GUIClick");
  return true;
}

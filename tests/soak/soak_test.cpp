// The soak run (make soak, under ASan and UBSan): the real main window through the game harness
// for many frames of random keys and clicks across menus, shop, levels, pause, death and saves.
// No sanitizer report, no hang, live memory flat after the warm-up, every slot file readable.
#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "platform/app/keys.h"
#include "platform/rtl/inifile.h"
#include "tests/support/game_harness.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARN_ASAN 1
#endif
#ifdef TARN_ASAN
// The sanitizer runtime's count of live heap bytes (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Bytes the program holds on the heap now (not what the allocator keeps for reuse).
size_t LiveHeapBytes() {
#ifdef TARN_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

class Soak : public GameHarness {};

TEST_F(Soak, RandomInputAcrossTheWholeGame) {
  const int frames =
      std::getenv("TARN_SOAK_FRAMES") ? std::atoi(std::getenv("TARN_SOAK_FRAMES")) : 10000;
  std::mt19937 pick(20261219); // the driver's own: the game keeps its one generator
  auto chance = [&](int percent) { return int(pick() % 100) < percent; };
  const uint16_t keys[] = {app::vk::Up,
                           app::vk::Down,
                           app::vk::Left,
                           app::vk::Right,
                           app::vk::Space,
                           app::vk::Control,
                           app::vk::Escape,
                           'T',
                           'P',
                           '1'};
  std::set<std::string> maps;
  std::vector<uint16_t> held;
  size_t warm = 0, peak = 0;
  int deaths = 0;
  for (int f = 0; f < frames; ++f) {
    if (chance(8)) { // a key, held for a while or tapped
      uint16_t k = keys[pick() % std::size(keys)];
      Key(k);
      if (chance(50))
        KeyUp(k);
      else
        held.push_back(k);
    }
    if (!held.empty() && chance(10)) {
      KeyUp(held.back());
      held.pop_back();
    }
    bool clicked = false;
    if (chance(15) && !Engine->GUI->Windows.empty()) { // a component of a shown window
      auto& w = Engine->GUI->Windows[pick() % Engine->GUI->Windows.size()];
      auto& parts = w->Panel->Components;
      if (!parts.empty()) {
        TDravoGUIComponent* c = parts[pick() % parts.size()];
        Click(c->X + c->Width / 2, c->Y + c->Height / 2);
        clicked = true;
      }
    } else if (chance(2)) {
      Click(float(pick() % 100), float(pick() % 100));
      clicked = true;
    }
    // Now and then a ship at its end, so that deaths come too.
    if (game->Running && chance(1) && f % 7 == 0) {
      game->Player->Damage(1000); // a fatal hit
      ++deaths;
    }
    // A long frame after a click, as a player's next click comes: no double click.
    Frame(clicked || chance(3) ? 0.6f : 1.0f / 60);
    maps.insert(Engine->MapProperties->FileName);
    if (f == frames / 5) warm = LiveHeapBytes();
    if (f > frames / 5) peak = std::max(peak, LiveHeapBytes());
  }
  for (uint16_t k : held) KeyUp(k);
  Frames(10);

  std::string seen;
  for (const auto& m : maps) seen += m + " ";
  std::printf("soak: %d frames, maps %s, %d deaths asked, live heap %zu KB after warm-up, peak %zu "
              "KB\n",
              frames, seen.c_str(), deaths, warm / 1024, peak / 1024);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_LT(peak, warm + (size_t(64) << 20)) << "memory grows after the warm-up";
  // Every slot the run saved reads back as a slot.
  for (int slot = 1; slot <= 5; ++slot) {
    auto file = Folder() / "SaveGames" / ("Slot" + std::to_string(slot) + ".save");
    if (!std::filesystem::exists(file)) continue;
    rtl::IniFile ini(file.string());
    EXPECT_TRUE(ini.SectionExists("SaveGame")) << file;
    EXPECT_FALSE(ini.ReadString("SaveGame", "Map", "").empty()) << file;
    std::printf("soak: %s saved\n", file.filename().c_str());
  }
}

} // namespace

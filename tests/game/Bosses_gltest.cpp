// Each boss drawn by the real game on the GL device (offscreen Mesa) in its level, mid-fight:
// the boss must cover a good part of the screen. The frames are written as PNG files beside the
// test program (boss-shots/) to be looked at.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/Vessa3DMeshInfo.h"
#include "game/SceneRefs.h"
#include "tests/support/game_gl.h"

namespace {

constexpr float kDt = 1.0f / 64;

class BossGLTest : public GameOnGL<> {
protected:
  // One frame, its back buffer kept.
  void Shoot(std::vector<uint32_t>& pixels) {
    gl_->RequestScreenshot([&](const std::vector<uint32_t>& p, int w, int h) {
      pixels = p;
      width_ = w;
      height_ = h;
    });
    Frame(kDt);
  }
  static double ChangedShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    size_t changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      int d = 0;
      for (int s = 0; s < 24; s += 8)
        d = std::max(d, std::abs(int(a[i] >> s & 0xFF) - int(b[i] >> s & 0xFF)));
      if (d > 16) ++changed; // the hulls are dark: a small step over black counts
    }
    return double(changed) / double(a.size());
  }

  // The boss of that kind in its level's own map; the camera brought up to it and the fight run
  // for a while; a frame then, another once damage has moved it on to its late stage, then one
  // without it.
  void ShootBoss(const std::string& level, const std::string& kind, uint8_t view, float ahead,
                 int fightFrames, float damage, int lateFrames) {
    Load(level);
    TDefaultEnemy* boss = nullptr;
    for (auto& e : game->Enemies->Items)
      if (FindKind(*e) == kind) boss = e.get();
    ASSERT_NE(boss, nullptr) << level << " holds no " << kind;
    game->Player->Items[-3].Count = 1;
    ASSERT_NE(boss->Mesh(), nullptr);
    ASSERT_NE(boss->Mesh()->MeshIndex, -1) << "no " << kind << " meshes in the data";
    SetCameraX(boss->Mesh()->Pos.x - ahead);
    if (game->ViewMode != view) game->SetViewMode(view);
    for (int i = 0; i < fightFrames; ++i) {
      game->Player->Health = 100; // full, as the HUD can show it
      Frame(kDt);
    }
    ASSERT_TRUE(boss->Active);
    std::vector<uint32_t> with, late, without;
    Shoot(with);
    SaveShot(kind, with);
    boss->Damage(damage);
    for (int i = 0; i < lateFrames; ++i) {
      game->Player->Health = 100; // full, as the HUD can show it
      Frame(kDt);
    }
    auto& items = game->Enemies->Items;
    auto alive = std::find_if(items.begin(), items.end(), [&](auto& e) { return e.get() == boss; });
    ASSERT_NE(alive, items.end()) << kind << " did not live to its late stage";
    Shoot(late);
    SaveShot(kind + "-late", late);
    boss->RemoveMesh(); // only the boss goes: the level's other enemies stay in both frames
    items.erase(alive);
    Shoot(without);
    SaveShot(kind + "-gone", without);
    double share = ChangedShare(late, without);
    std::cout << kind << " covers " << share * 100 << " % of the screen\n";
    EXPECT_GT(share, 0.03) << kind << " is hardly drawn";
  }
  static std::string FindKind(TDefaultEnemy& e) {
    TVessa3D_MeshInfo* m = e.Mesh();
    if (!m) return "";
    if (m->MeshFile.find("BossUfo") != std::string::npos) return "bossufo";
    if (m->MeshFile.find("BossUBoot") != std::string::npos) return "bossuboot";
    if (m->MeshFile.find("BossRobot") != std::string::npos) return "bossrobot";
    return "";
  }

private:
};

TEST_F(BossGLTest, UfoInTheFirstLevel) {
  // Side view below 1800, the ring lowered, then the ray gun lowered and sweeping below 1200.
  ShootBoss("Maps\\Level1.map", "bossufo", 0, 400, 64 * 7, 4000, 64 * 8);
}

TEST_F(BossGLTest, UbootInTheSecondLevel) {
  // Side view between 3000 and 5000, the hatches open after 7 s.
  ShootBoss("Maps\\Level2.map", "bossuboot", 0, 300, 64 * 3, 6000, 64 * 8);
}

TEST_F(BossGLTest, RobotInTheThirdLevel) {
  // Top-down below 4000, the ray bursts after 3 s.
  ShootBoss("Maps\\Level3.map", "bossrobot", 1, 160, 64 * 12, 2100, 64 * 4);
}

} // namespace

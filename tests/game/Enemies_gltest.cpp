// The six regular enemies and the ten projectile kinds on offscreen GL, seen from the game's
// side-view camera. Each enemy must cover part of the picture; the pictures are written out for
// a person to look at (TARN_SHOT_DIR, else the temporary folder's tarn-shots).
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "engine/Vessa3DMeshInfo.h"
#include "tests/game/combat_fixture.h"
#include "tests/support/game_gl.h"

namespace {

class EnemiesGLTest : public GameOnGL<CombatTest> {
protected:
  static double ChangedShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    size_t changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      int d = 0;
      for (int s = 0; s < 24; s += 8)
        d = std::max(d, std::abs(int(a[i] >> s & 0xFF) - int(b[i] >> s & 0xFF)));
      changed += d > 16;
    }
    return double(changed) / double(a.size());
  }
  // The camera at x 1000 in side view, the ship out of the picture.
  void Stage() {
    SetCameraX(1000);
    ShipMesh().Pos = MakeVec3(-5000, 0, 0);
  }
};

TEST_F(EnemiesGLTest, EveryRegularKindIsDrawn) {
  struct Row {
    const char* Kind;
    TVec3 Pos;
  } rows[] = {{"drone", {820, 80, 0}},         {"jetfighter", {1000, 80, 0}},
              {"sharkfighter", {1180, 80, 0}}, {"astroid", {820, -90, 0}},
              {"destroyer", {1000, -90, 0}},   {"armydestroyer", {1180, -90, 0}}};
  Stage();
  const std::vector<uint32_t> empty = ShootScene();
  for (const Row& r : rows) {
    TDefaultEnemy* e = AddEnemy(r.Kind, r.Pos);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->Mesh()->Ready) << "no " << r.Kind << " mesh or skin in the data";
    e->Update(0); // its flying pose, without moving
    const std::vector<uint32_t> with = ShootScene();
    const double share = ChangedShare(with, empty);
    std::cout << r.Kind << " covers " << share * 100 << " % of the picture\n";
    EXPECT_GT(share, 0.0005) << r.Kind << " is hardly drawn"; // the drone is small and dark
    game->Enemies->Clear();
  }
  for (const Row& r : rows) AddEnemy(r.Kind, r.Pos)->Update(0);
  SaveShot("RegularEnemies", ShootScene());
}

TEST_F(EnemiesGLTest, EveryProjectileKindIsDrawn) {
  Stage();
  const std::vector<uint32_t> empty = ShootScene();
  // Two rows of five, each shot as it stands at Setup.
  for (uint8_t kind = 0; kind <= 9; ++kind) {
    const float x = 840 + 80 * float(kind % 5), y = kind < 5 ? 70 : -70;
    TProjectile* p = FireOne(MakeVec3(x, y, 0),
                             kind == 5 ? MakeVec3(0, 0, 3.14159f) : MakeVec3(1, 0, 0), kind, 2);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Mesh()->Ready) << "no mesh or skin for kind " << int(kind) << " in the data";
  }
  const std::vector<uint32_t> with = ShootScene();
  SaveShot("Projectiles", with);
  EXPECT_GT(ChangedShare(with, empty), 0.002);
}

} // namespace

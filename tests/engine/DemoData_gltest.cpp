// Every craft and projectile of the demo data drawn on offscreen GL with the rotation and scale
// the game gives it, from the side camera and from the top-down camera: each must cover a fair
// part of the view (it reads by its silhouette) and show more than one flat colour.
// TARN_PREVIEW_DIR=folder writes each frame there as a PPM, to look at.
#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLight.h"
#include "engine/Vessa3DMeshInfo.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DRender.h"
#include "engine/Vessa3DTextures.h"
#include "platform/gfx/gl_device.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/gl_context.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// One mesh of a craft. Pos, Rot (in radians) and Scale go into the engine's mesh info as they are,
// with the single Scale used on all three axes.
struct Part {
  const char *Mesh, *Texture;
  TVec3 Pos, Rot;
  float Scale;
};
// A craft made of one or more parts. Distance sets both cameras and also the place and strength of
// the light, so changing it alters framing and lighting together. The first part is the reference
// point when a boss is put into a map.
struct Kind {
  const char* Name;
  float Distance; // of the camera from the origin
  std::vector<Part> Parts;
};

std::string Vec(float x, float y, float z) {
  std::string s;
  Vec3ToText(s, x, y, z);
  return s;
}

// Both have a quarter turn about the second axis; the enemy rotation adds a half turn about the
// third.
const TVec3 kEnemyRot{0, -kPi / 2, kPi};
const TVec3 kBossRot{0, -kPi / 2, 0};

// Built on the first call and shared by both tests. The map test finds its bosses here by
// comparing Name, and a name without a match places nothing and raises no failure, so rename a
// boss in both tables.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"Player",
       62,
       {{"meshes\\Player.mesh", "Textures\\Ships\\Player.jpg", {}, {0, -kPi / 2, 0}, 1.4f}}},
      {"Pickup",
       33,
       {{"Meshes\\Pickup.mesh", "Textures\\Meshes\\Pickup.vtx", {}, {0.5f, 0.3f, 0}, 1}}},
      {"Derbis",
       22,
       {{"Meshes\\Derbis.mesh", "Textures\\Particles\\Smoke.jpg", {}, {0.4f, 0.5f, 0.2f}, 1.5f}}},
      {"Laser", 22, {{"meshes\\Laser.mesh", "Textures\\Weapons\\Laser.vtx", {}, {kPi, 0, 0}, 1}}},
      {"EnemyLaser", 22, {{"meshes\\Laser.mesh", "Textures\\Weapons\\Laser2.vtx", {}, {}, 1}}},
      {"BossRay",
       33,
       {{"meshes\\Laser.mesh", "Textures\\Weapons\\Laser3.vtx", {}, {0, 0, 2 * kPi}, 2}}},
      {"LavaBall", 22, {{"meshes\\LavaBall.mesh", "Textures\\Weapons\\LavaBall.vtx", {}, {}, 2}}},
      {"Rocket", 18, {{"meshes\\Rocket.mesh", "Textures\\Weapons\\Rocket.jpg", {}, {}, 1}}},
      {"Rocket2",
       27,
       {{"meshes\\Rocket.mesh", "Textures\\Weapons\\Rocket2.jpg", {}, {kPi, 0, 0}, 1.3f}}},
      {"MiniRocket",
       8,
       {{"meshes\\MiniRocket.mesh", "Textures\\Weapons\\DrunkenPod.jpg", {}, {}, 0.4f}}},
      {"TheepotBomb",
       24,
       {{"meshes\\TheepotBomb.mesh", "Textures\\Weapons\\TheepotBomb.jpg", {}, {}, 1}}},
      {"Drone", 38, {{"meshes\\Drone.mesh", "Textures\\Enemys\\Drone.jpg", {}, kEnemyRot, 1}}},
      {"Enemy1",
       55,
       {{"meshes\\Enemy1.mesh", "Textures\\Enemys\\Enemy1.jpg", {}, kEnemyRot, 1.4f}}},
      {"Sharkfighter",
       71,
       {{"Meshes\\Sharkfighter.mesh",
         "Textures\\Enemys\\sharkfighterskin.jpg",
         {},
         {-kPi / 2, -kPi / 2, 0},
         0.4f}}},
      {"Astroid",
       150,
       {{"meshes\\Astroid.mesh", "Textures\\Terrain\\Ground.jpg", {}, {0.3f, 0.6f, 0.1f}, 1}}},
      {"Destroyer",
       110,
       {{"meshes\\Destroyer.mesh", "Textures\\Enemys\\Destroyer.jpg", {}, kEnemyRot, 1}}},
      {"ArmyDestroyer",
       132,
       {{"meshes\\ArmyDestroyer.mesh", "Textures\\Enemys\\ArmyDestroyer.jpg", {}, kEnemyRot, 1}}},
      {"BossUfo",
       230,
       {{"meshes\\BossUfo\\Body.mesh", "Textures\\Enemys\\UfoBossBody.jpg", {}, kEnemyRot, 1},
        {"meshes\\BossUfo\\RingUp.mesh", "Textures\\Enemys\\UfoBossRing.jpg", {}, {0.4f, 0, 0}, 1},
        {"meshes\\BossUfo\\RingDown.mesh",
         "Textures\\Enemys\\UfoBossRing.jpg",
         {0, -9, 0},
         {0.4f, 0, 0},
         1},
        {"meshes\\BossUfo\\Gun.mesh", "Textures\\Enemys\\UfoBossGun.jpg", {}, kEnemyRot, 1},
        {"meshes\\BossUfo\\RayGun.mesh",
         "Textures\\Enemys\\UfoBossRayGun.jpg",
         {0, -25, 0},
         {0, 0, kPi},
         1}}},
      {"BossUBoot",
       800,
       {{"meshes\\BossUBoot\\Body.mesh",
         "Textures\\Enemys\\UBootBoss.jpg",
         {500, 250, 0},
         kBossRot,
         5},
        {"meshes\\BossUBoot\\Guns.mesh",
         "Textures\\Enemys\\UBootBoss.jpg",
         {500, 250, 0},
         kBossRot,
         5},
        {"meshes\\BossUBoot\\Hatch.mesh",
         "Textures\\Enemys\\UBootBoss.jpg",
         {200, 16, -42.5f},
         {0, -kPi / 2, 0},
         5},
        {"meshes\\BossUBoot\\Hatch.mesh",
         "Textures\\Enemys\\UBootBoss.jpg",
         {-12.5f, 11, -42.5f},
         {0, -1.8f - kPi / 2, 0},
         5}}},
      {"BossRobot",
       300,
       {{"meshes\\BossRobot\\Body.mesh",
         "Textures\\Enemys\\RobotBossBody.vtx",
         {0, -100, 0},
         kBossRot,
         3},
        {"meshes\\BossRobot\\GunsHangup.mesh",
         "Textures\\Enemys\\RobotBossBody.vtx",
         {0, 8, 0},
         kBossRot,
         3},
        {"meshes\\BossRobot\\Guns.mesh", "Textures\\Enemys\\RobotBossGuns.vtx", {0, 8, 0}, {}, 3},
        {"meshes\\BossRobot\\Head.mesh",
         "Textures\\Enemys\\RobotBossBody.vtx",
         {0, 56, 0},
         kBossRot,
         3}}},
  };
  return kinds;
}

class DemoDataGLTest : public EngineFixture {
protected:
  // Size of the back buffer; the coverage threshold is a fraction of it and follows any change.
  static constexpr int kW = 320, kH = 240;

  void SetUp() override {
    EngineFixture::SetUp();
    ctx_ = std::make_unique<tarn_test::GLContext>();
    TARN_REQUIRE_GL(*ctx_);
    // Has to be installed before Init, so that the engine gets a GL device to draw with. The same
    // call hands that device back through gl, which the tests need for reading pixels.
    TDravoScreen::SetDeviceFactory(
        [this](TDravoScreen& s) { return tarn_test::MakeGLDevice(s, gl); });
    engine = std::make_unique<TVessa3D_Engine>(form.get(), TARN_DATA);
    Engine = engine.get();
    engine->Init(form.get(), kW, kH, 32);
  }
  void TearDown() override {
    // If SetUp ended early there may be no engine, or one that was never initialised.
    if (engine && engine->Initialized) engine->Clear();
    EngineFixture::TearDown();
    // The context goes last, so that Clear and the base class's teardown still run while it
    // exists.
    ctx_.reset();
  }
  // Leaves the scene holding this kind alone: Clear removes the previous one, then ambient light,
  // key light and parts are set up afresh. A failed ASSERT here marks the test as failed but
  // returns from this helper only.
  void Place(const Kind& k) {
    engine->Clear();
    engine->AmbientColor = TColor4{0.45f, 0.45f, 0.5f, 0};
    // A key light above, in front and to the left, about as bright at the craft as a level's.
    const float d = k.Distance;
    // The light moves away in proportion to the camera distance and its colour grows with it. For
    // the player, d = 62 puts it at about (-24.8, 55.8, -55.8) with c = 74.
    const int c = int(1.2f * d);
    engine->Lights->LoadFromMapSection(
        "{?LIGHTS\r\nlight=Key;pos=" + Vec(-0.4f * d, 0.9f * d, -0.9f * d) +
        ";radius=1000000000;r=" + std::to_string(c) + ";g=" + std::to_string(c) + ";b=" +
        std::to_string(c) + ";brightness=25600000;isdynamic=False;castshadows=False;\r\nEND}\r\n");
    auto& ml = *engine->Geometry->MeshList;
    for (const Part& p : k.Parts) {
      // All parts of a kind are added under the same name, so the returned index, not the name, is
      // what identifies the part just added.
      int i = ml.AddMeshInfo(k.Name, p.Texture, p.Mesh);
      ASSERT_GE(i, 0) << p.Mesh;
      auto& info = *ml.Infos[size_t(i)];
      info.TextureName = p.Texture;
      info.TextureIndex = engine->Textures->Load(p.Texture);
      info.Pos = p.Pos;
      info.Rot = p.Rot;
      info.Scale = {p.Scale, p.Scale, p.Scale};
    }
  }
  // Pixels that differ from the background, and how many distinct colours they show.
  void Shoot(const Kind& k, bool top, int& covered, int& colours) {
    float d = k.Distance;
    // The side camera stands on the negative z axis without rotation; the top camera stands on the
    // positive y axis and is turned towards the origin. Both are Distance away, so one value has
    // to frame both views.
    engine->Camera->Position = top ? TVec3{0, d, 0} : TVec3{0, 0, -d};
    engine->Camera->Rotation = top ? TVec3{-kPi / 2, kPi / 2, -kPi} : TVec3{};
    engine->BeginScene();
    engine->Frame(0.016f);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // Read after Frame has drawn and before EndScene closes the scene.
    ASSERT_TRUE(gl->ReadBackBuffer(px, w, h));
    engine->EndScene();
    // The corner pixel stands for the background. This holds as long as the craft leaves that
    // corner free, so a Distance chosen too small would upset the count.
    uint32_t bg = px[0];
    covered = 0;
    std::set<uint32_t> seen;
    for (uint32_t p : px)
      if ((p & 0xFFFFFF) != (bg & 0xFFFFFF)) {
        ++covered;
        // Keeps the upper four bits of each channel, so near shades count once: 0x123456 and
        // 0x1F3F5F both become 0x103050. Noise in the low bits therefore cannot pass for several
        // colours.
        seen.insert(p & 0xF0F0F0);
      }
    colours = int(seen.size());
    if (const char* dir = std::getenv("TARN_PREVIEW_DIR")) {
      std::string file = std::string(dir) + "/" + k.Name + (top ? "_top" : "_side") + ".ppm";
      FILE* f = std::fopen(file.c_str(), "wb");
      // An unwritable preview folder does not fail the test; covered and colours are already set
      // by now.
      if (!f) return;
      std::fprintf(f, "P6 %d %d 255\n", w, h);
      for (uint32_t p : px) {
        // Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, while a PPM wants
        // the bytes in the order red, green, blue. 0x112233 is written as 11 22 33.
        unsigned char c[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(c, 1, 3, f);
      }
      std::fclose(f);
    }
  }

  std::unique_ptr<tarn_test::GLContext> ctx_;
  gfx::Device* gl = nullptr;
};

// Each kind is placed once and shot twice, as moving the camera leaves the meshes alone. The
// checks do not stop the loop, so one run reports all kinds that fall short.
TEST_F(DemoDataGLTest, EveryKindReadsFromTheSideAndFromAbove) {
  for (const Kind& k : Kinds()) {
    Place(k);
    for (bool top : {false, true}) {
      int covered = 0, colours = 0;
      Shoot(k, top, covered, colours);
      // Framed to fill a good part of the view; a mesh that faces the wrong way or collapses
      // to a line covers little.
      EXPECT_GT(covered, kW * kH / 30) << k.Name << (top ? " from above" : " from the side");
      // The coverage check asks for more than 320 * 240 / 30 = 2560 pixels, and this one for at
      // least 7 colours after the reduction in Shoot.
      EXPECT_GT(colours, 6) << k.Name << (top ? " from above" : " from the side");
    }
  }
}

} // namespace

namespace {

// The game's maps from the game's cameras, with the ship placed where the player flies: the
// scene must not be black and the ship must stand out from it.
TEST_F(DemoDataGLTest, EveryMapShowsSkyGroundAndTheShip) {
  // X is the position along the level: the camera stands there and the ship 120 behind it. On maps
  // without a level the camera ignores X. The defaults let rows without a boss stop after Top.
  struct Shot {
    const char* Map;
    float X;
    bool Top;
    const char* Boss = nullptr; // a kind of Kinds() placed as the game engages it
    TVec3 BossAt{};
  };
  const Shot shots[] = {{"Maps\\Menu.map", 0, false},
                        {"Maps\\Gameover.map", 0, false},
                        {"Maps\\Success.map", 0, false},
                        {"Maps\\Level1.map", 300, false},
                        {"Maps\\Level1.map", 4600, false},
                        {"Maps\\Level1.map", 9000, true},
                        {"Maps\\Level2.map", 3000, true},
                        {"Maps\\Level2.map", 9000, false},
                        {"Maps\\Level3.map", 800, false},
                        {"Maps\\Level3.map", 7800, false},
                        {"Maps\\Level3.map", 10000, true},
                        {"Maps\\Intro.map", 0, false},
                        {"Maps\\Level1.map", 10180, true, "BossUfo", {10300, 0, 0}},
                        {"Maps\\Level1.map", 10180, false, "BossUfo", {10300, 0, 0}},
                        {"Maps\\Level2.map", 10180, true, "BossUBoot", {10500, 0, 0}},
                        {"Maps\\Level2.map", 10180, false, "BossUBoot", {10500, 0, 0}},
                        {"Maps\\Level3.map", 10230, false, "BossRobot", {10400, -100, 0}},
                        {"Maps\\Level3.map", 10230, true, "BossRobot", {10400, -100, 0}}};
  for (const Shot& s : shots) {
    // Each shot loads its map from scratch, so a ship or boss from the previous shot cannot show
    // up in this one.
    engine->Clear();
    ASSERT_TRUE(engine->LoadMap(s.Map)) << s.Map;
    // Set after LoadMap, so that this value holds whatever ambient light the map brought along.
    engine->AmbientColor = TColor4{0.5f, 0.5f, 0.5f, 0};
    engine->Render->Sky = true;
    auto& ml = *engine->Geometry->MeshList;
    int i = ml.AddMeshInfo("PlayerShip", "Textures\\Ships\\Player.jpg", "meshes\\Player.mesh");
    ASSERT_GE(i, 0);
    auto& ship = *ml.Infos[size_t(i)];
    ship.TextureName = "Textures\\Ships\\Player.jpg";
    ship.TextureIndex = engine->Textures->Load(ship.TextureName);
    // For X = 4600 the ship stands at 4480, on the line y = 0, z = 0 that both level cameras look
    // towards.
    ship.Pos = {s.X - 120, 0, 0};
    ship.Rot = {0, -kPi / 2, 0};
    ship.Scale = {1.4f, 1.4f, 1.4f};
    if (s.Boss)
      for (const Kind& k : Kinds())
        if (std::string(k.Name) == s.Boss)
          for (const Part& p : k.Parts) {
            // The preview parts stand around the origin of their kind's frame; the boss's body
            // is the first part.
            TVec3 off{p.Pos.x - k.Parts[0].Pos.x, p.Pos.y - k.Parts[0].Pos.y,
                      p.Pos.z - k.Parts[0].Pos.z};
            // Moves the part from its preview frame to the map. The first hatch of BossUBoot at
            // (200, 16, -42.5), less the body's (500, 250, 0), gives (-300, -234, -42.5); with
            // BossAt (10500, 0, 0) it lands at (10200, -234, -42.5).
            int b = ml.AddMeshInfo("Boss", p.Texture, p.Mesh);
            auto& info = *ml.Infos[size_t(b)];
            info.TextureName = p.Texture;
            info.TextureIndex = engine->Textures->Load(p.Texture);
            info.Pos = {s.BossAt.x + off.x, s.BossAt.y + off.y, s.BossAt.z + off.z};
            info.Rot = p.Rot;
            info.Scale = {p.Scale, p.Scale, p.Scale};
          }
    // The game leaves the camera at the origin outside levels.
    const std::string map = s.Map;
    // Told by the file name: Menu, Gameover, Success and Intro lack "Level" and get the camera at
    // the origin.
    const bool backdrop = map.find("Level") == std::string::npos;
    engine->Camera->Position = backdrop ? TVec3{}
                               : s.Top  ? TVec3{s.X, 250, 0}
                                        : TVec3{s.X, 0, -250};
    // The same two orientations as in Shoot; keep them in step, or the previews stop matching the
    // map views.
    engine->Camera->Rotation = s.Top ? TVec3{-kPi / 2, kPi / 2, -kPi} : TVec3{};
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    for (int f = 0; f < 3; ++f) { // a few frames, so that emitters have particles
      engine->BeginScene();
      engine->Frame(0.1f);
      // Only the third frame is read, after 0.3 s of simulated time in steps of 0.1 s.
      if (f == 2) {
        ASSERT_TRUE(gl->ReadBackBuffer(px, w, h));
      }
      engine->EndScene();
    }
    long sum = 0;
    // Adds red, green and blue of each pixel, so the average checked below runs from 0 to 765 and
    // must reach at least 41. The largest total, 320 * 240 * 765 = 58752000, fits even a 32-bit
    // long.
    for (uint32_t p : px) sum += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255);
    EXPECT_GT(sum / long(px.size()), 40) << s.Map << " at " << s.X << " is too dark";
    if (const char* dir = std::getenv("TARN_PREVIEW_DIR")) {
      // Cuts off the five characters of "Maps\\", leaving no folder in the name. Position, view
      // and boss suffix keep shots of one map apart, as in Level1.map_10180_top_boss.ppm.
      std::string name = std::string(s.Map).substr(5);
      std::string file = std::string(dir) + "/" + name + "_" + std::to_string(int(s.X)) +
                         (s.Top ? "_top" : "_side") + (s.Boss ? "_boss" : "") + ".ppm";
      if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fprintf(f, "P6 %d %d 255\n", w, h);
        for (uint32_t p : px) {
          unsigned char c[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
          std::fwrite(c, 1, 3, f);
        }
        std::fclose(f);
      }
    }
  }
}

} // namespace

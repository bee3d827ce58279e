// The game object, its markers, camera, ship, bonus items and HUD through the game harness.
#include <cmath>

#include "game/SceneRefs.h"
#include "game/TarnConst.h"
#include "tests/support/game_harness.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Tests that run frames for other reasons put the exit marker far out, mostly at x = 90000,
// because a level ends by itself once the flight reaches its exit. Tests of the ending put it at
// 600 or 100 instead, or press P.
class GameCoreTest : public GameHarness {
protected:
  // A level of markers only, started as the game starts one.
  void StartMarkerLevel(const std::vector<std::string>& markers) {
    // Every call writes the same file, so a second call within a test replaces the level before
    // loading it again. The map is written with a forward slash and loaded with the backslash form
    // the game's own paths use.
    WriteMarkerMap("Maps/Test.map", markers);
    Load("Maps\\Test.map");
  }
  TPlayerShip& Ship() { return *game->Player; }
  // Holds only while the ship has a mesh: after Engine->Clear() Mesh() is null, so such a test has
  // to ask Ship().Mesh() itself instead of going through this reference.
  TVessa3D_MeshInfo& ShipMesh() { return *Ship().Mesh(); }
  // The window is used without a null check, so a level with its HUD must be loaded first.
  std::string HudText(const std::string& name) {
    std::string s;
    Window("HUD")->GetText(name, s);
    return s;
  }
};

TEST_F(GameCoreTest, MarkersAreReadBackwardsAndTheFirstExitAndAmbientWin) {
  // Read from last to first, each exit or ambient marker overwrites the one read before it, which
  // leaves the first listed as the winner. "Blocked" stands before "First" and still loses: a
  // marker that carries TARN_Enemy is not taken as an exit, even with the value false. The
  // spelling "Exit" shows that case does not matter.
  StartMarkerLevel({
      Marker(100, 0, 0, {"TARN_Enemy=false", "TARN_Game=exit", "NextMap=Blocked"}),
      Marker(500, 0, 0, {"TARN_Game=Exit", "NextMap=First"}),
      Marker(900, 0, 0, {"TARN_Game=exit", "NextMap=Second"}),
      Marker(0, 0, 0, {"TARN_Game=ambient", "Red=256"}),
      Marker(0, 0, 0, {"TARN_Game=ambient", "Red=10", "Green=20", "Blue=30"}),
      Marker(200, 0, 0, {"TARN_Game=camera", "Switch=VSTOPDOWN"}),
      Marker(300, 0, 0, {"TARN_Game=camera", "Switch=top"}),
      Marker(400, 0, 0, {"TARN_Game=camera"}),
      Marker(50, 0, 0, {"TARN_Enemy=true", "Enemy_Kind=dron"}),
  });
  EXPECT_TRUE(game->LevelExit.Found);
  EXPECT_EQ(game->LevelExit.NextMap, "First");
  EXPECT_FLOAT_EQ(game->LevelExit.Position.x, 500);
  // Red is 256 / 256 = 1. Green and Blue are missing from the winning marker and fall back to 0.5;
  // they are not filled in from the other ambient marker, which would give 20 / 256 and 30 / 256.
  EXPECT_FLOAT_EQ(Engine->AmbientColor.r, 1.0f);
  EXPECT_FLOAT_EQ(Engine->AmbientColor.g, 0.5f);
  EXPECT_FLOAT_EQ(Engine->AmbientColor.b, 0.5f);
  ASSERT_EQ(game->Camera->Switches.size(), 2u); // the one without "Switch" adds nothing
  // Backward reading also fills the array backwards, so the switch at 300 comes before the one at
  // 200. Only the topdown name, in any case, gives mode 0; "top" is not that name and gives side
  // view, mode 1.
  EXPECT_FLOAT_EQ(game->Camera->Switches[0].Position.x, 300);
  EXPECT_EQ(game->Camera->Switches[0].Mode, 1);
  EXPECT_EQ(game->Camera->Switches[1].Mode, 0);
  EXPECT_TRUE(game->Enemies->Items.empty()); // a misspelt kind makes nothing
}

TEST_F(GameCoreTest, MarkerDefaults) {
  StartMarkerLevel({Marker(700, 0, 0, {"TARN_Game=exit"}),
                    Marker(0, 0, 0, {"TARN_Game=ambient", "Red=lots", "Blue=64"})});
  EXPECT_EQ(game->LevelExit.NextMap, "menu");
  EXPECT_FLOAT_EQ(Engine->AmbientColor.r, 0.5f); // not a number: the default
  // A colour value is divided by 256: 64 / 256 = 0.25.
  EXPECT_FLOAT_EQ(Engine->AmbientColor.b, 0.25f);
}

TEST_F(GameCoreTest, SwitchesFireOnceInArrayOrder) {
  StartMarkerLevel({Marker(-100, 0, 0, {"TARN_Game=camera", "Switch=vstopdown"}),
                    Marker(5000, 0, 0, {"TARN_Game=exit"})});
  EXPECT_EQ(game->ViewMode, 1); // every level starts in side view
  Frame();
  EXPECT_EQ(game->ViewMode, 0); // behind the camera at the start: the first frame fires it
  EXPECT_TRUE(game->Camera->Switches[0].Done);
  // Put back to side view by hand, so that a switch firing a second time would show as mode 0 in
  // the next frame.
  game->SetViewMode(1);
  Frame();
  EXPECT_EQ(game->ViewMode, 1); // once per level

  // Two passed in one frame: the one listed first in the map fires last and decides.
  StartMarkerLevel({Marker(10, 0, 0, {"TARN_Game=camera", "Switch=vstopdown"}),
                    Marker(20, 0, 0, {"TARN_Game=camera", "Switch=side"}),
                    Marker(5000, 0, 0, {"TARN_Game=exit"})});
  // The camera is still near x = 0 here, short of both switches, so the level's side view stands.
  Frame();
  EXPECT_EQ(game->ViewMode, 1);
  // Jumps past 10 and 20 at once. The array holds the switch at 20 first, so side sets mode 1 and
  // then vstopdown, from the marker at 10, sets mode 0.
  SetCameraX(25);
  Frame();
  EXPECT_EQ(game->ViewMode, 0);
  EXPECT_TRUE(game->Camera->Switches[0].Done && game->Camera->Switches[1].Done);
}

TEST_F(GameCoreTest, CameraWindowResetAndEasing) {
  TTARN_Camera& cam = *game->Camera;
  Engine->Camera->Position.x = 1000;
  struct Case {
    float X;
    bool In;
  } cases[] = {{1330, false}, {1329.9f, true}, {350, false}, {350.1f, true}, {1000, true}};
  // With the camera at x = 1000 and a margin of 10 the view runs from 350 to 1330, that is 650 to
  // one side and 330 to the other, and both ends are outside. Only x counts: y = 999 and z = -999
  // change nothing.
  for (const Case& c : cases) EXPECT_EQ(cam.IsInView(MakeVec3(c.X, 999, -999), 10), c.In) << c.X;

  TVec3 area;
  cam.GetPlayArea(0, area);
  EXPECT_FLOAT_EQ(area.x, 230);
  cam.GetPlayArea(1, area);
  EXPECT_FLOAT_EQ(area.y, 230);
  area = MakeVec3(1, 2, 3);
  // A mode other than 0 and 1 leaves the output as it was, which is why area gets known values
  // first.
  cam.GetPlayArea(7, area);
  EXPECT_FLOAT_EQ(area.x, 1);

  cam.Reset();
  EXPECT_FLOAT_EQ(cam.BlendTime, 1);
  EXPECT_FLOAT_EQ(Engine->Camera->Position.z, -250);
  EXPECT_FLOAT_EQ(Engine->Camera->Position.x, 0);

  // Top-down target from side view: each frame closes dt / BlendTime of the gap.
  cam.SetTarget(MakeVec3(0, 250, 0), MakeVec3(-kPi / 2, kPi / 2, -kPi), 1);
  // A quarter of the blend time closes a quarter of each gap: y goes from 0 to 62.5 on its way to
  // 250, z from -250 to -187.5 on its way to 0.
  cam.Update(0.25f, 0);
  EXPECT_FLOAT_EQ(Engine->Camera->Position.y, 62.5f);
  EXPECT_FLOAT_EQ(Engine->Camera->Position.z, -187.5f);
  cam.Update(0, 75); // no time: no easing, and no NaN
  EXPECT_TRUE(std::isfinite(Engine->Camera->Position.y));
  // A blend time below zero means no easing: the next update puts the camera right on its target.
  cam.BlendTime = -1;
  cam.Update(0.1f, 10);
  EXPECT_FLOAT_EQ(Engine->Camera->Position.y, 250); // snaps
  // x is not eased but flown, as speed times dt: 0.25 * 0, then 0 * 75, then 0.1 * 10 add up to 1.
  EXPECT_FLOAT_EQ(Engine->Camera->Position.x, 1);
}

TEST_F(GameCoreTest, DamageKillsBelowNineTenths) {
  StartMarkerLevel({Marker(9000, 0, 0, {"TARN_Game=exit"})});
  Ship().Health = 10;
  // 10 - 9 leaves 1, which is not below 0.9, so the ship lives. The next hit leaves 0.5, which
  // counts as dead: health is set to 0 and the death countdown starts at 4 seconds.
  Ship().Damage(9);
  EXPECT_FLOAT_EQ(Ship().Health, 1);
  EXPECT_FALSE(Ship().Dead);
  Ship().Damage(0.5f);
  EXPECT_FLOAT_EQ(Ship().Health, 0);
  EXPECT_TRUE(Ship().Dead);
  EXPECT_FLOAT_EQ(Ship().DeathTime, 4);
}

TEST_F(GameCoreTest, BoostNeedsPressReleasePressAndLastsFourFrames) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  Ship().Items[-2].Count = 1;
  // Holds the given keys for one frame and returns the sideways speed after it. Each call is one
  // frame, so a tap needs a call with the key and a call without it.
  auto step = [&](bool up, bool down) {
    Ship().MoveUp = up;
    Ship().MoveDown = down;
    Frame();
    return Ship().LateralSpeed;
  };
  step(true, false);
  step(true, false); // held: no second tap
  EXPECT_EQ(Ship().TapState, 1);
  step(false, false);
  step(true, false);
  EXPECT_EQ(Ship().TapState, 3);
  std::vector<int> speeds;
  for (int i = 0; i < 6; ++i) speeds.push_back(step(true, false));
  // The frame of the second tap only sets TapState to 3; the boost starts in the frame after it,
  // runs for four frames at 3000 and falls back to 300 although the key is still held.
  EXPECT_EQ(speeds, (std::vector<int>{3000, 3000, 3000, 3000, 300, 300}));
  step(false, false);
  EXPECT_EQ(Ship().BoostFrames, 0);

  // The opposite key between the taps cancels.
  step(false, true);
  step(false, false);
  step(true, false);
  // The press that cancels does not count as a first tap either, so the state is 0 and not 1, and
  // a whole press, release, press has to follow.
  EXPECT_EQ(Ship().TapState, 0);
  step(false, false);
  step(true, false);
  step(false, false);
  step(true, false);
  EXPECT_EQ(Ship().TapState, 3); // a fresh press, release, press boosts again
  EXPECT_EQ(step(true, false), 3000);
  Ship().Items[-2].Count = 0;
  step(false, false);
  step(false, true);
  step(false, false);
  step(false, true);
  // Down counts with negative states. The taps are followed even without a booster; only the speed
  // stays at 300, which is positive in both directions.
  EXPECT_EQ(Ship().TapState, -3);
  EXPECT_EQ(step(false, true), 300); // no booster, no boost
}

TEST_F(GameCoreTest, WeaponsFireOnTheirIntervalsFromTheirMuzzles) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  struct Shot {
    TVec3 Pos;
    int Kind;
  };
  std::vector<Shot> shots;
  game->Weapons->OnFire = [&](const TVec3& p, const TVec3& d, uint8_t kind, uint8_t owner) {
    EXPECT_FLOAT_EQ(d.x, 1);
    EXPECT_EQ(owner, 0);
    shots.push_back({p, kind});
  };
  // The laser needs no setup, since a new game already owns and selects it. Both weapons therefore
  // fire in the same frame, the laser first.
  Ship().Items[1].Count = 1;
  Ship().Items[1].Selected = true;
  Ship().Firing = true;
  Frame();
  ASSERT_EQ(shots.size(), 4u); // the first shot goes in the first frame
  EXPECT_EQ(shots[0].Kind, 0);
  EXPECT_FLOAT_EQ(shots[0].Pos.y, -10);
  EXPECT_FLOAT_EQ(shots[1].Pos.y, 10);
  EXPECT_EQ(shots[2].Kind, 3);
  EXPECT_FLOAT_EQ(shots[2].Pos.y, 10);
  EXPECT_FLOAT_EQ(shots[3].Pos.y, -10);

  shots.clear();
  Frames(120); // two seconds
  int lasers = 0, rockets = 0;
  for (const Shot& s : shots) (s.Kind == 0 ? lasers : rockets)++;
  // A shot goes in the first frame whose countdown reaches 0: 0.1 s is 7 frames at 60 Hz.
  EXPECT_NEAR(lasers / 2, 17, 1);
  // Each salvo is two shots, hence the halves. 0.4 s is about 24 frames, and 120 / 24 gives 5
  // salvos, with one of tolerance for where the countdown stands at the start.
  EXPECT_NEAR(rockets / 2, 5, 1);

  // Drunkenpod: eight pods with the sound first; devastator: one at the ship.
  Ship().Items[1].Selected = false;
  Ship().Items[2].Count = Ship().Items[3].Count = 1;
  Ship().Items[2].Selected = Ship().Items[3].Selected = true;
  // A selected weapon with a count of 0 does not fire, which keeps the laser out of the nine shots
  // expected below.
  Ship().Items[0].Count = 0;
  Ship().Firing = false;
  // 70 frames are about 1.17 s, longer than the longest interval of 1 s, so every countdown has
  // run out and both weapons fire in the very next frame.
  Frames(70);
  shots.clear();
  sounds.clear();
  Ship().Firing = true;
  Frame();
  ASSERT_EQ(shots.size(), 9u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shots[size_t(i)].Kind, 6);
  EXPECT_EQ(shots[8].Kind, 7);
  EXPECT_EQ(Played("wp_drunkenpod"), 1);
}

TEST_F(GameCoreTest, MuzzlesTurnWithTheShip) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  std::vector<std::pair<int, TVec3>> shots;
  game->Weapons->OnFire = [&](const TVec3& p, const TVec3&, uint8_t kind, uint8_t) {
    shots.push_back({kind, p});
  };
  for (int i = 1; i <= 3; ++i) Ship().Items[i].Count = 1, Ship().Items[i].Selected = true;
  // Pitched by pi/6 about z on top of the flying turn and rolled by pi/2: the offset (0, -10, 0)
  // turns in the x-y plane to (5, -8.66, 0), in the y-z plane to (5, 0, 8.66), in the x-z plane
  // to (-8.66, 0, 5).
  const TVec3 at = MakeVec3(100, 20, 0);
  ShipMesh().Pos = at;
  ShipMesh().Rot = MakeVec3(1.5707963f, -1.5707963f, 0.5235988f);
  Ship().Firing = true;
  Frame();
  struct Want {
    int Kind;
    float X, Z; // offset from the ship; y stays
  } want[] = {{0, -8.660254f, 5}, {0, 8.660254f, -5}, {3, 8.660254f, -5}, {3, -8.660254f, 5},
              {6, 8.660254f, -5}, {6, 8.660254f, -5}, {6, 8.660254f, -5}, {6, 8.660254f, -5},
              {6, -8.660254f, 5}, {6, -8.660254f, 5}, {6, -8.660254f, 5}, {6, -8.660254f, 5},
              {7, 0, 0}};
  // Two lasers, two rockets, eight pods in two groups of four and one devastator make 13. The
  // count is asserted first because the loop indexes want by the shot's number.
  ASSERT_EQ(shots.size(), std::size(want));
  for (size_t i = 0; i < shots.size(); ++i) {
    EXPECT_EQ(shots[i].first, want[i].Kind) << i;
    EXPECT_NEAR(shots[i].second.x, at.x + want[i].X, 1e-3) << i;
    EXPECT_NEAR(shots[i].second.y, at.y, 1e-3) << i;
    EXPECT_NEAR(shots[i].second.z, at.z + want[i].Z, 1e-3) << i;
  }
}

TEST_F(GameCoreTest, NextWeaponTable) {
  struct Case {
    std::vector<int> Owned, Selected;
    std::string Name;
    std::vector<int> SelectedAfter;
  } cases[] = {
      {{}, {}, "", {}},
      {{1}, {}, "Rockets", {1}},
      {{1, 2}, {}, "Drunkenpod", {2}},
      {{1, 2, 3}, {2}, "Devastator", {3}},
      {{1, 2, 3}, {3}, "Rockets", {1}},
      {{1, 3}, {1, 3}, "Rockets", {1}},
  };
  for (const Case& c : cases) {
    // Clears the counts and selections of the case before, so that every row starts with the laser
    // alone.
    Ship().NewGame();
    for (int i : c.Owned) Ship().Items[i].Count = 1;
    for (int i : c.Selected) Ship().Items[i].Selected = true;
    // The search starts behind the selected weapon and wraps around. With 1 and 2 owned and none
    // selected it starts behind 1 and takes 2; with only 1 owned it comes round to 1. Where 1 and
    // 3 are both selected it goes on from 3, so 1 is next, and 3 is deselected.
    Ship().NextWeapon();
    EXPECT_EQ(Ship().SecWeaponName, c.Name);
    std::vector<int> sel;
    for (int i = 1; i <= 3; ++i)
      if (Ship().Items[i].Selected) sel.push_back(i);
    EXPECT_EQ(sel, c.SelectedAfter) << c.Name;
    EXPECT_TRUE(Ship().Items[0].Selected); // the laser is never touched
  }
  Ship().NewGame();
  EXPECT_FALSE(Ship().SelectFirstWeapon());
  Ship().Items[2].Count = Ship().Items[3].Count = 1;
  Ship().Items[3].Selected = true;
  // Always takes the lowest owned weapon, here 2, and drops the selection of 3. With none owned it
  // returns false, as above.
  EXPECT_TRUE(Ship().SelectFirstWeapon());
  EXPECT_EQ(Ship().SecWeaponName, "Drunkenpod");
  EXPECT_FALSE(Ship().Items[3].Selected);
}

TEST_F(GameCoreTest, NewGameItemTable) {
  struct Row {
    int32_t Item;
    const char *Name, *Category;
    std::vector<std::string> Lines;
    int32_t Price;
    float FireInterval;
    int32_t Count; // -1: not set by a new game
    bool Selected, Selectable;
  };
  // clang-format off
  const Row rows[] = {
      {-4, "Energy module", "(Health)", {"Replenish shield incremental with 25 points", "The first choice when shields are low"}, 10000, 0, -1, false, false},
      {-3, "Energy scanner", "(Special)", {"Scans the area for energy. Once found it will", "lockon and a damage indicator appears."}, 10000, 0, 0, false, false},
      {-2, "Booster", "(Special)", {"Boosts your movement speed. Ideal to", "avoid enemies fast.", "To use the booster press a movement key", "twice."}, 20000, 0, 0, false, false},
      {-1, "Theepot bomb", "(Special)", {"Disguised as a theepot, no aerodynamics but", "highly affective with loads of enemies!"}, 30000, 0, 1, false, false},
      {0, "Laser", "(Always equipped)", {"standard issue energygun", "Weak, but rapid fire.", "Effective against small targets."}, 60000, 0.1f, 1, true, false},
      {1, "Rockets", "(Selectable)", {"Not the most logically fired projectiles", "available, but their strength makes up", "for that, a must against larger targets."}, 80000, 0.4f, 0, false, true},
      {2, "Drunkenpod", "(Selectable)", {"Rockets are fired in a forward direction, but ", "will never follow a straigh path. Can be very ", "effective against large groups of enemies", "where no aim is required. Will fire 8 rockets ", "at the same time."}, 140000, 1.0f, 0, false, true},
      {3, "Devastator", "(Selectable)", {"This weapon shoots small rockets in a high", "rate wich will select their target and", "fly toward it."}, 200000, 0.2f, 0, false, true},
  };
  // clang-format on
  // A game played for a while: a new game must set every listed field again.
  for (TPlayerWeapons& w : Ship().Items.Slots) {
    // Starts from an empty slot and then fills in values no new game sets, so a field that NewGame
    // leaves out shows up as "old", 7 or true.
    w = TPlayerWeapons{};
    w.Name = w.Category = w.Line1 = w.Line3 = w.Line5 = "old";
    w.Count = 7;
    w.Price = 1;
    w.FireCountdown = 0.05f;
    w.Selected = w.Selectable = true;
  }
  Ship().Health = 3;
  Ship().Money = 99;
  Ship().NewGame();
  for (const Row& r : rows) {
    const TPlayerWeapons& w = Ship().Items[r.Item];
    std::vector<std::string> lines = {w.Line1, w.Line2, w.Line3, w.Line4, w.Line5};
    std::vector<std::string> want = r.Lines;
    // Pads the wanted text to five lines with empty ones: the Rockets have three, so the "old" in
    // Line5 must have been cleared and not just left behind the new text.
    want.resize(5);
    EXPECT_EQ(w.Name, r.Name) << r.Item;
    EXPECT_EQ(w.Category, r.Category) << r.Item;
    EXPECT_EQ(lines, want) << r.Item;
    EXPECT_EQ(w.Price, r.Price) << r.Item;
    if (r.Item < 0) continue; // the rest is the weapons'; the shop items keep what they had
    EXPECT_FLOAT_EQ(w.FireInterval, r.FireInterval) << r.Item;
    EXPECT_EQ(w.FireCountdown, 0) << r.Item;
    EXPECT_EQ(w.Count, r.Count) << r.Item;
    EXPECT_EQ(w.Selected, r.Selected) << r.Item;
    EXPECT_EQ(w.Selectable, r.Selectable) << r.Item;
  }
  // The rows begin with item -4, so item i is at index i + 4: -3 at 1, -1 at 3. Item -4 is left
  // out because a new game does not set its count.
  for (int32_t i = -3; i <= -1; ++i) EXPECT_EQ(Ship().Items[i].Count, rows[i + 4].Count) << i;
  EXPECT_FLOAT_EQ(Ship().Health, 75);
  EXPECT_EQ(Ship().Money, 10000);
}

TEST_F(GameCoreTest, LowHealthWarnsAboutOnceASecond) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  Ship().Health = 5;
  Frame();
  EXPECT_EQ(Played("healthlow"), 1);
  Frames(59);
  EXPECT_EQ(Played("healthlow"), 1);
  // The warning comes in the first frame at low health and again about 60 frames later; after 1 +
  // 59 + 10 = 70 frames the second one must have played, and a third is not yet due.
  Frames(10);
  EXPECT_EQ(Played("healthlow"), 2);
}

TEST_F(GameCoreTest, DeathSequenceEndsInGameOver) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  int explosions = 0;
  game->Effects->OnSpawn = [&](uint8_t kind, const TVec3&) { explosions += kind == 0; };
  Frame();
  Ship().Damage(200);
  // The first explosion comes from Damage itself, before any frame has run.
  EXPECT_EQ(explosions, 1);
  Frames(60);
  EXPECT_TRUE(Engine->Screen->Grayscale);
  EXPECT_LT(Engine->Camera->FOV, 90);
  // 60 + 130 frames are about 3.2 s of the 4 s death countdown, so less than one second is left
  // and the ship has been moved away.
  Frames(130);
  EXPECT_FLOAT_EQ(ShipMesh().Pos.x, -1000); // the wreck leaves the view in the last second
  ASSERT_TRUE(RunUntil([&] { return !game->Running; }, 120));
  EXPECT_EQ(Engine->MapProperties->FileName, "\\Maps\\Gameover.map");
  EXPECT_EQ(game->Menu->Mode, 4);
  // Grayscale and the narrowed field of view belong to the death sequence and must be undone when
  // it ends, or the game over screen would be drawn with them.
  EXPECT_FALSE(Engine->Screen->Grayscale);
  EXPECT_FLOAT_EQ(Engine->Camera->FOV, 90);
  EXPECT_GT(explosions, 1);
}

TEST_F(GameCoreTest, AHealthThatIsNoNumberReadsAsTheDefault) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  // Comparisons such as less-than are false for a NaN, so no health limit would ever catch it; it
  // has to be recognised on its own and replaced by the 75 of a new game.
  Ship().Health = std::nanf("");
  Frame();
  EXPECT_FLOAT_EQ(Ship().Health, 75);
}

TEST_F(GameCoreTest, PickupsAreCollectedWithinThirtyNewestFirst) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  std::vector<int> kinds;
  game->Effects->OnSpawn = [&](uint8_t kind, const TVec3&) { kinds.push_back(kind); };
  ShipMesh().Pos = MakeVec3(100, 0, 0);
  game->Pickups->Add(2, MakeVec3(130, 0, 0)); // exactly 30: stays
  ASSERT_EQ(kinds, std::vector<int>{8});
  Ship().CollectPickups();
  EXPECT_EQ(game->Pickups->Items.size(), 1u);

  Ship().Health = 90;
  int money = Ship().Money;
  game->Pickups->Add(9, MakeVec3(110, 0, 0)); // unknown: removed without bonus
  game->Pickups->Add(1, MakeVec3(100, 10, 0));
  game->Pickups->Add(3, MakeVec3(100, 0, 5));
  game->Pickups->Items[0]->Kind = 2;
  // Moves the first item, which was out of reach at 30, to a distance of 29.9. The mesh's position
  // decides the distance, so moving the mesh is enough.
  FindMesh(game->Pickups->Items[0]->MeshID)->Pos = MakeVec3(100, 0, 29.9f);
  kinds.clear();
  Ship().CollectPickups();
  EXPECT_TRUE(game->Pickups->Items.empty());
  // Effect 3 plays for each of the four removed items, the unknown kind 9 included.
  EXPECT_EQ(kinds, (std::vector<int>{3, 3, 3, 3}));
  EXPECT_FLOAT_EQ(Ship().Health, 100);
  EXPECT_EQ(Ship().Money, money + 5000);
  EXPECT_EQ(Ship().Items[1].Count, 1);
  EXPECT_TRUE(Ship().Items[1].Selected);
  EXPECT_EQ(Ship().SecWeaponName, "");
  EXPECT_EQ(HudText("PickupLabel"), "Extra $5000"); // the first added is collected last
  EXPECT_TRUE(Window("HUD")->GetVisible("PickupLabel"));
  // The label is shown for three seconds: 170 frames are about 2.8 s, and 20 more make about 3.2
  // s.
  Frames(170);
  EXPECT_TRUE(Window("HUD")->GetVisible("PickupLabel"));
  Frames(20);
  EXPECT_FALSE(Window("HUD")->GetVisible("PickupLabel"));
}

TEST_F(GameCoreTest, PickupsSpinAndGoWithTheMap) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  // The draws: the spin's x, y and z, then the number in the mesh's name.
  for (int r : {0, 49, 30}) rtl::QueueRandom((r + 0.5) / 50);
  // The half puts the value in the middle of the number's step, so that rounding in the scaling
  // cannot turn 1234567 into its neighbour.
  rtl::QueueRandom((1234567 + 0.5) / 9999999);
  std::vector<std::pair<int, TVec3>> spawned;
  game->Effects->OnSpawn = [&](uint8_t kind, const TVec3& pos) { spawned.push_back({kind, pos}); };
  game->Pickups->Add(2, MakeVec3(5000, 20, -30));
  ASSERT_EQ(game->Pickups->Items.size(), 1u);
  TTARN_Pickup& p = *game->Pickups->Items[0];
  EXPECT_EQ(p.Kind, 2);
  // A draw r from 0 to 49 becomes (r - 25) / 10: 0 gives -2.5, 49 gives 2.4 and 30 gives 0.5. The
  // spin is per second, so a frame of 0.5 s turns the mesh by half of it.
  EXPECT_FLOAT_EQ(p.Spin.x, -2.5f);
  EXPECT_FLOAT_EQ(p.Spin.y, 2.4f);
  EXPECT_FLOAT_EQ(p.Spin.z, 0.5f);
  TVessa3D_MeshInfo* m = FindMesh(p.MeshID);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name, "Pickup1234567");
  EXPECT_EQ(m->MeshFile, "Meshes\\Pickup.mesh");
  EXPECT_EQ(m->TextureName, "Textures\\Meshes\\Pickup.vtx");
  EXPECT_NE(m->TextureIndex, -1);
  EXPECT_EQ(m->Pos.x, 5000);
  EXPECT_EQ(m->Pos.y, 20);
  EXPECT_EQ(m->Pos.z, -30);
  ASSERT_EQ(spawned.size(), 1u); // the item's appearance where it lies
  EXPECT_EQ(spawned[0].first, 8);
  EXPECT_EQ(spawned[0].second.x, 5000);

  Frame(0.5f);
  EXPECT_FLOAT_EQ(m->Rot.x, -1.25f);
  EXPECT_FLOAT_EQ(m->Rot.y, 1.2f);
  EXPECT_FLOAT_EQ(m->Rot.z, 0.25f);
  EXPECT_EQ(m->Pos.x, 5000); // it stays where it was left
  Frame(0.5f);
  EXPECT_FLOAT_EQ(m->Rot.y, 2.4f);

  // The items outlive their meshes here: the frames and the Clear below must cope with mesh IDs
  // that no longer lead to a mesh. The pointer m is not to be used from here on.
  Engine->Clear(); // a level script may clear the scene at any time
  Frames(3);
  game->Pickups->Clear();
  EXPECT_TRUE(game->Pickups->Items.empty());
  // And a map load takes every item with it.
  game->Pickups->Add(1, MakeVec3(100, 0, 0));
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  EXPECT_TRUE(game->Pickups->Items.empty());
}

TEST_F(GameCoreTest, HudIsBuiltAndKeptUpToDate) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  TVessa3D_GUIWindow* hud = Window("HUD");
  ASSERT_NE(hud, nullptr);
  const char* names[] = {"",          "HealthBar",   "MoneyLabel",      "TBombCount", "",
                         "SecWeapon", "PickupLabel", "BOSS_INDICATION", "BossBar"};
  // The order of the components matters as well as their names, because the bars are fetched by
  // index below: 1 is the health bar, 8 the boss bar.
  ASSERT_EQ(hud->Panel->Components.size(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(hud->Panel->Components[i]->Name, names[i]);
  TDravoGUIComponent& bar = *hud->Panel->Components[1];
  EXPECT_FLOAT_EQ(bar.X, 1);
  EXPECT_FLOAT_EQ(bar.Width, 20);
  EXPECT_FLOAT_EQ(bar.Height, 10);
  EXPECT_FALSE(hud->GetVisible("PickupLabel"));
  EXPECT_FALSE(hud->GetVisible("BOSS_INDICATION"));
  EXPECT_FALSE(hud->GetVisible("BossBar"));
  EXPECT_EQ(HudText("BOSS_INDICATION"), "");

  // The values get into the HUD only when a frame runs; the money is padded to seven digits and
  // the bar takes the new game's health of 75.
  Frame();
  EXPECT_EQ(HudText("MoneyLabel"), "$0,010,000");
  EXPECT_EQ(HudText("TBombCount"), "X1");
  EXPECT_FLOAT_EQ(dynamic_cast<TDravoBar&>(bar).Position, 75);

  game->SetBossBar(true, 40); // no energy scanner: never shown
  EXPECT_FALSE(hud->GetVisible("BossBar"));
  // The scanner's count is looked at when SetBossBar is called, so the bar needs a new call after
  // the scanner has been bought.
  Ship().Items[-3].Count = 1;
  game->SetBossBar(true, 40);
  EXPECT_TRUE(hud->GetVisible("BossBar"));
  EXPECT_FLOAT_EQ(dynamic_cast<TDravoBar&>(*hud->Panel->Components[8]).Position, 40);

  game->ShowBossWarning();
  Frame();
  EXPECT_TRUE(hud->GetVisible("BOSS_INDICATION"));
  Frames(130);
  EXPECT_FALSE(hud->GetVisible("BOSS_INDICATION"));
}

TEST(GameFormats, GroupedMoney) {
  struct Case {
    int64_t V;
    int32_t Digits;
    const char* Text;
  } cases[] = {{0, 7, "0,000,000"},  {10000, 7, "0,010,000"}, {12345678, 7, "12,345,678"},
               {999, 1, "999"},      {1000, 1, "1,000"},      {0, 1, "0"},
               {-5, 7, "-0,000,005"}};
  // Digits is a minimum: shorter numbers get leading zeros, 12345678 keeps all eight digits, and
  // the minus sign is not counted, so -5 with 7 digits becomes -0,000,005.
  for (const Case& c : cases) EXPECT_EQ(FormatGroupedInt(c.V, c.Digits), c.Text);
}

TEST_F(GameCoreTest, ALevelFliesPastASwitchAndOutToTheShop) {
  StartMarkerLevel({Marker(150, 0, 0, {"TARN_Game=camera", "Switch=vstopdown"}),
                    Marker(600, 0, 0, {"TARN_Game=exit", "NextMap=Level2"})});
  // Values that a new game would not give, so the checks at the end show that health and money are
  // carried out of the level unchanged.
  Ship().Health = 42;
  Ship().Money = 31337;
  bool sawTopDown = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        // Looked at after every frame, since the view at the end of the run need not be the one
        // the switch set on the way.
        sawTopDown |= game->ViewMode == 0;
        return !game->Running;
      },
      60 * 12));
  EXPECT_TRUE(sawTopDown);
  EXPECT_EQ(Engine->MapProperties->FileName, "\\Maps\\Menu.map");
  EXPECT_EQ(game->Menu->Mode, 6);
  EXPECT_EQ(game->Menu->NextMapPath, "\\Maps\\Level2.map");
  EXPECT_FLOAT_EQ(Ship().Health, 42);
  EXPECT_EQ(Ship().Money, 31337);
  EXPECT_EQ(Engine->Camera->Position.x, 0);

  // The next level starts in side view again, even after a top-down end.
  StartMarkerLevel({Marker(100, 0, 0, {"TARN_Game=exit", "NextMap=SUCCESS"})});
  EXPECT_EQ(game->ViewMode, 1);
  ASSERT_TRUE(RunUntil([&] { return !game->Running; }, 60 * 5));
  // A next map called success, in any case, leads straight to the success screen in menu mode 10,
  // not through the shop in mode 6 as Level2 does.
  EXPECT_EQ(Engine->MapProperties->FileName, "\\Maps\\Success.map");
  EXPECT_EQ(game->Menu->Mode, 10);
}

TEST_F(GameCoreTest, DeveloperKeyPEndsTheLevelAndTDropsABomb) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  int bombs = 0;
  game->Weapons->OnFire = [&](const TVec3&, const TVec3&, uint8_t kind, uint8_t) {
    bombs += kind == 8;
  };
  Key('T');
  Key('T'); // only one bomb in a new game
  EXPECT_EQ(bombs, 1);
  EXPECT_EQ(Ship().Items[-1].Count, 0);
  Frame();
  Key('P');
  // The exit is at 90000, out of reach in three frames, so only the key can have ended the level.
  ASSERT_TRUE(RunUntil([&] { return !game->Running; }, 3));
  EXPECT_EQ(game->Menu->Mode, 6);
}

TEST_F(GameCoreTest, LoadsWithLiveSceneObjectsAndAScriptClearAreSafe) {
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  game->Pickups->Add(1, MakeVec3(300, 0, 0));
  Frames(5);
  EXPECT_NE(Ship().Emitter1(), nullptr);
  EXPECT_NE(Ship().Light(), nullptr);
  // Loads over a level whose ship, emitters, light and pickup are still alive, so the load has to
  // release all of them before the new scene is built.
  StartMarkerLevel({Marker(90000, 0, 0, {"TARN_Game=exit"})});
  EXPECT_TRUE(game->Pickups->Items.empty());
  Frames(3);
  Engine->Clear();
  Frames(5); // ship, emitters, light and HUD are gone: every step reads them as gone
  EXPECT_EQ(Ship().Mesh(), nullptr);
  // The bomb key is pressed once more with no ship mesh to take a position from; the test passes
  // if this does not crash.
  Key('T');
}

} // namespace

/*
 * Runs the player's ship from a new game's stock to its death. Update is the frame's path: it
 * collects pickups, turns held keys into a target position and rotation, fires, clamps the target
 * to the play area and then eases the mesh toward it. Steering must come before the clamp and the
 * clamp before the easing, because they all work on the same target. Load has to create the mesh
 * first, as Update does nothing without one.
 */
#include "game/Player.h"

#include <cmath>
#include <limits>

#include "engine/Vessa3DEngine.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"

namespace {

constexpr float kPi = 3.14159265358979f;

struct ItemRow {
  int32_t Item;
  int32_t Price;
  float FireInterval;
  int32_t Count; // -1: left as it is
  bool Selected, Selectable;
  const char* Name;
  const char* Category;
  const char* Lines[5];
};

// The shop's items as a new game sets them.
// clang-format off
const ItemRow kItems[] = {
    {itEnergyModule,  10000,  0,    -1, false, false, "Energy module",  "(Health)",          {"Replenish shield incremental with 25 points", "The first choice when shields are low"}},
    {itEnergyScanner, 10000,  0,    0,  false, false, "Energy scanner", "(Special)",         {"Scans the area for energy. Once found it will", "lockon and a damage indicator appears."}},
    {itBooster,       20000,  0,    0,  false, false, "Booster",        "(Special)",         {"Boosts your movement speed. Ideal to", "avoid enemies fast.", "To use the booster press a movement key", "twice."}},
    {itBombs,         30000,  0,    1,  false, false, "Theepot bomb",   "(Special)",         {"Disguised as a theepot, no aerodynamics but", "highly affective with loads of enemies!"}},
    {itLaser,         60000,  0.1f, 1,  true,  false, "Laser",          "(Always equipped)", {"standard issue energygun", "Weak, but rapid fire.", "Effective against small targets."}},
    {itRockets,       80000,  0.4f, 0,  false, true,  "Rockets",        "(Selectable)",      {"Not the most logically fired projectiles", "available, but their strength makes up", "for that, a must against larger targets."}},
    {itDrunkenpod,    140000, 1.0f, 0,  false, true,  "Drunkenpod",     "(Selectable)",      {"Rockets are fired in a forward direction, but ", "will never follow a straigh path. Can be very ", "effective against large groups of enemies", "where no aim is required. Will fire 8 rockets ", "at the same time."}},
    {itDevastator,    200000, 0.2f, 0,  false, true,  "Devastator",     "(Selectable)",      {"This weapon shoots small rockets in a high", "rate wich will select their target and", "fly toward it."}},
};
// clang-format on

float Ease(float v, float target, float k) {
  return v - (v - target) / k;
}

// The point dy above or below the ship's centre is turned about that centre by the mesh's
// rotation, so paired muzzles follow the ship's roll.
TVec3 Muzzle(const TVessa3D_MeshInfo& mesh, float dy) {
  TVec3 r;
  RotateAroundPivot(mesh.Pos, MakeVec3(mesh.Pos.x, mesh.Pos.y + dy, mesh.Pos.z), mesh.Rot, r);
  return r;
}

bool Owned(const TPlayerWeapons& w) {
  return w.Count != 0;
}

// Sideways keys: press, release, press again gives a boost.
void TapPressPositive(int32_t& s) {
  // This runs on every frame the key is held, so 1 and 3 stay put until the release: press gives
  // 1, release 2, second press 3, release 0. A state left by the opposite key first drops to 0 and
  // becomes 1 on the next frame.
  if (s == 0) s = 1;
  if (s == 2) s = 3;
  if (s < 0) s = 0;
}
void TapPressNegative(int32_t& s) {
  if (s == 0) s = -1;
  if (s == -2) s = -3;
  if (s > 0) s = 0;
}
void TapRelease(int32_t& s, int32_t& boostFrames) {
  if (s == 1)
    s = 2;
  else if (s == 3 || s == -3) {
    // The frame count goes back to 0 with the state, so that the next double tap gets its fast
    // frames again.
    s = 0;
    boostFrames = 0;
  } else if (s == -1)
    s = -2;
}

} // namespace

TPlayerShip::TPlayerShip() = default;

TVessa3D_MeshInfo* TPlayerShip::Mesh() const {
  return LiveMesh(MeshID, MeshAt);
}
TVessa3D_ParticleEmitter* TPlayerShip::Emitter1() const {
  return LiveEmitter(Emitter1ID, Emitter1At);
}
TVessa3D_ParticleEmitter* TPlayerShip::Emitter2() const {
  return LiveEmitter(Emitter2ID, Emitter2At);
}
TVessa3D_Light* TPlayerShip::Light() const {
  return LiveLight(LightID);
}

void TPlayerShip::NewGame() {
  LowHealthTimer = 0;
  Health = DefaultHealth;
  Money = 10000;
  for (const ItemRow& row : kItems) {
    TPlayerWeapons& w = Items[row.Item];
    w.Name = row.Name;
    w.Category = row.Category;
    std::string* lines[5] = {&w.Line1, &w.Line2, &w.Line3, &w.Line4, &w.Line5};
    // Rows with fewer than five lines leave the rest null, and a std::string must not be assigned
    // a null pointer. Writing empty text also clears a line left from before.
    for (int i = 0; i < 5; ++i) *lines[i] = row.Lines[i] ? row.Lines[i] : "";
    w.Price = row.Price;
    if (row.Count >= 0) w.Count = row.Count;
    // Items below 0 are not weapons, so they skip the firing and selection fields.
    if (row.Item >= 0) {
      w.FireInterval = row.FireInterval;
      w.FireCountdown = 0;
      w.Selected = row.Selected;
      w.Selectable = row.Selectable;
    }
  }
}

void TPlayerShip::Load(const std::string& meshFile, const std::string& textureFile) {
  // A countdown left over from the previous level would hold back the first shot.
  for (int i = itLaser; i <= itDevastator; ++i) Items[i].FireCountdown = 0;
  MeshID = AddGameMesh("PlayerShip", textureFile, meshFile);
  LiveMesh(MeshID)->Scale = MakeVec3(1.4f, 1.4f, 1.4f);
  TargetPos = MakeVec3(0, 0, 0);
  // This is the resting yaw; Update pulls TargetRot.y back to the same -kPi / 2 after a roll.
  TargetRot = MakeVec3(0, -kPi / 2, 0);

  Emitter1ID = AddGameEmitter("PlayerEmitter1");
  Emitter2ID = AddGameEmitter("PlayerEmitter2");
  const std::string flare = "Textures\\particles\\Flare.jpg";
  int32_t flareIndex = Engine->Textures->Load(flare);
  auto common = [&](TVessa3D_ParticleEmitter& e) {
    e.TextureName = flare;
    e.TextureIndex = flareIndex;
    e.SetMaxParticles(50);
    e.MinlifeTime = 0.05f;
    e.MaxlifeTime = 0.1f;
    e.SpawnInterval = 0.001f;
    e.BlendMode = 1;
    e.Enabled = true;
  };
  TVessa3D_ParticleEmitter* e1 = Emitter1();
  if (e1) {
    common(*e1);
    e1->Offset = MakeVec3(0, 0, 0);
    e1->MinScale = MakeVec3(5, 5, 8);
    e1->MaxScale = MakeVec3(9, 9, 8);
    e1->MinRotation = e1->MaxRotation = MakeVec3(0, 0, 0);
    e1->MaxVelocity = MakeVec3(-500, 0, 0);
    e1->MinVelocity = MakeVec3(-200, 0, 0);
    e1->MaxRotVelocity = e1->MinRotVelocity = MakeVec3(0, 0, 0);
    e1->MinScaleVelocity = e1->MaxScaleVelocity = MakeVec3(100, 100, 0);
    e1->BeginColor = TColor4{255, 128, 64, 0};
    e1->EndColor = TColor4{10, 10, 10, 0};
    e1->Gravity = MakeVec3(0, 0, 0);
  }
  if (TVessa3D_ParticleEmitter* e2 = Emitter2()) {
    common(*e2);
    if (e1) e2->CopySpawnSettings(*e1);
  }

  int32_t li = Engine->Lights->AddLight("PlayerLight", true);
  // AddLight's result is used as an index into Items, while Light() looks the light up by ID, so
  // the ID is what gets stored.
  TVessa3D_Light& light = *Engine->Lights->Items[size_t(li)];
  LightID = light.ID;
  light.Color = TColor4{100, 50, 255, 0};
}

void TPlayerShip::SetViewMode(uint8_t mode) {
  // The lateral axis is y in view 1 and z in view 0. Zeroing both puts the ship's target back on
  // the centre line, while x keeps its progress through the level.
  TargetPos = MakeVec3(TargetPos.x, 0, 0);
  ViewMode = mode;
  TheGame()->Camera->GetPlayArea(mode, PlayArea);
}

void TPlayerShip::UpdateBoost() {
  if (Items[itBooster].Count != 0 && (TapState == 3 || TapState == -3)) {
    // A double tap held down gives 3000 units per second for frames 1 to 4 and 300 from frame 5
    // on. TapState is set later in the frame by Steer, so the burst begins one frame after the
    // second press.
    BoostFrames += 1;
    LateralSpeed = BoostFrames <= 4 ? 3000 : 300;
  } else {
    LateralSpeed = 300;
  }
}

// With both keys held, the movement and the roll cancel out, and the tap state ends the frame at 0
// or -1, so no boost can start.
void TPlayerShip::Steer(bool positive, bool negative, float& axis, float d) {
  const float lateral = float(LateralSpeed);
  if (positive) {
    axis += lateral * d;
    // The key adds a full turn per second while Update takes back 1/k of the offset per frame. At
    // small frame times and a SmoothTime of 0.15 the two balance near 2 * pi * 0.15, about 0.94
    // radians from rest, so a held key tilts the ship instead of spinning it.
    TargetRot.y += 2 * kPi * d;
    TapPressPositive(TapState);
  }
  if (negative) {
    axis -= lateral * d;
    TargetRot.y -= 2 * kPi * d;
    TapPressNegative(TapState);
  }
  if (!positive && !negative) TapRelease(TapState, BoostFrames);
}

void TPlayerShip::Move(TVessa3D_MeshInfo& mesh, float d) {
  TTARN_Camera& camera = *TheGame()->Camera;
  if (ViewMode == 1) {
    // Just the lateral axis goes through Steer; forward and back keep a flat 300 units per second,
    // without boost or roll.
    Steer(MoveUp, MoveDown, TargetPos.y, d);
    if (MoveLeft) TargetPos.x -= 300 * d;
    if (MoveRight) TargetPos.x += 300 * d;
    // The camera follows the mesh, not the target, so it shares the ship's easing. At y = 100 its
    // target height is -50 and its target rotation -0.1.
    camera.TargetPos.y = -(mesh.Pos.y / 2);
    camera.TargetRot.y = -(mesh.Pos.y / 1000);
  } else if (ViewMode == 0) {
    if (MoveUp) TargetPos.x += 300 * d;
    if (MoveDown) TargetPos.x -= 300 * d;
    // Left is the positive key here, because z grows to the left in this view.
    Steer(MoveLeft, MoveRight, TargetPos.z, d);
    camera.TargetPos.z = mesh.Pos.z / 8;
  }
}

void TPlayerShip::FireWeapons(const TVessa3D_MeshInfo& mesh, float d) {
  TWeaponList& weapons = *TheGame()->Weapons;
  const TVec3 dir = MakeVec3(1, 0, 0);
  for (int32_t i = itLaser; i <= itDevastator; ++i) {
    TPlayerWeapons& w = Items[i];
    if (!Owned(w) || !w.Selected) continue;
    // The countdown runs whether or not the trigger is held, but stands still for a weapon that is
    // not selected. With the laser's 0.1 and frames of 0.03 s it goes 0.07, 0.04, 0.01, -0.02, so
    // a held trigger fires on every fourth frame.
    if (w.FireCountdown >= 0) w.FireCountdown -= d;
    if (!Firing || w.FireCountdown > 0) continue;
    w.FireCountdown = w.FireInterval;
    switch (i) {
    case itLaser:
      weapons.Fire(Muzzle(mesh, -10), dir, pkLaser, OwnerPlayer);
      weapons.Fire(Muzzle(mesh, 10), dir, pkLaser, OwnerPlayer);
      break;
    case itRockets:
      weapons.Fire(Muzzle(mesh, 10), dir, pkRocket, OwnerPlayer);
      weapons.Fire(Muzzle(mesh, -10), dir, pkRocket, OwnerPlayer);
      break;
    case itDrunkenpod:
      // The pods' table row has no sound, so one is played here for the whole volley of eight.
      // They all start in the same direction and spread through the random turns in their Move.
      Engine->Sound->PlayByName("wp_drunkenpod");
      for (int n = 0; n < 4; ++n) weapons.Fire(Muzzle(mesh, 10), dir, pkDrunkenPod, OwnerPlayer);
      for (int n = 0; n < 4; ++n) weapons.Fire(Muzzle(mesh, -10), dir, pkDrunkenPod, OwnerPlayer);
      break;
    case itDevastator:
      weapons.Fire(mesh.Pos, dir, pkDevastator, OwnerPlayer);
      break;
    }
  }
}

void TPlayerShip::Update(float deltaTime, float speed) {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  const float d = deltaTime;
  TTARNGame& game = *TheGame();
  // A hand-edited save can hold a health that is no number; it would never kill.
  if (!std::isfinite(Health)) Health = DefaultHealth;

  // The boost counts frames: while paused the frames would run it out at full speed.
  if (!game.Paused()) UpdateBoost();
  CollectPickups();
  if (LiveMesh(MeshID) != mesh) return; // a pickup's effects cannot free it, but stay safe
  // The target moves on at the given speed even with no key held.
  TargetPos.x += speed * d;
  Move(*mesh, d);

  if (Dead) {
    DeathTime -= d;
    Engine->Camera->FOV -= 10 * d;
    Engine->Screen->SetGrayscale(true);
    // DeathTime starts at 4, so for about three seconds one frame in five, on average, adds an
    // explosion of twice the ship's scale.
    if (DeathTime > 1 && rtl::Random(5) == 0) {
      TVec3 scale;
      Vec3Mul(mesh->Scale, MakeVec3(2, 2, 2), scale);
      game.Effects->SpawnEffect(ekExplosion, mesh->Pos, mesh->Rot, scale);
    }
  } else {
    FireWeapons(*mesh, d);
  }

  ClampToPlayArea();

  // Each frame closes 1/k of the gap; with no time passed there is nothing to ease.
  if (d > 0) {
    // A frame of 0.015 s gives k = 10 and closes a tenth of the gap: from 0 toward 100 the mesh
    // moves to 10.
    const float k = SmoothTime / d;
    mesh->Pos.x = Ease(mesh->Pos.x, TargetPos.x, k);
    mesh->Pos.y = Ease(mesh->Pos.y, TargetPos.y, k);
    mesh->Pos.z = Ease(mesh->Pos.z, TargetPos.z, k);
    mesh->Rot.x = Ease(mesh->Rot.x, TargetRot.x, k);
    mesh->Rot.y = Ease(mesh->Rot.y, TargetRot.y, k);
    mesh->Rot.z = Ease(mesh->Rot.z, TargetRot.z, k);
    // The target rotation itself decays to rest, x and z to 0 and y to -pi / 2, so the ship levels
    // out once the keys are released.
    TargetRot.x -= TargetRot.x / k;
    TargetRot.y -= (TargetRot.y + kPi / 2) / k;
    TargetRot.z -= TargetRot.z / k;
  }

  UpdateEngineGlow();

  if (!Dead && Health < 10) {
    // NewGame sets the timer to 0, so the first warning sounds as soon as time passes below 10
    // health, and later ones follow about a second apart.
    LowHealthTimer -= d;
    if (LowHealthTimer < 0) {
      LowHealthTimer = 1;
      Engine->Sound->PlayByName("healthlow");
    }
  }
  // Parks the wreck far behind for the last part of the sequence. It has to be repeated after the
  // easing, which pulls the mesh back toward its target.
  if (Dead && DeathTime < 1) mesh->Pos.x = -1000;
}

void TPlayerShip::CollectPickups() {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  TTARNGame& game = *TheGame();
  auto& items = game.Pickups->Items;
  // Backwards, because erase moves the later items down by one and those have been visited
  // already.
  for (size_t i = items.size(); i-- > 0;) {
    TVessa3D_MeshInfo* item = LiveMesh(items[i]->MeshID);
    // The negated test also skips an item whose distance is not a number.
    if (!item || !(Vec3Distance(item->Pos, mesh->Pos) < 30)) continue;
    switch (items[i]->Kind) {
    case puHealth:
      Health += 25;
      if (Health > 100) Health = 100;
      game.ShowPickupMessage("Extra health");
      break;
    case puMoney:
      AddMoney(5000);
      game.ShowPickupMessage("Extra $5000");
      break;
    case puRockets:
      Items[itRockets].Count += 1;
      Items[itRockets].Selected = true;
      game.ShowPickupMessage("Rockets!");
      break;
    // An unknown kind grants nothing, yet it is still removed with the usual effect.
    default:
      break;
    }
    game.Effects->SpawnEffect(ekPickupExplosion, mesh->Pos, mesh->Rot, mesh->Scale);
    // The mesh goes first, while the entry that holds its ID is still in the list.
    items[i]->RemoveMesh();
    items.erase(items.begin() + std::ptrdiff_t(i));
  }
}

// The x limits travel with the camera, while the lateral limits are fixed around 0. With the
// camera at 500 and a.x of 200 the target may lie from 300 to 700. Clamping the target and not the
// mesh lets the ship glide to the edge.
void TPlayerShip::ClampToPlayArea() {
  const float cx = Engine->Camera->Position.x;
  const TVec3& a = PlayArea;
  if (TargetPos.x > cx + a.x) TargetPos.x = cx + a.x;
  if (TargetPos.x < cx - a.x) TargetPos.x = cx - a.x;
  if (ViewMode == 1) {
    if (TargetPos.y > a.y) TargetPos.y = a.y;
    if (TargetPos.y < -a.y) TargetPos.y = -a.y;
  } else {
    if (TargetPos.z > a.z) TargetPos.z = a.z;
    if (TargetPos.z < -a.z) TargetPos.z = -a.z;
  }
}

void TPlayerShip::UpdateEngineGlow() {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return;
  const TVec3 p = mesh->Pos;
  // Both exhausts sit 36 units behind the centre and 4.5 to either side, and are then turned with
  // the ship.
  const TVec3 p1 = MakeVec3(p.x - 36, p.y + 4.5f, p.z);
  const TVec3 p2 = MakeVec3(p.x - 36, p.y - 4.5f, p.z);
  if (TVessa3D_ParticleEmitter* e = Emitter1()) RotateAroundPivot(p, p1, mesh->Rot, e->Pos);
  if (TVessa3D_ParticleEmitter* e = Emitter2()) RotateAroundPivot(p, p2, mesh->Rot, e->Pos);
  if (TVessa3D_Light* light = Light()) {
    light->Pos = p2;
    // One random factor scales all three channels, so the light flickers in brightness and keeps
    // its hue.
    float r = float(rtl::RandomReal());
    light->Color = TColor4{0.5f * r, 0.3f * r, r, 0};
  }
}

void TPlayerShip::Damage(float amount) {
  Health -= amount;
  // A remainder below 0.9 counts as death: 10.5 health less 10 leaves 0.5 and kills.
  if (Health < 0.9f) {
    Health = 0;
    Die();
  }
}

void TPlayerShip::Die() {
  // Further hits during the death sequence must not restart the countdown or add another
  // explosion.
  if (Dead) return;
  if (TVessa3D_MeshInfo* mesh = Mesh())
    TheGame()->Effects->SpawnEffect(ekExplosion, mesh->Pos, mesh->Rot, mesh->Scale);
  Dead = true;
  DeathTime = 4;
}

bool TPlayerShip::IsHit(const TVec3& pos) const {
  TVessa3D_MeshInfo* mesh = Mesh();
  return mesh && WithinRadius(mesh->Pos, pos, 30);
}

void TPlayerShip::GetPosition(TVec3& pos) const {
  // Without a mesh, pos keeps the caller's value, so it should hold something sensible beforehand.
  if (TVessa3D_MeshInfo* mesh = Mesh()) pos = mesh->Pos;
}

void TPlayerShip::NextWeapon() {
  SecWeaponName.clear();
  // Becomes the selected weapon, or the first owned one if none is selected. The laser is not
  // selectable in the item table, so its selection stays untouched.
  int32_t candidate = -1;
  for (int32_t i = itLaser; i <= itDevastator; ++i) {
    TPlayerWeapons& w = Items[i];
    if (!Owned(w) || !w.Selectable) continue;
    if (candidate == -1 || w.Selected) candidate = i;
    w.Selected = false;
  }
  if (candidate == -1) return;
  // The modulo relies on the weapons being items 0 to 3. With rockets (1) selected and the
  // devastator (3) owned, it tries 2, then takes 3. The fourth step returns to the candidate
  // itself, so a single weapon is selected again.
  for (int32_t n = 1; n <= 4; ++n) {
    int32_t i = (candidate + n) % 4;
    TPlayerWeapons& w = Items[i];
    if (Owned(w) && w.Selectable) {
      w.Selected = true;
      SecWeaponName = w.Name;
      return;
    }
  }
}

bool TPlayerShip::SelectFirstWeapon() {
  SecWeaponName.clear();
  bool found = false;
  for (int32_t i = itLaser; i <= itDevastator; ++i) {
    TPlayerWeapons& w = Items[i];
    if (!Owned(w) || !w.Selectable) continue;
    // Deselects every selectable weapon after the first owned one, so that one is left selected at
    // most.
    w.Selected = !found;
    if (!found) SecWeaponName = w.Name;
    found = true;
  }
  return found;
}

void TPlayerShip::DropBomb() {
  TVessa3D_MeshInfo* mesh = Mesh();
  // Bombs have no countdown: one call drops one bomb for as long as the stock lasts.
  if (!mesh || Items[itBombs].Count <= 0) return;
  TheGame()->Weapons->Fire(mesh->Pos, MakeVec3(1, 0, 0), pkTheepotBomb, OwnerPlayer);
  Items[itBombs].Count -= 1;
}

void TPlayerShip::AddMoney(int64_t amount) {
  // The sum is made in 64 bits so that the limits can be tested before narrowing: 2147483000 plus
  // 5000 gives 2147483647.
  int64_t m = int64_t(Money) + amount;
  if (m > std::numeric_limits<int32_t>::max()) m = std::numeric_limits<int32_t>::max();
  if (m < std::numeric_limits<int32_t>::min()) m = std::numeric_limits<int32_t>::min();
  Money = int32_t(m);
}

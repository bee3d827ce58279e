/*
 * Plays particle effects from one table: Start creates an emitter under a drawn name, and
 * SetUpEmitter copies the effect's Setup row into it. An effect holds IDs only, so each step looks
 * its emitter or mesh up again and copes with it being gone. TTARN_EffectList asks IsFinished
 * before each Update and calls FreeEmitter when the answer is true. A Start that got no emitter
 * leaves EmitterID at -1, which a plain emitter effect reports as finished, so the list drops it
 * on its next pass.
 */
#include "game/TarnFX.h"

#include <algorithm>
#include <exception>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMeshInfo.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DTextures.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"

namespace {

constexpr TVec3 V(float x, float y, float z) {
  return TVec3{x, y, z};
}
constexpr TVec3 V0{0, 0, 0};
constexpr TColor4 C(float r, float g, float b) {
  return TColor4{r, g, b, 0};
}
constexpr int32_t kNone = -1;    // pool or PT not written
constexpr float kUnset = -1;     // spawn interval not written
// Only fills the place in the row: SetUpEmitter picks the colour by BeginIsColour, so a row using
// this must set that flag too.
constexpr TColor4 kFromColour{}; // the Colour the effect is started with

constexpr const char* kSmoke = "Textures\\Particles\\Smoke.jpg";
constexpr const char* kEmitterError = "TarnEffect, error deleting particle emitter!";

// The drawn emitter name: prefix and Random(999999), drawn again a few times when taken.
constexpr int32_t kNameRange = 999999;

} // namespace

// clang-format off
const TTARNFX_Setup TTARNFX_Setups[fxColumnCount] = {
  // fxExplosion: size comes from growing alone (the scale range is 0 in x and y).
  {"TarnFX", kSmoke, "explosion", {2, 8, 14}, 0.6f, 1.5f, {0.001f, 0.001f, 0.001f},
   V(20, 20, 20), V0, V(0, 0, 8), V0, V(6, 6, 6), V(-50, -50, -50), V(50, 50, 50), V0, V0,
   V(200, 200, 0), V(200, 200, 0), C(255, 128, 64), false, C(10, 10, 10), V0, kNone, true,
   kEmitterError},
  // fxLaserExplosion
  {"TarnFX", kSmoke, "wp_hit", {5, 10, 20}, 0.3f, 1.4f, {0.1f, 0.1f, 0.1f},
   V(20, 20, 20), V(2, 2, 0), V(4, 4, 0), V0, V(6, 6, 6), V(-200, -200, -200),
   V(200, 200, 200), V0, V0, V(1, 1, 0), V(1, 1, 0), C(255, 100, 50), false, C(10, 10, 10),
   V(0, -200, 0), kNone, true, "TarnEffect, error deleting laser explosion particle emitter!"},
  // fxDerbisSmoke: no smoke at detail 0.
  {"TarnFX", kSmoke, nullptr, {kNone, 10, 25}, 0.4f, 1.4f, {0.001f, 0.001f, 0.001f},
   V(4, 4, 4), V(20, 20, 0), V(30, 30, 0), V0, V(6, 6, 6), V0, V0, V0, V0, V(1, 1, 0),
   V(1, 1, 0), C(255, 150, 50), false, C(10, 10, 10), V0, kNone, false,
   "TarnEffect, error deleting derbis!"},
  // fxPickupExplosion
  {"Expl", kSmoke, "explosion", {5, 10, 20}, 0.6f, 1.5f, {0.001f, 0.001f, 0.001f},
   V(20, 20, 20), V(10, 10, 0), V(40, 40, 8), V0, V(6, 6, 6), V(-50, -50, -50), V(50, 50, 50),
   V0, V0, V(100, 100, 0), V(200, 200, 0), C(64, 128, 255), false, C(10, 10, 10), V0, kNone,
   true, "TarnEffect, error deleting pickup explosion particle emitter!"},
  // fxBossExplosion
  {"Smoke", kSmoke, "explosion", {10, 20, 50}, 3, 7, {0.001f, 0.001f, 0.001f},
   V(60, 60, 60), V(200, 200, 200), V(350, 350, 350), V0, V(6, 6, 6), V(-100, -100, -100),
   V(100, 100, 100), V0, V0, V(100, 100, 0), V(200, 200, 0), C(128, 255, 64), false,
   C(10, 10, 10), V0, kNone, true, kEmitterError},
  // fxTheeExplosion: a flat ribbon ring, moving in x and z only.
  {"TheepotFX", "Textures\\Particles\\TheepotFX.jpg", nullptr, {15, 35, 50}, 3, 4,
   {kUnset, kUnset, kUnset}, V(10, 10, 10), V(200, 1, 0), V(400, 1, 0), V0, V0,
   V(-200, 0, -200), V(200, 0, 200), V0, V0, V(100, 0, 0), V(200, 0, 0), C(128, 128, 255),
   false, C(3, 3, 3), V0, ptRibbon, true, kEmitterError},
  // fxFlash: one flare at every detail level.
  {"Expl", "Textures\\Particles\\Flare.jpg", nullptr, {1, 1, 1}, 0.5f, 1, {0.001f, 0.001f, 0.001f},
   V0, V(200, 200, 0), V(200, 200, 0), V0, V0, V0, V0, V0, V0, V(-150, -150, -150),
   V(-150, -150, -150), kFromColour, true, C(10, 10, 10), V0, kNone, true,
   "TarnEffect, error deleting TTARNFX_Flash emitter!"},
  // fxPickupSpawn: the spin is drawn in [-1, 1] (the bounds used to stand the wrong way round).
  {"PicExpl", "Textures\\Particles\\Spawn.jpg", "pickupspawn", {3, 5, 8}, 1, 2.2f,
   {0.001f, 0.001f, 0.001f}, V0, V(30, 30, 30), V(30, 30, 30), V0, V(6, 6, 6), V0, V0,
   V(-1, -1, -1), V(1, 1, 1), V(200, 200, 0), V(200, 200, 0), C(255, 100, 100), false,
   C(4, 4, 4), V0, kNone, true, kEmitterError},
  // fxTrail: 50 particles at every level, spawned more often the higher the detail.
  {"Trail", "Textures\\Particles\\Trail.jpg", nullptr, {50, 50, 50}, 1, 1, {0.1f, 0.06f, 0.02f},
   V0, V(7, 7, 0), V(7, 7, 8), V0, V(6, 6, 6), V0, V0, V0, V0, V(-8, -8, 0), V(-8, -8, 0),
   kFromColour, true, C(3, 3, 3), V0, ptRibbon, false,
   "TarnEffect, error deleting TTARNFX_ParticleBeam particle emitter!"},
};
// clang-format on

namespace {

// The result indexes the three-element arrays of a setup row, hence the clamp; without a game the
// highest level is used.
int32_t DetailLevel() {
  int32_t d = TheGame() ? TheGame()->Detail : 2;
  return std::clamp(d, 0, 2);
}

// Deleting cannot fail outward: a failure is logged and goes no further.
template <class F> void Guarded(const char* error, F&& deleteObjects) {
  try {
    deleteObjects();
  } catch (const std::exception&) {
    Log(error);
  }
}

} // namespace

// EmitterID is written even from this const method: a missed look-up sets it to -1.
TVessa3D_ParticleEmitter* TTARNFX_Emitter::Emitter() const {
  return LiveEmitter(EmitterID, EmitterAt);
}

// The sound waits for a successful draw, so an effect that got no emitter is silent too.
bool TTARNFX_Emitter::CreateEmitter() {
  EmitterID = AddNumberedEmitter(Setup.Prefix, kNameRange);
  if (EmitterID == -1) return false;
  if (Setup.Sound && TheGame()) Engine->Sound->PlayByName(Setup.Sound);
  return true;
}

void TTARNFX_Emitter::SetUpEmitter(const TVec3& pos, const TVec3& colour) {
  TVessa3D_ParticleEmitter* e = Emitter();
  if (!e) return;
  const TTARNFX_Setup& s = Setup;
  const int32_t detail = DetailLevel();
  e->TextureName = s.Texture;
  e->TextureIndex = Engine->Textures->Load(s.Texture);
  // kNone keeps the pool the emitter was created with, as the fxDerbisSmoke row does at detail 0.
  if (s.Pool[detail] != kNone) e->SetMaxParticles(s.Pool[detail]);
  e->MinlifeTime = s.MinLife;
  e->MaxlifeTime = s.MaxLife;
  if (s.SpawnInterval[detail] != kUnset) e->SpawnInterval = s.SpawnInterval[detail];
  e->Offset = s.Offset;
  e->MinScale = s.MinScale;
  e->MaxScale = s.MaxScale;
  e->MinRotation = s.MinRotation;
  e->MaxRotation = s.MaxRotation;
  e->MinVelocity = s.MinVelocity;
  e->MaxVelocity = s.MaxVelocity;
  e->MinRotVelocity = s.MinRotVelocity;
  e->MaxRotVelocity = s.MaxRotVelocity;
  e->MinScaleVelocity = s.MinScaleVelocity;
  e->MaxScaleVelocity = s.MaxScaleVelocity;
  e->BeginColor = s.BeginIsColour ? TColor4{colour.x, colour.y, colour.z, 0} : s.BeginColor;
  e->EndColor = s.EndColor;
  e->Gravity = s.Gravity;
  if (s.PT != kNone) e->PT = uint8_t(s.PT);
  e->Pos = pos;
  e->BlendMode = 1;
  // A burst fills the whole pool once and leaves the emitter off, so particles that die are not
  // replaced and AnyAlive alone can tell the end. It comes after the assignments so that Spawn
  // meets the finished settings.
  if (s.Burst) {
    e->Enabled = false;
    for (int32_t i = 0; i < e->GetMaxParticles(); ++i) e->Spawn(i);
  }
}

void TTARNFX_Emitter::Start(const TVec3& pos, const TVec3& colour, const TVec3&) {
  if (CreateEmitter()) SetUpEmitter(pos, colour);
}

// An emitter gone with a cleared scene also ends the effect, as there is nothing left to wait for.
bool TTARNFX_Emitter::IsFinished() {
  TVessa3D_ParticleEmitter* e = Emitter();
  return !e || !e->AnyAlive();
}

void TTARNFX_Emitter::FreeEmitter() {
  Guarded(Setup.FreeError, [&] { DeleteEmitter(EmitterID); });
  // DeleteEmitter gets the ID by value, so the handle is reset here, which also makes a second
  // call harmless.
  EmitterID = -1;
}

void TTARNFX_Explosion::Start(const TVec3& pos, const TVec3& colour, const TVec3& extra) {
  // Comes before the flash, so an explosion that found no free name shows neither.
  if (!CreateEmitter()) return;
  // The flash goes through the list and so stands before the explosion.
  if (TheGame()) TheGame()->Effects->SpawnEffect(ekFlash, pos, MakeVec3(255, 128, 64), extra);
  // Looks the emitter up afresh by ID, since the flash may just have added one of its own to the
  // engine's list.
  SetUpEmitter(pos, colour);
}

bool TTARNFX_TheeExplosion::IsFinished() {
  TVessa3D_ParticleEmitter* e = Emitter();
  return !e || (!e->Enabled && !e->AnyAlive());
}

TVessa3D_MeshInfo* TTARNFX_Derbis::Mesh() const {
  return LiveMesh(MeshID, MeshAt);
}

// Mesh and smoke are independent: if no emitter name is free, the piece still flies, only without
// smoke.
void TTARNFX_Derbis::Start(const TVec3& pos, const TVec3& colour, const TVec3&) {
  MeshID = AddGameMesh(MeshName, kSmoke, MeshFile);
  TVec3 scale;
  // Random(4) + 1 is 1 to 4, so each axis is scaled by 0.5, 1, 1.5 or 2.
  scale.x = float(rtl::Random(4) + 1) / 2;
  scale.y = float(rtl::Random(4) + 1) / 2;
  scale.z = float(rtl::Random(4) + 1) / 2;
  if (TVessa3D_MeshInfo* m = Mesh()) {
    m->Pos = pos;
    m->Scale = scale;
  }
  if (CreateEmitter()) SetUpEmitter(pos, colour);
  // Random(10) - 5 is -5 to 4, giving speeds from -250 to 200 in steps of 50.
  Velocity.x = float(rtl::Random(10) - 5) * 50;
  Velocity.y = float(rtl::Random(10) - 5) * 50;
  Velocity.z = float(rtl::Random(10) - 5) * 50;
  RotVelocity.x = float(rtl::Random(100) - 50);
  RotVelocity.y = float(rtl::Random(100) - 50);
  LifeTime = float(rtl::Random(3) + 1);
}

void TTARNFX_Derbis::Update(float dt) {
  if (TVessa3D_MeshInfo* m = Mesh()) {
    m->Pos.x += Velocity.x * dt;
    Velocity.y -= 100 * dt; // the fall speeds up before y moves
    // With Velocity.y at 200 and dt 0.1, the speed is first cut to 190 and the piece then rises by
    // 19.
    m->Pos.y += Velocity.y * dt;
    m->Pos.z += Velocity.z * dt;
    m->Rot.x += RotVelocity.x * dt;
    m->Rot.y += RotVelocity.y * dt;
    if (TVessa3D_ParticleEmitter* e = Emitter()) e->Pos = m->Pos;
  }
  LifeTime -= dt;
}

// Asking has an effect: once LifeTime is below 0 or the mesh is gone, this switches the smoke off
// and answers false until its last particle has died. The list keeps calling Update meanwhile, so
// a mesh that still exists flies on until then.
bool TTARNFX_Derbis::IsFinished() {
  // A piece whose mesh has gone with a cleared scene has nothing left to fly.
  if (!(LifeTime < 0) && Mesh()) return false;
  TVessa3D_ParticleEmitter* e = Emitter();
  if (!e) return true;
  e->Enabled = false;
  return !e->AnyAlive();
}

// The list calls this for finished pieces and, from Clear, for pieces in mid-flight. The mesh must
// go here along with the smoke, because the base version frees only the emitter.
void TTARNFX_Derbis::FreeEmitter() {
  Guarded(Setup.FreeError, [&] {
    DeleteEmitter(EmitterID);
    DeleteMesh(MeshID);
  });
  EmitterID = -1;
  MeshID = -1;
}

void TTARNFX_ParticleBeam::Start(const TVec3& pos, const TVec3& colour, const TVec3& extra) {
  TTARNFX_Emitter::Start(pos, colour, extra);
  // The first stretch of ribbon at once; the emitter's own update spawns the rest.
  if (TVessa3D_ParticleEmitter* e = Emitter()) {
    // Slots 0 and 1 exist at every detail level, since the trail row's pool is 50 throughout.
    e->Spawn(0);
    e->Spawn(1);
  }
}

void TTARNFX_ParticleBeam::Move(const TVec3& pos) {
  if (TVessa3D_ParticleEmitter* e = Emitter()) e->Pos = pos;
}

// Ends the spawning only: ribbon already laid lives out its time, and the list frees the emitter
// after the last particle has died.
void TTARNFX_ParticleBeam::Stop() {
  if (TVessa3D_ParticleEmitter* e = Emitter()) e->Enabled = false;
}

// An enabled emitter can spawn again, so a moment without live particles must not end the trail
// while its projectile flies. Apart from Clear or a lost emitter, a trail therefore lasts until
// Stop is called.
bool TTARNFX_ParticleBeam::IsFinished() {
  TVessa3D_ParticleEmitter* e = Emitter();
  return !e || (!e->Enabled && !e->AnyAlive());
}

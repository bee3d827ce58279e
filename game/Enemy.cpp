/*
 * Builds enemies from markers by kind name, updates them, and settles collisions with the ship,
 * damage, death and bounty. TEnemyList owns the enemies, while an enemy's position lives in its
 * mesh, looked up through Mesh() when needed and possibly null. Damage to a listed enemy goes
 * through the list, which lets the enemy settle its own death and then erases it. For hit tests,
 * bounds are packed into blocks of four, with NaN marking a lane that has no sphere.
 */
#include "game/Enemy.h"

#include <limits>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "game/EnemyAstroid.h"
#include "game/EnemyBossRobot.h"
#include "game/EnemyBossUboot.h"
#include "game/EnemyBossUfo.h"
#include "game/EnemyDestroyers.h"
#include "game/EnemyFighters.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

namespace {

template <class T> std::unique_ptr<TDefaultEnemy> Make() {
  return std::make_unique<T>();
}

struct EnemyKind {
  const char* Name;
  std::unique_ptr<TDefaultEnemy> (*Create)(); // nullptr: a name known but not built here
};

// The kind names markers may give, in the order they are tried.
const EnemyKind kKinds[] = {
    {"drone", Make<TEnemy_Drone>},
    {"jetfighter", Make<TEnemy_JetFighter>},
    {"destroyer", Make<TEnemy_Destroyer>},
    {"armydestroyer", Make<TEnemy_ArmyDestroyer>},
    {"astroid", Make<TEnemy_Astroid>},
    {"sharkfighter", Make<TEnemy_SharkFighter>},
    // The bosses.
    {"bossufo", Make<TEnemy_BossUfo>},
    {"bossuboot", Make<TEnemy_BossUboot>},
    {"bossrobot", Make<TEnemy_BossRobot>},
};

} // namespace

// The comparison is case-sensitive against lower-case names, so "Drone" finds nothing;
// TEnemyList::Add() lowers the name first.
std::unique_ptr<TDefaultEnemy> MakeEnemy(const std::string& kindName) {
  for (const EnemyKind& k : kKinds)
    if (kindName == k.Name) return k.Create ? k.Create() : nullptr;
  return nullptr;
}

TVessa3D_MeshInfo* TDefaultEnemy::Mesh() const {
  return LiveMesh(MeshID, MeshAt);
}

// Without a mesh pos keeps the caller's value.
void TDefaultEnemy::GetPosition(TVec3& pos) const {
  if (TVessa3D_MeshInfo* mesh = Mesh()) pos = mesh->Pos;
}

bool TDefaultEnemy::HitBound(TVec3&, float&) const {
  return false;
}

bool TDefaultEnemy::BodySphere(TVec3& centre, float& radius) const {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (!mesh) return false;
  centre = mesh->Pos;
  radius = Radius;
  return true;
}

TEnemySphere TEnemySphere::Of(const TDefaultEnemy& enemy) {
  TVec3 centre;
  float radius = 0;
  // An enemy without a bound gets a NaN Twice: every ordered comparison with NaN is false.
  if (!enemy.HitBound(centre, radius))
    return {MakeVec3(0, 0, 0), std::numeric_limits<float>::quiet_NaN(), &enemy};
  return {centre, 2 * radius, &enemy};
}

TEnemySphereBlock TEnemySphereBlock::Of(const TEnemySphere* spheres, size_t n) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TEnemySphereBlock b{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {nan, nan, nan, nan}};
  // Lanes from n up keep their NaN: with n = 3, lane 3 holds no sphere. Entries past the fourth
  // are ignored.
  for (size_t k = 0; k < n && k < 4; ++k) {
    b.X[k] = spheres[k].Centre.x;
    b.Y[k] = spheres[k].Centre.y;
    b.Z[k] = spheres[k].Centre.z;
    b.Twice[k] = spheres[k].Twice;
  }
  return b;
}

bool TDefaultEnemy::Damage(float amount) {
  Health -= amount;
  // Death needs health below zero: 20 health hit for 20 leaves 0 and the enemy lives. Die() may
  // also refuse, and is then asked again on the next hit.
  if (!(Health < 0) || !Die()) return false;
  TheGame()->Player->AddMoney(Bounty);
  // Only after Die(), since SpawnAtBody() and DropPickup() do nothing once the mesh is gone.
  RemoveMesh();
  return true;
}

void TDefaultEnemy::LoadMesh(const std::string& meshFile, const std::string& textureName) {
  MeshID = AddGameMesh("Enemy" + rtl::IntToStr(rtl::Random(9999999)), textureName, meshFile);
}

void TDefaultEnemy::SpawnAtBody(uint8_t effectKind) {
  if (TVessa3D_MeshInfo* mesh = Mesh())
    TheGame()->Effects->SpawnEffect(effectKind, mesh->Pos, mesh->Rot, mesh->Scale);
}

void TDefaultEnemy::DropPickup() {
  TVessa3D_MeshInfo* mesh = Mesh();
  if (PickupKind != puNone && mesh) TheGame()->Pickups->Add(PickupKind, mesh->Pos);
}

void TDefaultEnemy::Explode() {
  SpawnAtBody(ekExplosion);
  if (TheGame()->Detail == 0) return;
  // Random(3) gives 0 to 2, so 2 to 4 pieces.
  const int32_t pieces = 2 + rtl::Random(3);
  for (int32_t i = 0; i < pieces; ++i) SpawnAtBody(ekDerbis);
}

namespace {

// Returns the word's place counted from 1, or 0 for no match, so "left" in ReadMovement() gives 3.
// Reordering a word list changes the codes; a null ends a shorter list.
uint8_t MatchWord(TVessa3D_DummyActor& dummy, const char* var, const char* const words[4]) {
  std::string value;
  dummy.GetVar(var, value);
  value = rtl::LowerCase(value);
  for (uint8_t i = 0; i < 4 && words[i]; ++i)
    if (value == words[i]) return uint8_t(i + 1);
  return 0;
}

} // namespace

uint8_t TDefaultEnemy::ReadPickup(TVessa3D_DummyActor& dummy) {
  static const char* const words[4] = {"puhealth", "pumoney", "purockets", nullptr};
  return MatchWord(dummy, "Pickup", words);
}

uint8_t TDefaultEnemy::ReadMovement(TVessa3D_DummyActor& dummy) {
  static const char* const words[4] = {"up", "down", "left", "right"};
  return MatchWord(dummy, "movement", words);
}

void TEnemyList::Add(const std::string& kindName, TVessa3D_DummyActor& dummy) {
  std::unique_ptr<TDefaultEnemy> enemy = MakeEnemy(rtl::LowerCase(kindName));
  if (!enemy) {
    LogDebug("Unknown enemy kind \"" + kindName + "\" of marker " + dummy.Name + " skipped");
    return;
  }
  // Placed before ApplyDummy(), which therefore finds the mesh at the marker.
  if (TVessa3D_MeshInfo* mesh = enemy->Mesh()) mesh->Pos = dummy.Pos;
  enemy->ApplyDummy(dummy);
  Items.push_back(std::move(enemy));
}

void TEnemyList::Update(float deltaTime) {
  TTARNGame& game = *TheGame();
  // The crash damage counts frames: while paused it would wear the ship down at full speed.
  const bool crashTest = !game.Paused();
  // Runs backwards so that erasing entry i shifts only entries already visited. If more have gone,
  // the check below skips indices until one is in range.
  for (size_t i = Items.size(); i-- > 0;) {
    if (i >= Items.size()) continue;
    // The enemy a few steps on and its mesh start coming into the cache.
    if (i >= 8) __builtin_prefetch(Items[i - 8].get());
    if (i >= 4) PrefetchMesh(Items[i - 4]->MeshAt);
    // Refers to the enemy object, not its slot, so it survives Items growing during Update().
    TDefaultEnemy& enemy = *Items[i];
    enemy.Update(deltaTime);
    TVessa3D_MeshInfo* ship = game.Player->Mesh();
    if (!crashTest || !ship || !enemy.Active || !enemy.HitTest(ship->Pos, 30)) continue;
    Engine->Sound->PlayByName("crash");
    Damage(enemy, 20); // may erase it: not touched again
    game.Player->Damage(5);
  }
}

// Returns true when the enemy died; the reference is then dangling if it was in Items. The entry
// is found by address.
bool TEnemyList::Damage(TDefaultEnemy& enemy, float amount) {
  if (!enemy.Damage(amount)) return false;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (Items[i].get() != &enemy) continue;
    Items.erase(Items.begin() + std::ptrdiff_t(i));
    break;
  }
  return true;
}

void TEnemyList::Clear() {
  // Meshes are removed explicitly, with no Die() and no bounty.
  for (auto& e : Items) e->RemoveMesh();
  Items.clear();
}

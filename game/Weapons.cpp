#include "game/Weapons.h"

#include <algorithm>

#include "engine/Vessa3DEngine.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"

TVessa3D_MeshInfo* TProjectile::Mesh() const {
  return LiveMesh(MeshID, MeshAt);
}

void TProjectile::RemoveMesh() {
  DeleteMesh(MeshID);
  MeshID = -1;
}

void TProjectile::LoadMesh(const std::string& meshFile, const std::string& textureName) {
  MeshID = AddGameMesh("Projectile" + rtl::IntToStr(rtl::Random(9999999)), textureName, meshFile);
}

TVec3 TProjectile::DropStep(const TVec3& pos, float deltaTime, float speed) const {
  return MakeVec3(pos.x, pos.y - deltaTime * speed, pos.z);
}

TVec3 TProjectile::ForwardStep(const TVec3& pos, float deltaTime, float speed) const {
  return MakeVec3(pos.x + deltaTime * speed, pos.y, pos.z + PerFrame(Velocity.z));
}

TVec3 TProjectile::HomingStep(const TVec3& from, const TVec3& to, float stepLen) {
  Step = stepLen;
  auto axis = [stepLen](float f, float t) {
    if (f - 2 * stepLen < t && t < f + 2 * stepLen) return f;
    return t > f ? f + stepLen : f - stepLen;
  };
  return MakeVec3(axis(from.x, to.x), axis(from.y, to.y), axis(from.z, to.z));
}

float TProjectile::PerFrame(float step) {
  return TheGame() && TheGame()->Paused() ? 0 : step;
}

void TWeaponList::Fire(const TVec3& pos, const TVec3& dir, uint8_t kind, uint8_t owner) {
  if (kind > pkBossRocketUp) return;
  if (OnFire) OnFire(pos, dir, kind, owner);
  TVec3 d = dir;
  const bool topDown = kind == pkRocket && TheGame()->ViewMode == 0;
  if (topDown) {
    // Successive top-down rockets drift to alternate sides, the first one to -2.
    TopDownSide = TopDownSide >= 0 ? -2 : 2;
    d.z = TopDownSide;
  }
  std::unique_ptr<TProjectile> p = MakeProjectile(kind, topDown);
  p->Owner = owner;
  p->Setup(pos, d);
  Projectiles.push_back(std::move(p));
}

void TWeaponList::Update(float deltaTime) {
  // Over the count taken now: nothing fired during the moves is moved this frame.
  const size_t count = Projectiles.size();
  for (size_t i = 0; i < count && i < Projectiles.size(); ++i) {
    Ahead(i + 4, i + 8);
    TProjectile& p = *Projectiles[i];
    if (p.SelfDetonating() && p.Spent()) continue; // a bomb gone off stays where it is
    p.Move(deltaTime);
  }
  CheckCollisions();
}

void TWeaponList::Ahead(size_t meshOf, size_t shot) const {
  if (shot < Projectiles.size()) __builtin_prefetch(Projectiles[shot].get());
  if (meshOf < Projectiles.size()) PrefetchMesh(Projectiles[meshOf]->MeshAt);
}

void TWeaponList::Remove(size_t index) {
  Projectiles[index]->RemoveMesh();
  Projectiles.erase(Projectiles.begin() + std::ptrdiff_t(index));
}

void TWeaponList::TakeSpheres() {
  spheres_.clear();
  targets_.clear();
  for (const auto& e : Enemies->Items) {
    spheres_.push_back(TEnemySphere::Of(*e));
    targets_.push_back(e.get());
  }
  MakeBlocks();
  grid_.Build(spheres_);
}

void TWeaponList::MakeBlocks() {
  blocks_.clear();
  for (size_t e = 0; e < spheres_.size(); e += 4)
    blocks_.push_back(TEnemySphereBlock::Of(&spheres_[e], spheres_.size() - e));
}

bool TWeaponList::Hits(TProjectile& p, const TVec3& pos, size_t k) {
  TDefaultEnemy* enemy = targets_[k];
  // Passed over whether the enemy is active or not, without a look at the enemy itself.
  if (!enemy || !enemy->Active || !enemy->HitTest(pos, p.Radius)) return false;
  // Damage (and any death) first, then the shot's effect; one enemy per shot. A killed enemy
  // has left the list: its sphere stays, with no enemy.
  if (Enemies->Damage(*enemy, p.Damage)) targets_[k] = nullptr;
  return true;
}

bool TWeaponList::HitsAnEnemy(TProjectile& p, const TVec3& pos) {
  // The enemies in list order: the first one hit takes the shot.
  if (grid_.Near(pos, near_)) {
    for (uint32_t k : near_)
      if (NearSphere(spheres_[k], pos) && Hits(p, pos, k)) return true;
    return false;
  }
  for (size_t b = 0; b < blocks_.size(); ++b)
    for (unsigned near = blocks_[b].NotClearlyOutside(pos); near != 0; near &= near - 1) {
      const size_t k = b * 4 + size_t(__builtin_ctz(near));
      if (k >= spheres_.size()) break;
      if (Hits(p, pos, k)) return true;
    }
  return false;
}

bool TWeaponList::SpheresInStep() const {
  const auto& items = Enemies->Items;
  size_t e = 0;
  for (const TDefaultEnemy* t : targets_) {
    if (!t) continue;
    if (e >= items.size() || items[e].get() != t) return false;
    ++e;
  }
  return e == items.size();
}

void TWeaponList::CheckCollisions() {
  TTARNGame& game = *TheGame();
  // Each enemy's hit sphere, taken once for the pass: a shot clearly outside it needs no hit
  // test. Nothing moves an enemy during the pass; a hit that changes the enemy list in any way
  // but the dead enemy leaving takes the spheres again.
  TakeSpheres();
  for (size_t i = Projectiles.size(); i-- > 0;) {
    if (i >= Projectiles.size()) continue;
    if (i >= 8) Ahead(i - 4, i - 8);
    TProjectile& p = *Projectiles[i];
    TVessa3D_MeshInfo* mesh = p.Mesh();
    // A projectile whose mesh a script's clear freed is gone, a bomb included.
    if (!mesh) {
      Remove(i);
      continue;
    }
    if (p.SelfDetonating()) {
      if (p.Spent()) Remove(i);
      continue;
    }
    const TVec3 pos = mesh->Pos;
    if (!game.Camera->IsInView(pos, 20)) {
      Remove(i);
      continue;
    }
    if (p.Owner == OwnerPlayer) {
      if (HitsAnEnemy(p, pos)) {
        p.HitEffect();
        Remove(i);
        if (!SpheresInStep()) TakeSpheres();
      }
    } else if (p.Owner == OwnerEnemy) {
      if (game.Player->IsHit(pos)) {
        game.Player->Damage(p.Damage);
        p.HitEffect();
        Remove(i);
        if (!SpheresInStep()) TakeSpheres();
      }
    }
  }
}

void TWeaponList::Clear() {
  for (auto& p : Projectiles) p->RemoveMesh();
  Projectiles.clear();
}

#include "game/TarnEffects.h"

#include <cstddef>
#include <iterator>

#include "platform/rtl/random.h"

namespace {

template <class T> std::unique_ptr<TTARN_Effect> Make() {
  return std::make_unique<T>();
}

using MakeEffect = std::unique_ptr<TTARN_Effect> (*)();

// The class of each kind number; kind 5 has none.
constexpr MakeEffect kKinds[] = {
    Make<TTARNFX_Explosion>,       Make<TTARNFX_LaserExplosion>, Make<TTARNFX_Derbis>,
    Make<TTARNFX_PickupExplosion>, Make<TTARNFX_BossExplosion>,  nullptr,
    Make<TTARNFX_TheeExplosion>,   Make<TTARNFX_Flash>,          Make<TTARNFX_PickupSpawn>,
};

constexpr int32_t kTrailIDRange = 99999;

} // namespace

void TTARN_EffectList::SpawnEffect(uint8_t kind, const TVec3& pos, const TVec3& colour,
                                   const TVec3& extra) {
  if (OnSpawn) OnSpawn(kind, pos);
  if (kind >= std::size(kKinds) || !kKinds[kind]) return;
  // Start may add effects of its own (the explosion's flash), so the new one is appended after.
  std::unique_ptr<TTARN_Effect> effect = kKinds[kind]();
  effect->Start(pos, colour, extra);
  Items.push_back(std::move(effect));
}

int32_t TTARN_EffectList::AddTrail(const TVec3& pos, const TVec3& colour, const TVec3& extra) {
  auto trail = std::make_unique<TTARNFX_ParticleBeam>();
  trail->Start(pos, colour, extra);
  const int32_t id = rtl::Random(kTrailIDRange);
  trail->TrailID = id;
  trails_.emplace(id, trail.get());
  Items.push_back(std::move(trail));
  return id;
}

void TTARN_EffectList::MoveTrail(int32_t trailID, const TVec3& pos) {
  const auto [from, to] = trails_.equal_range(trailID);
  for (auto t = from; t != to; ++t) t->second->Move(pos);
}

void TTARN_EffectList::StopTrail(int32_t trailID) {
  const auto [from, to] = trails_.equal_range(trailID);
  for (auto t = from; t != to; ++t) t->second->Stop();
}

void TTARN_EffectList::ForgetTrail(const TTARN_Effect& e) {
  const auto* trail = dynamic_cast<const TTARNFX_ParticleBeam*>(&e);
  if (!trail) return; // only trails are held by id
  // A trail is held once, under the id it was given; one whose id was changed since is looked
  // for among them all.
  const auto [from, to] = trails_.equal_range(trail->TrailID);
  for (auto t = from; t != to; ++t)
    if (t->second == trail) {
      trails_.erase(t);
      return;
    }
  std::erase_if(trails_, [&](const auto& t) { return t.second == trail; });
}

void TTARN_EffectList::Update(float deltaTime) {
  // Backwards, so removing an entry leaves the ones still to visit where they are.
  for (size_t i = Items.size(); i-- > 0;) {
    TTARN_Effect& e = *Items[i];
    if (e.IsFinished()) {
      e.FreeEmitter();
      ForgetTrail(e);
      Items.erase(Items.begin() + std::ptrdiff_t(i));
    } else {
      e.Update(deltaTime);
    }
  }
}

void TTARN_EffectList::Clear() {
  std::vector<std::unique_ptr<TTARN_Effect>> items;
  items.swap(Items);
  trails_.clear();
  for (auto& e : items) e->FreeEmitter();
}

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
  const bool current = TrailsCurrent(); // with the effects Start added
  Items.push_back(std::move(effect));
  if (current) Seen();
}

int32_t TTARN_EffectList::AddTrail(const TVec3& pos, const TVec3& colour, const TVec3& extra) {
  auto trail = std::make_unique<TTARNFX_ParticleBeam>();
  trail->Start(pos, colour, extra);
  const int32_t id = rtl::Random(kTrailIDRange);
  trail->TrailID = id;
  const bool current = TrailsCurrent();
  if (current) trails_.push_back(trail.get());
  Items.push_back(std::move(trail));
  if (current) Seen();
  return id;
}

bool TTARN_EffectList::TrailsCurrent() const {
  return seenCount_ == Items.size() && (Items.empty() || Items.back().get() == seenLast_);
}

void TTARN_EffectList::Seen() {
  seenCount_ = Items.size();
  seenLast_ = Items.empty() ? nullptr : Items.back().get();
}

const std::vector<TTARNFX_ParticleBeam*>& TTARN_EffectList::Trails() {
  if (!TrailsCurrent()) {
    trails_.clear();
    for (const auto& e : Items)
      if (auto* t = dynamic_cast<TTARNFX_ParticleBeam*>(e.get())) trails_.push_back(t);
    Seen();
  }
  return trails_;
}

void TTARN_EffectList::MoveTrail(int32_t trailID, const TVec3& pos) {
  for (TTARNFX_ParticleBeam* t : Trails())
    if (t->TrailID == trailID) t->Move(pos);
}

void TTARN_EffectList::StopTrail(int32_t trailID) {
  for (TTARNFX_ParticleBeam* t : Trails())
    if (t->TrailID == trailID) t->Stop();
}

void TTARN_EffectList::Update(float deltaTime) {
  // Backwards, so removing an entry leaves the ones still to visit where they are.
  for (size_t i = Items.size(); i-- > 0;) {
    TTARN_Effect& e = *Items[i];
    if (e.IsFinished()) {
      e.FreeEmitter();
      const bool current = TrailsCurrent();
      if (current) std::erase(trails_, &e);
      Items.erase(Items.begin() + std::ptrdiff_t(i));
      if (current) Seen();
    } else {
      e.Update(deltaTime);
    }
  }
}

void TTARN_EffectList::Clear() {
  std::vector<std::unique_ptr<TTARN_Effect>> items;
  items.swap(Items);
  trails_.clear();
  Seen();
  for (auto& e : items) e->FreeEmitter();
}

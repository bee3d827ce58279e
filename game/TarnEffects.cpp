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
  // The range test comes first so that the table is not read past its end. OnSpawn has already
  // been told, even of a kind that makes nothing.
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
  trails_.Add(id, trail.get());
  Items.push_back(std::move(trail));
  return id;
}

void TTARN_EffectList::MoveTrail(int32_t trailID, const TVec3& pos) {
  trails_.ForEach(trailID, [&](TTARNFX_ParticleBeam* t) { t->Move(pos); });
}

void TTARN_EffectList::StopTrail(int32_t trailID) {
  trails_.ForEach(trailID, [](TTARNFX_ParticleBeam* t) { t->Stop(); });
}

void TTARN_EffectList::ForgetTrail(const TTARN_Effect& e) {
  const auto* trail = dynamic_cast<const TTARNFX_ParticleBeam*>(&e);
  if (!trail) return; // only trails are held by id
  // A trail is held once, under the id it was given; one whose id was changed since is looked
  // for among them all.
  if (!trails_.Remove(trail->TrailID, trail)) trails_.RemoveEverywhere(trail);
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
  trails_.Clear();
  for (auto& e : items) e->FreeEmitter();
}

void TTARN_TrailTable::Add(int32_t id, TTARNFX_ParticleBeam* trail) {
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  size_t i = Home(id);
  while (slots_[i].Trail) i = (i + 1) & mask_;
  slots_[i] = Slot{id, trail};
  ++count_;
}

bool TTARN_TrailTable::Remove(int32_t id, const TTARNFX_ParticleBeam* trail) {
  if (slots_.empty()) return false;
  for (size_t i = Home(id); slots_[i].Trail; i = (i + 1) & mask_)
    if (slots_[i].Trail == trail && slots_[i].ID == id) {
      RemoveAt(i);
      return true;
    }
  return false;
}

void TTARN_TrailTable::RemoveEverywhere(const TTARNFX_ParticleBeam* trail) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].Trail == trail) {
      RemoveAt(i);
      return; // a trail is held once
    }
}

void TTARN_TrailTable::RemoveAt(size_t i) {
  // The slots of the probe run behind it move back, so no look-up stops at the hole early.
  for (size_t j = (i + 1) & mask_; slots_[j].Trail; j = (j + 1) & mask_) {
    const size_t home = Home(slots_[j].ID);
    const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
    if (movable) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot{};
  --count_;
}

void TTARN_TrailTable::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  mask_ = slots_.size() - 1;
  count_ = 0;
  for (const Slot& s : old)
    if (s.Trail) Add(s.ID, s.Trail);
}

void TTARN_TrailTable::Clear() {
  slots_.clear();
  mask_ = 0;
  count_ = 0;
}

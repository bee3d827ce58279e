#include "engine/Vessa3DParticles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_set>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLanes.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMapFile.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DTextures.h"
#include "platform/gfx/image.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

namespace {

void Vec(const std::string& v, TVec3& out) {
  TextToVec3(v, out.x, out.y, out.z);
}

std::string VecText(const TVec3& v) {
  std::string s;
  Vec3ToText(s, v.x, v.y, v.z);
  return s;
}

// Colour channels are saved as whole numbers because LoadFromString reads them back with StrToInt:
// 127.6 is written as 128.
std::string RoundText(float x) {
  return rtl::IntToStr(rtl::Round((long double)x));
}

// RandomFloat(2 * offset). Without an offset box (most emitters) it still draws once, as
// RandomFloat(0) does, but its 0 needs none of the long arithmetic.
[[gnu::always_inline]] inline float OffsetDraw(rtl::RandomRun& run, float offset) {
  if (offset != 0) return RandomFloat(run, 2 * offset);
  run.Random(0);
  return 0.0f;
}

// Every new emitter re-seeds the generator from the clock (rtl mixes in a sequence number, so
// emitters made within one tick still seed differently; tests of long runs can hold the seed).
void ReseedFromClock() {
  rtl::Randomize();
}

} // namespace

TVessa3D_ParticleEmitter::TVessa3D_ParticleEmitter(int32_t id, const std::string& name) {
  ID = id;
  Name = name;
  ReseedFromClock();
}

// Replaces the whole pool, so live particles are lost. The old pool is cleared first, while its
// slots still hold the mesh IDs to delete. The size is held to 0..MaxPoolSize: 250000 becomes
// 100000 and -5 becomes 0. A refused load budget leaves an empty pool, and the emitter then spawns
// nothing.
void TVessa3D_ParticleEmitter::SetMaxParticles(int32_t n) {
  ClearParticles();
  if (n > MaxPoolSize) {
    Log("Emitter " + Name + ": MaxParticles " + rtl::IntToStr(n) + " limited to " +
        rtl::IntToStr(MaxPoolSize));
    n = MaxPoolSize;
  }
  MaxParticles = std::max(n, 0);
  // Emitters of a map being loaded count towards what the load may take.
  if (!gfx::TakeLoadBudget(uint64_t(MaxParticles) * sizeof(TVessa3D_Particle))) MaxParticles = 0;
  // An old slot number means nothing in the new pool, and Spawn would link from it.
  LastSpawned = -1;
  Particles.assign(size_t(MaxParticles), TVessa3D_Particle{});
}

int32_t TVessa3D_ParticleEmitter::AliveCount() const {
  int32_t n = 0;
  for (const auto& p : Particles) n += p.Alive ? 1 : 0;
  return n;
}

bool TVessa3D_ParticleEmitter::AnyAlive() const {
  for (const auto& p : Particles)
    if (p.Alive) return true;
  return false;
}

void TVessa3D_ParticleEmitter::ClearParticles() {
  if (PT == ptMeshes)
    for (int32_t i = 0; i < Capacity(); ++i) DeleteParticleMesh(i);
  Particles.clear();
}

// Deletes the placed mesh of a live slot and ignores a dead one. Alive and MeshID stay as they
// are, so the caller must then clear, refill or drop the slot; a second call would look for a mesh
// that is already gone.
void TVessa3D_ParticleEmitter::DeleteParticleMesh(int32_t slot) {
  if (slot < 0 || slot >= Capacity() || !Particles[size_t(slot)].Alive) return;
  int32_t id = Particles[size_t(slot)].MeshID;
  int32_t index = MeshList ? MeshList->IndexOfInfoID(id) : -1;
  if (index < 0) {
    Log("FAILED DeleteMesh (ID=" + rtl::IntToStr(id) + ")");
    return;
  }
  MeshList->DeleteInfo(index);
}

void TVessa3D_ParticleEmitter::Spawn(int32_t slot) {
  if (slot < 0 || slot >= Capacity()) return;
  // Respawning a live mesh particle would leave its old placed mesh in the scene for good.
  if (PT == ptMeshes) DeleteParticleMesh(slot);
  TVessa3D_Particle& p = Particles[size_t(slot)];
  p.Next = -1;
  rtl::RandomRun run;
  p.Life = RandomRangeFloat(run, MinlifeTime, MaxlifeTime);
  p.Pos.x = Pos.x - Offset.x + OffsetDraw(run, Offset.x);
  p.Pos.y = Pos.y - Offset.y + OffsetDraw(run, Offset.y);
  p.Pos.z = Pos.z - Offset.z + OffsetDraw(run, Offset.z);
  RandomVec3(run, MinVelocity, MaxVelocity, p.Velocity);
  RandomVec3(run, MinRotation, MaxRotation, p.Rot);
  RandomVec3(run, MinRotVelocity, MaxRotVelocity, p.RotVelocity);
  RandomVec3(run, MinScale, MaxScale, p.Scale);
  RandomVec3(run, MinScaleVelocity, MaxScaleVelocity, p.ScaleVelocity);
  run.Done();
  p.Color = BeginColor;
  p.EndColor = EndColor;
  p.Gravity = Gravity;
  p.Alive = true;
  if (PT == ptMeshes) {
    p.MeshID = -1;
    if (MeshList) {
      int32_t index =
          MeshList->AddMeshInfo("?P" + Name + rtl::IntToStr(slot), TextureName, MeshName);
      if (index >= 0) {
        auto& info = *MeshList->Infos[size_t(index)];
        p.MeshID = info.ID;
        info.Pos = p.Pos;
        info.Rot = p.Rot;
        info.Scale = p.Scale;
      }
    }
  }
  // A slot spawned twice in a row must not point at itself: ribbons walk these links.
  if (LastSpawned != -1 && LastSpawned != slot && LastSpawned < Capacity())
    Particles[size_t(LastSpawned)].Next = slot;
  LastSpawned = slot;
}

// The bounds-checked way in for callers with a slot number. Update calls StepParticle directly
// because its loop already stays inside the pool. Life is not reduced here.
void TVessa3D_ParticleEmitter::Step(int32_t slot, float t) {
  if (slot < 0 || slot >= Capacity()) return;
  StepParticle(Particles[size_t(slot)], t);
}

namespace {

// rtl::Round of a float. Below 2^23 the sum with 2^23 lands where floats are whole numbers apart
// and so rounds halves to even as rtl::Round does, without its long double work; anything else
// goes the long way.
int64_t RoundSpawnCount(float q) {
  constexpr float kWhole = 8388608.0f; // 2^23
  // 2.5 becomes 8388610.5, which is stored as the even 8388610 and gives 2, while 3.5 gives 4. The
  // brackets matter: the sum has to be rounded to a float before 2^23 is taken off again.
  if (q >= 0 && q < kWhole) return int64_t((q + kWhole) - kWhole);
  return rtl::Round((long double)q);
}

} // namespace

#if defined(__SSE2__)
namespace {

using Lanes = lanes::Floats;

// Four floats of a slot at a 16-byte boundary, so that the sums may read them straight from
// memory.
template <size_t At> Lanes Load(const TVessa3D_Particle& p) {
  static_assert(At % 16 == 0 && At + sizeof(Lanes) <= sizeof(TVessa3D_Particle));
  Lanes v;
  std::memcpy(&v, static_cast<const unsigned char*>(__builtin_assume_aligned(&p, 16)) + At,
              sizeof v);
  return v;
}

template <size_t At> void Store(TVessa3D_Particle& p, Lanes v) {
  static_assert(At % 16 == 0 && At + sizeof(Lanes) <= sizeof(TVessa3D_Particle));
  std::memcpy(static_cast<unsigned char*>(__builtin_assume_aligned(&p, 16)) + At, &v, sizeof v);
}

// The first three lanes of a and the fourth of b, in two shuffles.
Lanes FirstThree(Lanes a, Lanes b) {
  const Lanes t = __builtin_shufflevector(a, b, 2, 2, 7, 7);
  return __builtin_shufflevector(a, t, 0, 1, 4, 6);
}

// A slot as the step reads it: Pos, Rot and Scale side by side, the gravity, then the three
// speeds, and the colours; every four-float read or write starts on a 16-byte boundary.
constexpr size_t kPos = offsetof(TVessa3D_Particle, Pos);
constexpr size_t kSpeeds = offsetof(TVessa3D_Particle, Velocity);
constexpr size_t kColor = offsetof(TVessa3D_Particle, Color);
static_assert(alignof(TVessa3D_Particle) == 16 && kPos % 16 == 0 && kSpeeds % 16 == 0 &&
              kColor % 16 == 0 && offsetof(TVessa3D_Particle, EndColor) == kColor + 16 &&
              offsetof(TVessa3D_Particle, Rot) == kPos + 12 &&
              offsetof(TVessa3D_Particle, Scale) == kPos + 24 &&
              offsetof(TVessa3D_Particle, Gravity) == kPos + 36 && kSpeeds == kPos + 48 &&
              offsetof(TVessa3D_Particle, RotVelocity) == kSpeeds + 12 &&
              offsetof(TVessa3D_Particle, ScaleVelocity) == kSpeeds + 24);

} // namespace
#endif

namespace {

// The slot's motion and colour over t. A function of the slot alone: the step writes the slot as
// bytes, and a member would read the emitter's fields again after every such write.
inline void Move(TVessa3D_Particle& p, float t) {
#if defined(__SSE2__)
  // Four lanes at a time, each lane the same product and sum the one-by-one step makes.
  // The gravity is read with the float before it (Scale.z, written only at the end) and turned.
  const Lanes tt{t, t, t, t};
  const Lanes v = Load<kSpeeds>(p); // Velocity, RotVelocity.x
  const Lanes g0 = Load<offsetof(TVessa3D_Particle, Gravity) - 4>(p);
  const Lanes gravity = __builtin_shufflevector(g0, g0, 1, 2, 3, 0);
  const Lanes speed = FirstThree(v + gravity * tt, v);
  Store<kSpeeds>(p, speed);
  Store<kPos>(p, Load<kPos>(p) + speed * tt);                           // Pos, Rot.x
  Store<kPos + 16>(p, Load<kPos + 16>(p) + Load<kSpeeds + 16>(p) * tt); // Rot.yz, Scale.xy
  p.Scale.z += p.ScaleVelocity.z * t;
#else
  p.Velocity.x += p.Gravity.x * t;
  p.Velocity.y += p.Gravity.y * t;
  p.Velocity.z += p.Gravity.z * t;
  p.Pos.x += p.Velocity.x * t;
  p.Pos.y += p.Velocity.y * t;
  p.Pos.z += p.Velocity.z * t;
  p.Rot.x += p.RotVelocity.x * t;
  p.Rot.y += p.RotVelocity.y * t;
  p.Rot.z += p.RotVelocity.z * t;
  p.Scale.x += p.ScaleVelocity.x * t;
  p.Scale.y += p.ScaleVelocity.y * t;
  p.Scale.z += p.ScaleVelocity.z * t;
#endif
  // The colour covers the fraction t / Life of its remaining way; a life that ends within
  // this step (or is already over) lands on the end colour instead of dividing by zero.
  if (t > 0) {
    float f = p.Life > t ? t / p.Life : 1.0f;
#if defined(__SSE2__)
    const Lanes c = Load<kColor>(p);
    const Lanes end = Load<offsetof(TVessa3D_Particle, EndColor)>(p);
    Store<kColor>(p, FirstThree(c - (c - end) * Lanes{f, f, f, f}, c));
#else
    p.Color.r -= (p.Color.r - p.EndColor.r) * f;
    p.Color.g -= (p.Color.g - p.EndColor.g) * f;
    p.Color.b -= (p.Color.b - p.EndColor.b) * f;
#endif
  }
}

// Steps the slots from i on, up to the first that takes a spawn (or end), and returns where it
// stopped: live slots move, those whose life ends die, and dead ones are passed by while there is
// no spawn to place. No call in the loop, so the step's constants stay in registers.
template <bool spawning>
int32_t StepRun(TVessa3D_Particle* parts, int32_t i, int32_t end, float dt) {
  for (; i < end; ++i) {
    TVessa3D_Particle& p = parts[i];
    if (!p.Alive) {
      if constexpr (spawning) break;
      continue;
    }
    const float life = p.Life - dt;
    if (life < dt) {
      if constexpr (spawning) break; // left to the caller, which takes the same step
      p.Life = life;
      p.Alive = false;
      continue;
    }
    p.Life = life;
    Move(p, dt);
  }
  return i;
}

} // namespace

inline void TVessa3D_ParticleEmitter::StepParticle(TVessa3D_Particle& p, float t) {
  Move(p, t);
  if (PT == ptMeshes && MeshList) MoveParticleMesh(p);
}

// Copies the particle's transform to its placed mesh. MeshList must not be null; StepParticle
// checks that before calling. An ID that is no longer listed is passed over without a log line.
void TVessa3D_ParticleEmitter::MoveParticleMesh(const TVessa3D_Particle& p) {
  int32_t index = MeshList->IndexOfInfoID(p.MeshID);
  if (index >= 0) {
    auto& info = *MeshList->Infos[size_t(index)];
    info.Pos = p.Pos;
    info.Rot = p.Rot;
    info.Scale = p.Scale;
  }
}

void TVessa3D_ParticleEmitter::Update(float dt) {
  SpawnTimer -= dt;
  int64_t n = 0;
  float slice = 0;
  if (SpawnTimer < 0) {
    if (SpawnInterval > 0) {
      n = RoundSpawnCount(dt / SpawnInterval) + 1;
      slice = dt / float(n);
      SpawnTimer = SpawnInterval - SpawnTimer;
    } else {
      SpawnTimer = 0; // no interval, no spawns (and no debt piling up)
    }
  }
  const int32_t slots = std::min(MaxParticles, Capacity());
  // Neither the spawns nor the mesh updates change the pool's place, the type or Enabled.
  TVessa3D_Particle* const parts = Particles.data();
  const bool meshes = PT == ptMeshes, spawns = Enabled;
  for (int32_t i = 0; i < slots; ++i) {
    if (!meshes && (i = n > 0 && spawns ? StepRun<true>(parts, i, slots, dt)
                                        : StepRun<false>(parts, i, slots, dt)) == slots)
      break;
    TVessa3D_Particle& p = parts[i];
    if (p.Alive) {
      p.Life -= dt;
      if (p.Life < dt) {
        if (meshes) DeleteParticleMesh(i);
        p.Alive = false;
      }
    }
    if (p.Alive) {
      Move(p, dt);
    } else if (n > 0 && spawns) {
      Spawn(i);
      Move(p, float(n) * slice);
      --n;
    } else {
      continue;
    }
    if (meshes && MeshList) MoveParticleMesh(p);
  }
}

// Lifetimes, spawn interval, pool size, type, texture and mesh are not copied, and particles
// already alive keep the values they were spawned with.
void TVessa3D_ParticleEmitter::CopySpawnSettings(const TVessa3D_ParticleEmitter& f) {
  Offset = f.Offset;
  MinScale = f.MinScale;
  MaxScale = f.MaxScale;
  MinRotation = f.MinRotation;
  MaxRotation = f.MaxRotation;
  MaxVelocity = f.MaxVelocity;
  MinVelocity = f.MinVelocity;
  MaxRotVelocity = f.MaxRotVelocity;
  MinRotVelocity = f.MinRotVelocity;
  MinScaleVelocity = f.MinScaleVelocity;
  MaxScaleVelocity = f.MaxScaleVelocity;
  BeginColor = f.BeginColor;
  EndColor = f.EndColor;
  Gravity = f.Gravity;
}

// Applies the pairs in the order they stand. A key that is missing leaves its field alone, and
// when a conversion throws, the pairs before it have already taken effect.
bool TVessa3D_ParticleEmitter::LoadFromString(const std::string& s) {
  ForEachActorPair(s, [&](const std::string& key, const std::string& v) {
    if (ReadCommonPair("emitter", key, v)) return;
    if (key == "enabled")
      Enabled = rtl::StrToBool(v);
    else if (key == "offset")
      Vec(v, Offset);
    else if (key == "maxlifetime")
      MaxlifeTime = TextToFixed(v);
    else if (key == "minlifetime")
      MinlifeTime = TextToFixed(v);
    else if (key == "minscale")
      Vec(v, MinScale);
    else if (key == "maxscale")
      Vec(v, MaxScale);
    else if (key == "minrotation")
      Vec(v, MinRotation);
    else if (key == "maxrotation")
      Vec(v, MaxRotation);
    else if (key == "maxvelocity")
      Vec(v, MaxVelocity);
    else if (key == "minvelocity")
      Vec(v, MinVelocity);
    else if (key == "maxrotvelocity")
      Vec(v, MaxRotVelocity);
    else if (key == "minrotvelocity")
      Vec(v, MinRotVelocity);
    else if (key == "minscalevelocity")
      Vec(v, MinScaleVelocity);
    else if (key == "maxscalevelocity")
      Vec(v, MaxScaleVelocity);
    else if (key == "gravity")
      Vec(v, Gravity);
    else if (key == "br")
      BeginColor.r = float(rtl::StrToInt(v));
    else if (key == "bg")
      BeginColor.g = float(rtl::StrToInt(v));
    else if (key == "bb")
      BeginColor.b = float(rtl::StrToInt(v));
    else if (key == "er")
      EndColor.r = float(rtl::StrToInt(v));
    else if (key == "eg")
      EndColor.g = float(rtl::StrToInt(v));
    else if (key == "eb")
      EndColor.b = float(rtl::StrToInt(v));
    else if (key == "maxparticles")
      SetMaxParticles(rtl::StrToInt(v));
    else if (key == "texturename") {
      TextureName = v;
      // Without an engine or a texture manager the name is still kept, so it is saved again, and
      // the index is -1.
      TextureIndex = Engine && Engine->Textures ? Engine->Textures->Load(v) : -1;
    } else if (key == "texturecolums")
      TextureColums = rtl::StrToInt(v);
    else if (key == "texturerows")
      TextureRows = rtl::StrToInt(v);
    else if (key == "blendmode")
      BlendMode = rtl::StrToInt(v);
    else if (key == "meshname")
      MeshName = v;
    else if (key == "spawninterval")
      SpawnInterval = TextToFixed(v);
    else if (key == "pt")
      PT = uint8_t(rtl::StrToInt(v));
  });
  return true;
}

// MaxParticles is written before PT on purpose of order: reading it clears the pool under the type
// in force until then, so an emitter that was type 3 still deletes its meshes before PT changes.
void TVessa3D_ParticleEmitter::SaveToString(std::string& s) {
  auto pair = [&](const char* key, const std::string& value) {
    s += key;
    s += '=';
    s += value;
    s += ';';
  };
  s.clear();
  pair("Emitter", Name);
  pair("Pos", VecText(Pos));
  pair("Rot", VecText(Rot));
  pair("Scale", VecText(Scale));
  pair("Enabled", Enabled ? "-1" : "0");
  pair("Offset", VecText(Offset));
  pair("MaxlifeTime", FixedToText(MaxlifeTime));
  pair("MinlifeTime", FixedToText(MinlifeTime));
  pair("MinScale", VecText(MinScale));
  pair("MaxScale", VecText(MaxScale));
  pair("MinRotation", VecText(MinRotation));
  pair("MaxRotation", VecText(MaxRotation));
  pair("MaxVelocity", VecText(MaxVelocity));
  pair("MinVelocity", VecText(MinVelocity));
  pair("MaxRotVelocity", VecText(MaxRotVelocity));
  pair("MinRotVelocity", VecText(MinRotVelocity));
  pair("MinScaleVelocity", VecText(MinScaleVelocity));
  pair("MaxScaleVelocity", VecText(MaxScaleVelocity));
  pair("Gravity", VecText(Gravity));
  pair("br", RoundText(BeginColor.r));
  pair("bg", RoundText(BeginColor.g));
  pair("bb", RoundText(BeginColor.b));
  pair("er", RoundText(EndColor.r));
  pair("eg", RoundText(EndColor.g));
  pair("eb", RoundText(EndColor.b));
  pair("MaxParticles", rtl::IntToStr(MaxParticles));
  pair("TextureName", TextureName);
  pair("TextureColums", rtl::IntToStr(TextureColums));
  pair("TextureRows", rtl::IntToStr(TextureRows));
  pair("BlendMode", rtl::IntToStr(BlendMode));
  pair("MeshName", MeshName);
  pair("SpawnInterval", FixedToText(SpawnInterval));
  pair("PT", rtl::IntToStr(PT));
}

// ---------------------------------------------------------------- engine

namespace {

// Generated names share a long prefix and differ in their last digits, so the ends are compared
// first and most names of the same length are told apart without a full compare.
bool SameName(const std::string& a, const std::string& b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n < sizeof(uint64_t)) return std::memcmp(a.data(), b.data(), n) == 0;
  uint64_t ta, tb;
  std::memcpy(&ta, a.data() + n - sizeof ta, sizeof ta);
  std::memcpy(&tb, b.data() + n - sizeof tb, sizeof tb);
  return ta == tb && std::memcmp(a.data(), b.data(), n - sizeof ta) == 0;
}

} // namespace

int32_t TVessa3D_ParticleEngine::AddEmitter(const std::string& name) {
  for (const auto& e : Emitters)
    if (SameName(e->Name, name)) return -1;
  return AppendEmitter(name);
}

// Does not check the name; callers do that first. The ID is drawn until one is found that no
// listed emitter uses.
int32_t TVessa3D_ParticleEngine::AppendEmitter(const std::string& name) {
  int32_t id = NewRandomID(999999, [&](int32_t v) { return IndexOfID(v) >= 0; });
  auto e = std::make_unique<TVessa3D_ParticleEmitter>(id, name);
  // The pointer is copied once, here. SetMeshInfoList does not reach emitters that already exist,
  // so it has to be called before they are added.
  e->MeshList = MeshList;
  Emitters.push_back(std::move(e));
  byID_.Appended(Emitters);
  return Count() - 1;
}

// The particles are cleared first because destroying an emitter does not remove its placed meshes
// from the list.
void TVessa3D_ParticleEngine::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  Emitters[size_t(index)]->ClearParticles();
  // Read before the erase destroys the emitter; the ID index needs it afterwards.
  int32_t id = Emitters[size_t(index)]->ID;
  Emitters.erase(Emitters.begin() + index);
  byID_.Erased(Emitters, size_t(index), id);
}

void TVessa3D_ParticleEngine::Clear() {
  // Back to front, so no remaining emitter has to shift down.
  for (int32_t i = Count() - 1; i >= 0; --i) Delete(i);
}

int32_t TVessa3D_ParticleEngine::IndexOfID(int32_t id) const {
  return byID_.Find(Emitters, id);
}

int32_t TVessa3D_ParticleEngine::IndexOfName(const std::string& name) const {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (SameName(Emitters[size_t(i)]->Name, name)) return i;
  return -1;
}

void TVessa3D_ParticleEngine::UpdateAll(float deltaTime) {
  for (auto& e : Emitters) e->Update(deltaTime);
}

// Appends one emitter for each line holding '=' between "{?EMITTERS" and "END}". The header is
// tested after the line handling, so it is not taken for an emitter itself. If a conversion
// throws, the emitters appended so far stay in the list.
bool TVessa3D_ParticleEngine::ReadEmitterSection(const std::string& text) {
  // The names in use, kept while the section is read so a long section is not scanned per line.
  std::unordered_set<std::string> names;
  for (const auto& e : Emitters) names.insert(e->Name);
  bool inside = false, result = false;
  std::string actor;
  ForEachLine(text, [&](std::string_view line) {
    if (inside && !line.empty()) {
      // "END}" has no '=' either and passes through here first; the test further down then sets
      // the result to true. Another line without '=' also closes the section, but leaves false.
      if (line.find('=') == std::string_view::npos) {
        inside = false;
        result = false;
      } else {
        // A temporary name that stands until the line's own pairs are read.
        std::string name = "$EmitterCreateFromFile" + rtl::IntToStr(rtl::Random(99999));
        if (names.count(name)) {
          Log("Emitter line skipped: the name " + name + " is already in use");
        } else {
          TVessa3D_ParticleEmitter& e = *Emitters[size_t(AppendEmitter(name))];
          actor.assign(line);
          e.LoadFromString(actor);
          names.insert(e.Name);
        }
      }
    }
    if (line == "{?EMITTERS") inside = true;
    if (line == "END}") {
      inside = false;
      result = true;
    }
  });
  return result;
}

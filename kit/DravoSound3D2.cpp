/*
 * Plays sound files over a set of reusable audio paths that share one audio context, all owned by
 * one component. A sound decodes its file at the first play, takes a path by index or searches the
 * pool for one of the wanted type, hands it volume, pan and position, and starts its buffer there.
 * Sound and path then point at each other, and these links with the start time decide whether the
 * sound counts as playing and the path as busy. The destructor of each side clears the links that
 * point to it. A path has to be created before a sound is played on it, or the play throws.
 */
#include "kit/DravoSound3D2.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strconv.h"

namespace {

// A static inside the function is built at first use, so a clock can be installed even during
// static initialisation. It stays empty until SetClock fills it.
TDravoSound3D::Clock& ClockSlot() {
  static TDravoSound3D::Clock clock;
  return clock;
}

// The frequency a path buffer plays at when nothing changed it.
constexpr int32_t kPathRate = 22050;
// The range a sound buffer accepts; 0 means its own rate.
constexpr int32_t kMinFrequency = 100, kMaxFrequency = 200000;
constexpr uint32_t kStartGraceMs = 250;

[[noreturn]] void IndexError(int32_t index) {
  throw std::out_of_range("List index out of bounds (" + rtl::IntToStr(index) + ")");
}

} // namespace

// ---------------------------------------------------------------- component

TDravoSound3D::TDravoSound3D(app::Component* owner) : app::Component(owner) {
  std::string error;
  // Opened before the lists exist, so a failure throws with nothing else to undo. A constructor
  // that throws never runs its own destructor.
  Performance = audio::OpenContext(error);
  if (!Performance)
    throw ESound3DError("Failed to initialise DirectX Audio. DirectX 8 may not be installed");
  SoundList = std::make_unique<TSoundListCollection>(this);
  AudioPathList = std::make_unique<TAudioPathListCollection>(this);
  ModList = std::make_unique<TModListCollection>(this);
}

// The order matters: a dying sound stops its buffer on the paths and clears their links, so the
// paths must still exist. The context goes last, while default member destruction would drop it
// first, as it is declared after the lists.
TDravoSound3D::~TDravoSound3D() {
  SoundList.reset();
  ModList.reset();
  AudioPathList.reset();
  Performance.reset();
}

// An empty function puts the steady clock back in use. The slot is static, so the change reaches
// all players in the process.
void TDravoSound3D::SetClock(Clock clock) {
  ClockSlot() = std::move(clock);
}

uint32_t TDravoSound3D::TimeGetTime() {
  if (ClockSlot()) return ClockSlot()();
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the value wraps after about 49.7 days. Unsigned subtraction
  // survives that: a start at 4294967200 and a reading of 100 still give 196 ms.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TDravoSound3D::CreateAudioPaths() {
  for (int32_t i = 0; i < AudioPathList->Count(); ++i) AudioPathList->GetItem(i)->CreateAudioPath();
}

// Silences the paths themselves and leaves their Sound links in place; IsBusy drops those once the
// sound no longer counts as playing.
void TDravoSound3D::StopAll() {
  for (int32_t i = AudioPathList->Count() - 1; i >= 0; --i) AudioPathList->GetItem(i)->Stop();
  for (int32_t i = ModList->Count() - 1; i >= 0; --i) ModList->GetItem(i)->Stop();
}

bool TDravoSound3D::IsPlaying() {
  for (int32_t i = SoundList->Count() - 1; i >= 0; --i)
    if (SoundList->GetItem(i)->IsPlaying()) return true;
  for (int32_t i = ModList->Count() - 1; i >= 0; --i)
    if (ModList->GetItem(i)->Loaded()) return true;
  return false;
}

// An unchanged value returns early. Otherwise the whole triple is sent, because the paths take
// only a complete position.
void TDravoSound3D::SetListenerPositionX(float value) {
  if (value == ListenerPositionX) return;
  ListenerPositionX = value;
  SetListenerPosition(ListenerPositionX, ListenerPositionY, ListenerPositionZ);
}

void TDravoSound3D::SetListenerPositionY(float value) {
  if (value == ListenerPositionY) return;
  ListenerPositionY = value;
  SetListenerPosition(ListenerPositionX, ListenerPositionY, ListenerPositionZ);
}

void TDravoSound3D::SetListenerPositionZ(float value) {
  if (value == ListenerPositionZ) return;
  ListenerPositionZ = value;
  SetListenerPosition(ListenerPositionX, ListenerPositionY, ListenerPositionZ);
}

// Every created path forwards the position to the same shared context, so the result is the same
// for one path or many. With no created path nothing is sent.
void TDravoSound3D::SetListenerPosition(float x, float y, float z) {
  for (int32_t i = 0; i < AudioPathList->Count(); ++i)
    AudioPathList->GetItem(i)->SetListenerPosition(x, y, z);
}

bool TDravoSound3D::SegmentPlaying(const audio::Buffer* segment) {
  if (!AudioPathList) return false;
  for (int32_t i = 0; i < AudioPathList->Count(); ++i) {
    // Null until CreateAudioPath has run for this item.
    audio::Path* p = AudioPathList->GetItem(i)->AudioPath.get();
    if (p && p->IsPlaying(segment)) return true;
  }
  return false;
}

// Goes through all paths because each play may pick a different one, so the same buffer can be
// sounding on several at once.
void TDravoSound3D::StopSegment(const audio::Buffer* segment) {
  if (!AudioPathList) return;
  for (int32_t i = 0; i < AudioPathList->Count(); ++i) {
    audio::Path* p = AudioPathList->GetItem(i)->AudioPath.get();
    if (p) p->StopBuffer(segment);
  }
}

// ---------------------------------------------------------------- audio paths

TAudioPathListItem::TAudioPathListItem(TDravoSound3D* sound3D) : Sound3D(sound3D) {}

TAudioPathListItem::~TAudioPathListItem() {
  // No sound may keep pointing at a path that is gone.
  if (Sound3D && Sound3D->SoundList) {
    // While the owner is being destroyed its SoundList is already null, and this walk is skipped.
    for (int32_t i = 0; i < Sound3D->SoundList->Count(); ++i) {
      TSoundListItem* s = Sound3D->SoundList->GetItem(i);
      if (s->LastPath == this) s->LastPath = nullptr;
    }
  }
}

int32_t TAudioPathListItem::Index() const {
  return Sound3D && Sound3D->AudioPathList ? Sound3D->AudioPathList->IndexOf(this) : -1;
}

// Also replaces an existing path. The new one gets volume, pan and position from the next Play.
void TAudioPathListItem::CreateAudioPath() {
  if (!Sound3D || !Sound3D->Performance)
    throw ESound3DError("Failed to create standard audio path. DirectX 8 may not be installed");
  audio::PathKind kind = AudioPathType == apt3D     ? audio::PathKind::Positional
                         : AudioPathType == aptMono ? audio::PathKind::Mono
                                                    : audio::PathKind::Stereo;
  AudioPath = std::make_unique<audio::Path>(Sound3D->Performance, kind);
}

void TAudioPathListItem::SetVolume(int32_t value) {
  value = std::clamp(value, 0, 100);
  // Turns percent into hundredths of a decibel: 0 gives -10000, 50 gives -5000 and 100 gives 0.
  // The field therefore has another unit than the Volume of a sound, which stays 0..100.
  Volume = value * 100 - 10000;
  if (AudioPath) AudioPath->SetGain(audio::MillibelsToGain(Volume));
}

void TAudioPathListItem::SetPan(int32_t value) {
  value = std::clamp(value, -100, 100);
  Pan = value * 100;
  // A pan of 25 is stored as 2500 and reaches the path as 0.25; the clamp above keeps the result
  // within -1..1.
  if (AudioPath) AudioPath->SetPan(float(Pan) / 10000.0f);
}

void TAudioPathListItem::SetFrequency(int32_t value) {
  if (value < 0) value = 0;
  if (value == Frequency) return;
  Frequency = value;
  if (!AudioPath) return;
  if (value != 0 && (value < kMinFrequency || value > kMaxFrequency))
    throw ESound3DError("Error setting frequency");
  // Pitch is relative to the path rate: 11025 gives 0.5 and 44100 gives 2.0.
  AudioPath->SetPitch(value == 0 ? 1.0f : float(value) / float(kPathRate));
}

void TAudioPathListItem::SetPosition(float x, float y, float z) {
  PositionX = x;
  PositionY = y;
  PositionZ = z;
  // Mono and stereo paths just keep the numbers, which lets Play call this for every kind of path.
  // The finite check below applies to positional paths only.
  if (!AudioPath || AudioPath->Kind() != audio::PathKind::Positional) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    throw ESound3DError("Error setting sound position");
  AudioPath->SetPosition(x, y, z);
}

void TAudioPathListItem::SetListenerPosition(float x, float y, float z) {
  if (!AudioPath) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    throw ESound3DError("Error setting listener position");
  Sound3D->Performance->SetListenerPosition(x, y, z);
}

void TAudioPathListItem::Stop() {
  if (AudioPath) AudioPath->Stop();
}

// Not a pure query: a sound that has finished is unlinked here, which is how a pooled path becomes
// free again without any end-of-play callback.
bool TAudioPathListItem::IsBusy() {
  if (Sound && Sound->IsPlaying()) return true;
  Sound = nullptr;
  return false;
}

TAudioPathListItem* TAudioPathListCollection::Add() {
  items_.push_back(std::make_unique<TAudioPathListItem>(Sound3D));
  return items_.back().get();
}

TAudioPathListItem* TAudioPathListCollection::GetItem(int32_t index) const {
  // Checked while still signed, since a negative index would turn into a huge one in the size_t
  // cast.
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[size_t(index)].get();
}

int32_t TAudioPathListCollection::IndexOf(const TAudioPathListItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return int32_t(i);
  return -1;
}

// Round robin per type, so short sounds spread over the pool. With 3 items and 1 chosen last, the
// order is 2, 0, 1.
TAudioPathListItem* TAudioPathListCollection::FindFreePath(TAudioPathType pathType) {
  int32_t count = Count();
  if (count == 0) return nullptr;
  int32_t last = LastIndex[pathType];
  TAudioPathListItem* result = nullptr;
  for (int32_t i = 1; i <= count; ++i) {
    // Starts after the path last chosen for this type and ends with that path itself.
    int32_t index = int32_t((int64_t(last) + i) % count);
    // LastIndex is public and may be negative, and % keeps the sign: -5 + 1 over 3 items gives -1,
    // which becomes 2. The 64-bit sum cannot overflow.
    if (index < 0) index += count;
    TAudioPathListItem* item = items_[size_t(index)].get();
    if (item->Pool && item->AudioPathType == pathType) {
      // Remembers a busy match as the fallback. LastIndex moves only for a free path, so while all
      // stay busy the same one is handed out again.
      result = item;
      if (!item->IsBusy()) {
        LastIndex[pathType] = index;
        return item;
      }
    }
  }
  return result;
}

void TAudioPathListCollection::Assign(const TAudioPathListCollection& other) {
  // Without this, Clear would empty the source before it is copied.
  if (&other == this) return;
  Clear();
  for (int32_t i = 0; i < other.Count(); ++i) {
    const TAudioPathListItem* from = other.GetItem(i);
    TAudioPathListItem* to = Add();
    to->Name = from->Name;
    to->AudioPathType = from->AudioPathType;
    to->Pool = from->Pool;
    to->Channels = from->Channels;
    // Volume, pan, position and the created path are not copied, so CreateAudioPaths must run
    // before the new items can play.
    to->Frequency = from->Frequency;
  }
}

// LastIndex keeps its values; the modulo in FindFreePath brings a stale index back into range, for
// example 7 + 1 over 2 items gives 0.
void TAudioPathListCollection::Clear() {
  while (!items_.empty()) items_.pop_back();
}

// ---------------------------------------------------------------- sounds

TSoundListCollection::TSoundListCollection(app::Component* owner)
    : Sound3D(dynamic_cast<TDravoSound3D*>(owner)) {
  // A null owner fails here too. TDravoSound3D passes itself from its constructor body, where the
  // cast already recognises its type.
  if (!Sound3D)
    throw ESound3DError("TSoundListCollection may only be created with TDravoSound3D as owner");
}

TSoundListItem* TSoundListCollection::Add() {
  items_.push_back(std::make_unique<TSoundListItem>(Sound3D));
  return items_.back().get();
}

TSoundListItem* TSoundListCollection::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[size_t(index)].get();
}

void TSoundListCollection::Clear() {
  // Last first, as a collection frees its items.
  while (!items_.empty()) {
    // Taken out of the list before it is destroyed, so the list holds no dying item while the
    // destructor stops the sound.
    std::unique_ptr<TSoundListItem> item = std::move(items_.back());
    items_.pop_back();
    item.reset();
  }
}

void TSoundListCollection::Assign(const TSoundListCollection& other) {
  if (&other == this) return;
  Clear();
  for (int32_t i = 0; i < other.Count(); ++i) {
    const TSoundListItem* from = other.GetItem(i);
    TSoundListItem* to = Add();
    to->Name = from->Name;
    // Only settings are copied. The new item shares no buffer with the source and decodes the file
    // itself at its first play.
    to->SetFileName(from->FileName());
    to->SetLoop(from->Loop());
    to->SetRepeatCount(from->RepeatCount());
    to->Volume = from->Volume;
    to->Pan = from->Pan;
    to->SetSoundPosition(from->SoundPositionX, from->SoundPositionY, from->SoundPositionZ);
    to->AudioPathIndex = from->AudioPathIndex;
    to->AudioPathPool = from->AudioPathPool;
  }
}

TSoundListItem::TSoundListItem(TDravoSound3D* sound3D) : Sound3D(sound3D) {}

// A loaded sound reaches the path list through Unload and Stop, so it must be destroyed while that
// list still exists.
TSoundListItem::~TSoundListItem() {
  if (Sound3D && Sound3D->AudioPathList) {
    for (int32_t i = Sound3D->AudioPathList->Count() - 1; i >= 0; --i) {
      TAudioPathListItem* p = Sound3D->AudioPathList->GetItem(i);
      if (p->Sound == this) p->Sound = nullptr;
    }
  }
  try {
    Unload();
  } catch (...) {
    // A destructor must not throw; the sound is gone either way.
  }
}

// Counts extra plays: 0 plays once, 3 plays four times in all, and 3000000000 exceeds INT32_MAX
// and becomes -1.
int32_t TSoundListItem::Repeats() const {
  if (loop_) return -1;
  // Counts beyond the signed range are as good as forever.
  return repeatCount_ > uint32_t(INT32_MAX) ? -1 : int32_t(repeatCount_);
}

void TSoundListItem::Load() {
  Segment.reset();
  std::string path = rtl::ResolvePath(fileName_);
  std::string error;
  std::vector<int16_t> samples;
  int rate = 0, channels = 1;
  if (path.empty() || !rtl::FileExists(fileName_) ||
      !audio::Buffer::Decode(path, samples, rate, channels, error))
    throw ESound3DError("Error loading sound: " + fileName_);
  loaded_ = true; // before the upload, which can still fail (no device, out of memory)
  // If this fails, the sound counts as loaded but has no Segment, which is why Play, Stop and
  // IsPlaying test Segment separately.
  Segment = audio::Buffer::FromSamples(Sound3D->Performance, samples, rate, error);
  if (!Segment) throw ESound3DError("Error downloading sound");
  Segment->SetSourceChannels(channels);
  // The repeat count travels with each play (Repeats); nothing here can fail.
}

void TSoundListItem::Unload() {
  if (!loaded_) return;
  // Must come before the two lines below: Stop does nothing once loaded_ is false, and it needs
  // the Segment pointer to find the buffer on the paths.
  Stop();
  Segment.reset();
  loaded_ = false;
}

TAudioPathListItem* TSoundListItem::Play() {
  if (!loaded_) Load();
  TAudioPathListItem* path = nullptr;
  switch (AudioPathPool) {
  case appUseIndex:
    // A bad index throws, whereas a pool without a path of the wanted type yields null, and Play
    // then returns null without starting anything.
    path = Sound3D->AudioPathList->GetItem(AudioPathIndex);
    break;
  case app3D:
    path = Sound3D->AudioPathList->FindFreePath(apt3D);
    break;
  case appMono:
    path = Sound3D->AudioPathList->FindFreePath(aptMono);
    break;
  case appStereo:
    path = Sound3D->AudioPathList->FindFreePath(aptStereo);
    break;
  }
  if (path) {
    // Set before the start, so the sound does not begin with the values left by the previous one
    // on this path.
    path->SetVolume(Volume);
    path->SetPan(Pan);
    path->SetPosition(SoundPositionX, SoundPositionY, SoundPositionZ);
    if (!path->AudioPath || !Segment || !path->AudioPath->Play(Segment, Repeats()))
      throw ESound3DError("Error playing sound");
    // Reached only after a successful start, so a failed play does not mark the path as taken. A
    // sound that held the path before loses it here.
    path->Sound = this;
    path->StartTime = TDravoSound3D::TimeGetTime();
  }
  LastPath = path;
  return path;
}

// Clearing the path links makes IsPlaying false at once, even within the 250 ms after a play.
void TSoundListItem::Stop() {
  if (!loaded_) return;
  if (Segment) Sound3D->StopSegment(Segment.get());
  for (int32_t i = Sound3D->AudioPathList->Count() - 1; i >= 0; --i) {
    TAudioPathListItem* p = Sound3D->AudioPathList->GetItem(i);
    if (p->Sound == this) p->Sound = nullptr;
  }
}

bool TSoundListItem::IsPlaying() {
  // The last test catches a path that another sound has taken over since.
  if (!loaded_ || !Segment || !LastPath || LastPath->Sound != this) return false;
  // A play counts for 250 ms even before it is heard.
  if (TDravoSound3D::TimeGetTime() - LastPath->StartTime < kStartGraceMs) return true;
  // Asks about the buffer on all paths, so an earlier play still running elsewhere counts as well.
  return Sound3D->SegmentPlaying(Segment.get());
}

// Stored only; a running play keeps its position, and the next Play sends this one.
void TSoundListItem::SetSoundPosition(float x, float y, float z) {
  SoundPositionX = x;
  SoundPositionY = y;
  SoundPositionZ = z;
}

// A loaded sound keeps its samples; the new name is read at the next Load.
void TSoundListItem::SetFileName(const std::string& value) {
  if (value != fileName_) fileName_ = value;
}

void TSoundListItem::SetLoop(bool value) {
  // Plays read the repeat setting afresh, so storing it is all a loaded sound needs.
  loop_ = value;
}

// Has no effect while loop_ is set, because Repeats tests that first.
void TSoundListItem::SetRepeatCount(uint32_t value) {
  repeatCount_ = value;
}

// ---------------------------------------------------------------- modules

TModListCollection::TModListCollection(app::Component* owner)
    : Sound3D(dynamic_cast<TDravoSound3D*>(owner)) {
  if (!Sound3D)
    throw ESound3DError("TModListCollection may only be created with TDravoSound3D as owner");
}

TModListItem* TModListCollection::Add() {
  items_.push_back(std::make_unique<TModListItem>(Sound3D));
  return items_.back().get();
}

TModListItem* TModListCollection::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[size_t(index)].get();
}

void TModListCollection::Assign(const TModListCollection& other) {
  if (&other == this) return;
  // Modules hold no buffers and no path links, so a plain clear is enough, without the last-first
  // removal of the sound list.
  items_.clear();
  for (int32_t i = 0; i < other.Count(); ++i) {
    const TModListItem* from = other.GetItem(i);
    TModListItem* to = Add();
    to->Name = from->Name;
    to->FileName = from->FileName;
    to->Loop = from->Loop;
    to->Volume = from->Volume;
    to->RepeatCount = from->RepeatCount;
  }
}

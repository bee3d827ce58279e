/*
 * Plays a list of songs, each item owning its player through Graph. Open loads the file on first
 * use and then pushes the stored volume and pan into the new player, so both can be set before a
 * file is there. Play does nothing until Open has run and starts from the beginning; Release takes
 * an item back to the unloaded state. Without a player, position and duration read as zero.
 */
#include "kit/DravoMusic.h"

#include <algorithm>
#include <cmath>

#include "kit/DravoUtils.h"
#include "platform/audio/song.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strconv.h"

int32_t VolumeToAttenuation(int32_t volume) {
  // Zero and below return early because log10 has no finite value there. 1 gives -2000 and 50
  // gives -301.
  if (volume <= 0) return -10000;
  return RoundHalfAway(std::log10(volume * 0.01) * 1000.0);
}

// The result has the sign of pan: 50 gives 301 and -50 gives -301. The ends are fixed values
// because log10(0) is not finite, so 99 gives 2000 and 100 jumps to 10000.
int32_t PanToBalance(int32_t pan) {
  if (pan == 0) return 0;
  if (pan >= 100) return 10000;
  if (pan <= -100) return -10000;
  if (pan > 0) return -RoundHalfAway(std::log10((100 - pan) * 0.01) * 1000.0);
  return RoundHalfAway(std::log10((100 + pan) * 0.01) * 1000.0);
}

// ---------------------------------------------------------------- songs

TSongListItem::~TSongListItem() = default;

void TSongListItem::LoadFromFile(const std::string& fileName) {
  if (fileName.empty()) return;
  // The old player goes before the new one is opened, so a failed load leaves the item without a
  // player.
  Graph.reset();
  std::string error;
  std::shared_ptr<audio::Context> context = audio::OpenContext(error);
  if (!context)
    throw EMusicError("Failed to initialise DirectX Audio. DirectX 8 may not be installed");
  auto song = std::make_unique<audio::Song>(context);
  std::string path = rtl::ResolvePath(fileName);
  if (path.empty() || !rtl::FileExists(fileName) || !song->Open(path, error))
    throw EMusicError("Error loading file: " + fileName);
  Graph = std::move(song);
  Loaded = true;
}

void TSongListItem::Open() {
  if (!Loaded) {
    LoadFromFile(FileName);
    SetVolume(Volume);
    SetPan(Pan);
  }
  Opened = true;
}

void TSongListItem::SetVolume(int32_t value) {
  Volume = std::clamp(value, 0, 100);
  if (Graph) Graph->SetGain(audio::MillibelsToGain(VolumeToAttenuation(Volume)));
}

void TSongListItem::SetPan(int32_t value) {
  Pan = std::clamp(value, -100, 100);
  if (Graph) Graph->SetBalance(PanToBalance(Pan));
}

void TSongListItem::SetPosition(double time) {
  if (Graph && !Graph->Seek(time)) throw EMusicError("Error setting position");
}

double TSongListItem::GetPosition() {
  return Graph ? Graph->Position() : 0.0;
}

double TSongListItem::GetDuration() {
  return Graph ? Graph->Duration() : 0.0;
}

bool TSongListItem::IsPlaying() {
  // A song that stands at its start counts as playing; one at its end does not.
  return GetPosition() < GetDuration();
}

void TSongListItem::Play() {
  if (!Opened || !Graph) return;
  SetPosition(0);
  Graph->Run();
}

void TSongListItem::Stop() {
  if (!Graph) return;
  Graph->Stop();
  SetPosition(0);
}

void TSongListItem::Release() {
  Graph.reset();
  Loaded = false;
  Opened = false;
}

TSongListItem* TSongListCollection::Add() {
  items_.push_back(std::make_unique<TSongListItem>());
  return items_.back().get();
}

TSongListItem* TSongListCollection::GetItem(int32_t index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + rtl::IntToStr(index) + ")");
  return items_[size_t(index)].get();
}

void TSongListCollection::Assign(const TSongListCollection& other) {
  // Clearing the list would destroy the source if both were the same collection.
  if (&other == this) return;
  items_.clear();
  for (int32_t i = 0; i < other.Count(); ++i) {
    const TSongListItem* from = other.GetItem(i);
    TSongListItem* to = Add();
    // The player and its flags are not taken over, so a copied song needs its own Open, which also
    // clamps these values.
    to->Pan = from->Pan;
    to->Volume = from->Volume;
    to->FileName = from->FileName;
    to->Name = from->Name;
    to->Loop = from->Loop;
  }
}

// ---------------------------------------------------------------- component

TDravoMusic::TDravoMusic(app::Component* owner)
    : app::Component(owner), Songs(std::make_unique<TSongListCollection>()) {}

TDravoMusic::~TDravoMusic() {
  Songs.reset();
}

void TDravoMusic::OpenAll() {
  for (int32_t i = 0; i < Songs->Count(); ++i) Songs->GetItem(i)->Open();
}

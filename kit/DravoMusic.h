#pragma once
// The song player: songs (any file the decoder opens), each with its own player, volume and
// balance in hundredths of a decibel.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/component.h"

namespace audio {
class Context;
class Song;
} // namespace audio

// Every failure of the song player; the text is fixed.
class EMusicError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// 0..100 to hundredths of a decibel (100 gives 0, 0 and below give -10000).
int32_t VolumeToAttenuation(int32_t volume);
// -100..100 to a balance in hundredths of a decibel.
int32_t PanToBalance(int32_t pan);

class TSongListItem {
public:
  TSongListItem() = default;
  ~TSongListItem();
  TSongListItem(const TSongListItem&) = delete;
  TSongListItem& operator=(const TSongListItem&) = delete;

  int32_t Pan = 0;      // -100..100
  int32_t Volume = 100; // 0..100
  bool Loaded = false;
  bool Opened = false;
  std::string FileName;
  std::string Name;
  bool Loop = false;                  // stored only
  std::unique_ptr<audio::Song> Graph; // the song's player, present once a file is rendered

  void LoadFromFile(const std::string& fileName);
  void Open();
  void Play();
  void Stop();
  bool IsPlaying();
  void SetVolume(int32_t value);
  void SetPan(int32_t value);
  void SetPosition(double time);
  double GetPosition();
  double GetDuration();
  std::string GetDisplayName() const { return Name; }
  // Frees the player and its file; the item stays, neither loaded nor opened.
  void Release();
};

class TSongListCollection {
public:
  TSongListItem* Add();
  TSongListItem* GetItem(int32_t index) const; // out of range throws
  int32_t Count() const { return int32_t(items_.size()); }
  // Replaces the songs with copies of the other collection's published settings.
  void Assign(const TSongListCollection& other);

private:
  std::vector<std::unique_ptr<TSongListItem>> items_;
};

class TDravoMusic : public app::Component {
public:
  explicit TDravoMusic(app::Component* owner);
  ~TDravoMusic() override;

  std::unique_ptr<TSongListCollection> Songs;

  void OpenAll();
  void SetSongs(const TSongListCollection& value) { Songs->Assign(value); }
};

#pragma once
// The sound effect player: sound files played over audio paths with volume, pan and a 3-D
// position applied to the path at each play. Three collections: audio paths, sounds, modules.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/component.h"

namespace audio {
class Context;
class Buffer;
class Path;
} // namespace audio

// Every failure of the player; the text is fixed.
class ESound3DError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum TAudioPathType : uint8_t { apt3D, aptMono, aptStereo };
enum TAudioPathPool : uint8_t { appUseIndex, app3D, appMono, appStereo };

class TDravoSound3D;
class TSoundListItem;

class TAudioPathListItem {
public:
  explicit TAudioPathListItem(TDravoSound3D* sound3D);
  ~TAudioPathListItem();
  TAudioPathListItem(const TAudioPathListItem&) = delete;
  TAudioPathListItem& operator=(const TAudioPathListItem&) = delete;

  TDravoSound3D* Sound3D;
  std::string Name;
  TAudioPathType AudioPathType = apt3D;
  bool Pool = false;
  int32_t Channels = 16;
  int32_t Volume = 0; // hundredths of a decibel, -10000..0
  int32_t Pan = 0;    // -10000..10000
  int32_t Frequency = 22050;
  float PositionX = 0, PositionY = 0, PositionZ = 0;
  std::unique_ptr<audio::Path> AudioPath; // the created path (buffer, 3-D buffer and listener)
  TSoundListItem* Sound = nullptr;        // last sound played here while it counts as playing
  uint32_t StartTime = 0;                 // millisecond clock at the last play

  void CreateAudioPath();
  void SetVolume(int32_t value);
  void SetPan(int32_t value);
  void SetFrequency(int32_t value);
  void SetPosition(float x, float y, float z);
  void SetListenerPosition(float x, float y, float z);
  void Stop();
  bool IsBusy();
  int32_t Index() const;
};

class TAudioPathListCollection {
public:
  explicit TAudioPathListCollection(TDravoSound3D* sound3D) : Sound3D(sound3D) {}

  TDravoSound3D* Sound3D;
  std::array<int32_t, 3> LastIndex{0, 0, 0}; // per TAudioPathType

  TAudioPathListItem* Add();
  TAudioPathListItem* GetItem(int32_t index) const; // out of range throws
  int32_t Count() const { return int32_t(items_.size()); }
  int32_t IndexOf(const TAudioPathListItem* item) const;
  // Replaces the items with copies of the other collection's published settings.
  void Assign(const TAudioPathListCollection& other);
  // The next pooled path of that type after the one last chosen that is not busy; when all
  // are busy the last one examined; nullptr when no path of that type is pooled.
  TAudioPathListItem* FindFreePath(TAudioPathType pathType);
  void Clear();

private:
  std::vector<std::unique_ptr<TAudioPathListItem>> items_;
};

class TSoundListItem {
public:
  explicit TSoundListItem(TDravoSound3D* sound3D);
  ~TSoundListItem();
  TSoundListItem(const TSoundListItem&) = delete;
  TSoundListItem& operator=(const TSoundListItem&) = delete;

  TDravoSound3D* Sound3D;
  std::string Name;
  bool Loop() const { return loop_; }
  uint32_t RepeatCount() const { return repeatCount_; }
  const std::string& FileName() const { return fileName_; }
  int32_t Volume = 100; // 0..100
  int32_t Pan = 0;      // -100..100
  float SoundPositionX = 0, SoundPositionY = 0, SoundPositionZ = 0;
  int32_t AudioPathIndex = 0;
  TAudioPathPool AudioPathPool = appUseIndex;
  std::shared_ptr<audio::Buffer> Segment;
  bool Loaded() const { return loaded_; }
  TAudioPathListItem* LastPath = nullptr;

  void Load();
  void Unload();
  TAudioPathListItem* Play();
  void Stop();
  bool IsPlaying();
  void SetSoundPosition(float x, float y, float z);
  void SetFileName(const std::string& value);
  void SetLoop(bool value);
  void SetRepeatCount(uint32_t value);

private:
  int32_t Repeats() const; // extra plays, -1 forever
  std::string fileName_;
  bool loop_ = false;
  uint32_t repeatCount_ = 0;
  bool loaded_ = false;
};

class TSoundListCollection {
public:
  // The owner must be a TDravoSound3D.
  explicit TSoundListCollection(app::Component* owner);

  TDravoSound3D* Sound3D;

  TSoundListItem* Add();
  TSoundListItem* GetItem(int32_t index) const; // out of range throws
  int32_t Count() const { return int32_t(items_.size()); }
  void Clear(); // every sound stops and unloads
  void Assign(const TSoundListCollection& other);

private:
  std::vector<std::unique_ptr<TSoundListItem>> items_;
};

// Tracker modules: listed, stopped and unloaded; nothing here loads or plays one.
class TModListItem {
public:
  explicit TModListItem(TDravoSound3D* sound3D) : Sound3D(sound3D) {}

  TDravoSound3D* Sound3D;
  std::string Name;
  std::string FileName;
  bool Loop = false;
  int32_t Volume = 100;
  uint32_t RepeatCount = 0;
  bool Loaded() const { return false; }

  void Stop() {}
  void Unload() {}
  bool IsPlaying() const { return Loaded(); }
};

class TModListCollection {
public:
  // The owner must be a TDravoSound3D.
  explicit TModListCollection(app::Component* owner);

  TDravoSound3D* Sound3D;

  TModListItem* Add();
  TModListItem* GetItem(int32_t index) const;
  int32_t Count() const { return int32_t(items_.size()); }
  void Assign(const TModListCollection& other);

private:
  std::vector<std::unique_ptr<TModListItem>> items_;
};

class TDravoSound3D : public app::Component {
public:
  explicit TDravoSound3D(app::Component* owner); // throws ESound3DError
  ~TDravoSound3D() override;

  std::unique_ptr<TSoundListCollection> SoundList;
  std::unique_ptr<TAudioPathListCollection> AudioPathList;
  std::unique_ptr<TModListCollection> ModList;
  std::shared_ptr<audio::Context> Performance;
  float ListenerPositionX = 0, ListenerPositionY = 0, ListenerPositionZ = 0;

  void CreateAudioPaths();
  void StopAll();
  bool IsPlaying();
  void SetListenerPositionX(float value);
  void SetListenerPositionY(float value);
  void SetListenerPositionZ(float value);
  void SetListenerPosition(float x, float y, float z);
  void SetAudioPathList(const TAudioPathListCollection& value) { AudioPathList->Assign(value); }
  void SetSoundList(const TSoundListCollection& value) { SoundList->Assign(value); }
  void SetModList(const TModListCollection& value) { ModList->Assign(value); }

  // Whether a buffer still sounds on any path; stopping it on every path.
  bool SegmentPlaying(const audio::Buffer* segment);
  void StopSegment(const audio::Buffer* segment);

  // The millisecond clock of the 250 ms rule; tests install their own.
  using Clock = std::function<uint32_t()>;
  static void SetClock(Clock clock);
  static uint32_t TimeGetTime();
};

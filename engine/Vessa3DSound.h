#pragma once
// The engine's named sounds: sound actors read from a map's "{?SOUNDS" section or registered by
// the game, each with a player sound in the kit's sound component once its file exists.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DDefaultActor.h"
#include "engine/Vessa3DListIndex.h"
#include "engine/Vessa3DUtils.h"
#include "platform/rtl/paths.h"

namespace app {
class Component;
}
class TDravoSound3D;
class TAudioPathListItem;

class TVessa3D_SoundInfo : public TVessa3D_DefaultActor {
public:
  TVessa3D_SoundInfo(int32_t id, const std::string& name);

  int32_t SoundIndex = -1; // the player sound in the kit's list, -1 while there is none
  std::string FileName;    // relative to the current folder, or absolute
  int32_t Volume = 0;      // 0..100

  bool LoadFromString(const std::string& s) override;
  void SaveToString(std::string& s) override;
  int32_t GetSoundIndex() const { return SoundIndex; }
  void SetSoundIndex(int32_t value) { SoundIndex = value; }
  // Whether FileName is there as a file under the current folder; asked at every play.
  bool FileThere();

private:
  std::string checkedName_, dataFile_; // FileName as last asked, and its data file
  rtl::FileCheck check_;
};

class TVessa3D_Sound {
public:
  explicit TVessa3D_Sound(app::Component* owner); // kit failures are not caught
  ~TVessa3D_Sound();

  TAudioPathListItem* PathItem = nullptr;
  std::vector<std::unique_ptr<TVessa3D_SoundInfo>> SoundInfos;
  TDravoSound3D* Sound3D = nullptr; // owned by the owner given to the constructor
  // Told the actor's name whenever a sound really starts (the game's tests listen here).
  std::function<void(const std::string&)> OnPlay;

  void Init();
  // Returns the new actor's ID, or -1 when the file does not exist.
  int32_t AddSound(const std::string& name, const std::string& fileName, const TVec3& pos,
                   int32_t volume, const std::string& extra);
  bool ReadSoundSection(const std::string& text);
  void LoadPending();
  int32_t LoadSound(TVessa3D_SoundInfo& actor);
  void Play(int32_t index);
  void PlayByName(const std::string& name);
  void SetSoundPosition(int32_t index, const TVec3& pos);
  int32_t IndexOfName(const std::string& name) const;
  int32_t IndexOfID(int32_t id) const;
  int32_t NewID() const;
  int32_t AddActor(const std::string& name);
  int32_t Count() const { return int32_t(SoundInfos.size()); }
  void Clear();

private:
  std::unique_ptr<TDravoSound3D> ownSound3D_;     // only when there is no owner
  TVessa3D_SoundInfo* Actor(int32_t index) const; // nullptr outside the list
  TVessa3D_ListIndex<TVessa3D_SoundInfo> byID_;
};

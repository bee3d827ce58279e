/*
 * Turns named sound descriptions into sounds the kit can play, in two steps. An actor is first
 * listed, by a map section or AddSound, with SoundIndex -1; LoadPending then loads its file into
 * the kit's list and stores the place it got there. Three numbers must be kept apart: the position
 * in SoundInfos, which Play and SetSoundPosition take, the random ID, which AddSound returns, and
 * SoundIndex, the position in the kit's list. Clear empties both lists together, so no SoundIndex
 * outlives its item.
 */
#include "engine/Vessa3DSound.h"

#include <exception>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMapFile.h"
#include "kit/DravoSound3D2.h"
#include "platform/audio/audio.h"
#include "platform/gfx/image.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

// ---------------------------------------------------------------- actor

TVessa3D_SoundInfo::TVessa3D_SoundInfo(int32_t id, const std::string& name) {
  ID = id;
  Name = name;
}

// Shared keys go to ReadCommonPair first. A key that neither it nor the two tests here know is
// ignored, and "vol" or "file" missing from the line leaves that field as it was.
bool TVessa3D_SoundInfo::LoadFromString(const std::string& s) {
  ForEachActorPair(s, [&](const std::string& key, const std::string& value) {
    if (ReadCommonPair("sound", key, value)) return;
    if (key == "vol")
      Volume = rtl::StrToInt(value);
    else if (key == "file")
      FileName = value;
  });
  return true;
}

bool TVessa3D_SoundInfo::FileThere() {
  // The empty test covers the first call for an actor without a FileName: both names are empty
  // then and would pass for already checked.
  if (dataFile_.empty() || FileName != checkedName_) {
    checkedName_ = FileName;
    dataFile_ = rtl::DataFile("", FileName);
  }
  return check_.Exists(dataFile_);
}

// Replaces s instead of adding to it. ID and SoundIndex are not written, since AddActor and
// LoadPending hand out new ones when the text is read again.
void TVessa3D_SoundInfo::SaveToString(std::string& s) {
  std::string pos, rot, scale;
  Vec3ToText(pos, Pos.x, Pos.y, Pos.z);
  Vec3ToText(rot, Rot.x, Rot.y, Rot.z);
  Vec3ToText(scale, Scale.x, Scale.y, Scale.z);
  s = "Sound=" + Name + ";Pos=" + pos + ";Rot=" + rot + ";Scale=" + scale +
      ";Vol=" + rtl::IntToStr(Volume) + ";File=" + FileName + ";";
}

// ---------------------------------------------------------------- sound manager

TVessa3D_Sound::TVessa3D_Sound(app::Component* owner) {
  Sound3D = new TDravoSound3D(owner);
  // With an owner the component is the owner's to free; holding it here as well would free it
  // twice.
  if (!owner) ownSound3D_.reset(Sound3D);
  PathItem = Sound3D->AudioPathList->Add();
}

// Defined here because ownSound3D_ needs the complete TDravoSound3D type, which the header only
// forward-declares.
TVessa3D_Sound::~TVessa3D_Sound() = default;

void TVessa3D_Sound::Init() {
  Sound3D->CreateAudioPaths();
}

TVessa3D_SoundInfo* TVessa3D_Sound::Actor(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return SoundInfos[size_t(index)].get();
}

int32_t TVessa3D_Sound::AddSound(const std::string& name, const std::string& fileName,
                                 const TVec3& pos, int32_t volume, const std::string&) {
  // Tested before AddActor, so a missing file leaves the list unchanged.
  if (!rtl::FileExists(rtl::DataFile("", fileName))) {
    Log("Couldnt add soundinfo: File not found");
    LogDebug("Sound file not found: " + fileName);
    return -1;
  }
  int32_t index = AddActor(name);
  TVessa3D_SoundInfo& a = *SoundInfos[size_t(index)];
  a.FileName = fileName;
  a.Pos = pos;
  a.Volume = volume;
  LogDebug("Sound ID: " + rtl::IntToStr(a.ID) + " ARRAY: " + rtl::IntToStr(index) + " " + name +
           " = " + fileName);
  return a.ID;
}

// Goes through the text twice: the first pass creates the actors, the second only works out the
// result. Actors already added stay even when this returns false, as it does for a section that
// never reaches "END}".
bool TVessa3D_Sound::ReadSoundSection(const std::string& text) {
  ReadActorLines(text, "{?SOUNDS", [&](const std::string& line) {
    int32_t index = AddActor(TemporaryActorName("$SoundCreateFromFile"));
    SoundInfos[size_t(index)]->LoadFromString(line);
  });
  // True when "END}" ended the actor lines, False when another line without "=" did.
  bool reading = false, ended = false, result = false;
  ForEachLine(text, [&](std::string_view line) {
    if (ended) return;
    if (!reading) {
      reading = line == "{?SOUNDS";
      return;
    }
    if (line.empty() || line.find('=') != std::string_view::npos) return;
    ended = true;
    result = line == "END}";
  });
  return result;
}

// An actor whose load failed keeps -1 and is tried again at the next call; loaded ones are
// skipped.
void TVessa3D_Sound::LoadPending() {
  for (auto& a : SoundInfos)
    if (a->SoundIndex == -1) a->SoundIndex = LoadSound(*a);
}

int32_t TVessa3D_Sound::LoadSound(TVessa3D_SoundInfo& actor) {
  // Sounds are named relative to the current folder and stay under it.
  std::string file = rtl::DataFile("", actor.FileName);
  if (!rtl::FileExists(file)) return -1;
  // Refused by its header before it is decoded: too big on its own, or beyond what is left of
  // the map's memory budget. A file that cannot be measured is the kit's to report.
  uint64_t decoded = 0, kept = 0;
  std::string error;
  if (audio::Buffer::Measure(rtl::ResolvePath(file), decoded, kept, error)) {
    // The size test comes before TakeLoadBudget, so a sound refused as too big takes nothing from
    // the map's budget.
    if (decoded > audio::kMaxSoundBytes) {
      LogError("Sound " + actor.FileName + " refused: " + std::to_string(decoded) +
               " bytes decoded, more than " + std::to_string(audio::kMaxSoundBytes));
      return -1;
    }
    if (!gfx::TakeLoadBudget(kept)) {
      LogError("Sound " + actor.FileName + " refused: its " + std::to_string(kept) +
               " bytes pass the map's memory budget");
      return -1;
    }
  }
  TSoundListItem* item = Sound3D->SoundList->Add();
  int32_t index = Sound3D->SoundList->Count() - 1;
  item->SetFileName(file);
  try {
    item->Load();
  } catch (const std::exception& e) {
    // One sound that cannot be decoded costs only itself; the item stays unloaded and unused.
    LogError(e.what());
    return -1;
  }
  // Position and volume are copied once, here; a later change to the actor's fields does not reach
  // the player sound by itself.
  item->SetSoundPosition(actor.Pos.x, actor.Pos.y, actor.Pos.z);
  item->Volume = actor.Volume;
  return index;
}

void TVessa3D_Sound::Play(int32_t index) {
  TVessa3D_SoundInfo* a = Actor(index);
  if (!a || a->SoundIndex == -1 || a->SoundIndex >= Sound3D->SoundList->Count()) return;
  // The file is looked for at every play.
  if (!a->FileThere()) return;
  // The actor is still used after this call, so a listener must not clear the list.
  if (OnPlay) OnPlay(a->Name);
  Sound3D->SoundList->GetItem(a->SoundIndex)->Play();
}

void TVessa3D_Sound::PlayByName(const std::string& name) {
  int32_t index = IndexOfName(name);
  if (index != -1) Play(index);
}

void TVessa3D_Sound::SetSoundPosition(int32_t index, const TVec3& pos) {
  TVessa3D_SoundInfo* a = Actor(index);
  if (!a || a->SoundIndex == -1 || a->SoundIndex >= Sound3D->SoundList->Count()) return;
  Sound3D->SoundList->GetItem(a->SoundIndex)->SetSoundPosition(pos.x, pos.y, pos.z);
}

int32_t TVessa3D_Sound::IndexOfName(const std::string& name) const {
  // Searched from the end, so of several actors with one name the latest wins: "door" at 0 and 4
  // gives 4.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (SoundInfos[size_t(i)]->Name == name) return i;
  return -1;
}

int32_t TVessa3D_Sound::IndexOfID(int32_t id) const {
  return byID_.Find(SoundInfos, id);
}

int32_t TVessa3D_Sound::NewID() const {
  return NewRandomID(999999, [&](int32_t id) { return IndexOfID(id) != -1; });
}

int32_t TVessa3D_Sound::AddActor(const std::string& name) {
  SoundInfos.push_back(std::make_unique<TVessa3D_SoundInfo>(NewID(), name));
  // The ID index has to hear of each append, and of the clearing in Clear, to stay in step with
  // SoundInfos.
  byID_.Appended(SoundInfos);
  return Count() - 1;
}

void TVessa3D_Sound::Clear() {
  // Playback stops before the items it plays from are removed.
  if (Sound3D->IsPlaying()) Sound3D->StopAll();
  Sound3D->SoundList->Clear();
  SoundInfos.clear();
  byID_.Cleared();
}

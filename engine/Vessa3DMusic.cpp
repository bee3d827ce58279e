/*
 * Plays song files from the data folder through a TDravoMusic and addresses them by their position
 * in its song list. Play adds a new item on each successful call, and StopAll keeps the items, so
 * earlier indices stay valid.
 */
#include "engine/Vessa3DMusic.h"

#include "kit/DravoMusic.h"
#include "platform/rtl/paths.h"

TVessa3D_Music::TVessa3D_Music(std::string dataPath, app::Component* owner)
    : DataPath(std::move(dataPath)) {
  Music = new TDravoMusic(owner);
  // Without an owner nothing else would delete the player, so this object takes it over.
  if (!owner) ownMusic_.reset(Music);
}

// Defined here, where TDravoMusic is a complete type, as the unique_ptr needs for deleting it.
TVessa3D_Music::~TVessa3D_Music() = default;

void TVessa3D_Music::Init() {
  Music->OpenAll();
}

int32_t TVessa3D_Music::Play(const std::string& fileName) {
  std::string path = rtl::DataFile(DataPath, fileName);
  if (!rtl::FileExists(path)) return -1;
  TSongListItem* song = Music->Songs->Add();
  int32_t index = Music->Songs->Count() - 1;
  song->LoadFromFile(path);
  song->Open();
  song->Loop = true;
  song->Play();
  return index;
}

void TVessa3D_Music::Stop(int32_t index) {
  if (index < 0 || index >= Music->Songs->Count()) return;
  Music->Songs->GetItem(index)->Stop();
}

void TVessa3D_Music::StopAll() {
  for (int32_t i = 0; i < Music->Songs->Count(); ++i)
    if (Music->Songs->GetItem(i)->IsPlaying()) Stop(i);
  // Songs of earlier maps keep their items but not their decoders and files.
  for (int32_t i = 0; i < Music->Songs->Count(); ++i) Music->Songs->GetItem(i)->Release();
}

#pragma once
// The map's song: a song file from the data folder handed to the kit's song player.
#include <cstdint>
#include <memory>
#include <string>

namespace app {
class Component;
}
class TDravoMusic;

class TVessa3D_Music {
public:
  TVessa3D_Music(std::string dataPath, app::Component* owner);
  ~TVessa3D_Music();

  TDravoMusic* Music = nullptr; // owned by the owner given to the constructor
  std::string DataPath;         // the engine's base path, with its trailing delimiter

  void Init();
  // The song's index, or -1 when no file exists at DataPath + fileName.
  int32_t Play(const std::string& fileName);
  void Stop(int32_t index);
  void StopAll();

private:
  std::unique_ptr<TDravoMusic> ownMusic_; // only when there is no owner
};

/*
 * Owns the level's objects and finds them by random ID through an index that must be told of each
 * change to the list. LoadObject parses one section and builds its buffers; LoadObjectTextures
 * then resolves texture names for all objects.
 */
#include "engine/Vessa3DGeometry.h"

#include "engine/Vessa3DTextures.h"
#include "platform/rtl/random.h"

// MeshList is declared before BasePath and so initialised first; swapping the members would hand
// it a moved-from string.
TVessa3D_Geometry::TVessa3D_Geometry(std::string basePath)
    : MeshList(std::make_unique<TVessa3D_MeshList>(basePath)), BasePath(std::move(basePath)) {}

void TVessa3D_Geometry::Init(TDravoScreen* screen, TVessa3D_Textures* textures,
                             physics::World* physicsWorld) {
  Screen = screen;
  Textures = textures;
  MeshList->Init(screen, textures, physicsWorld);
}

int32_t TVessa3D_Geometry::AddObject(const std::string& name) {
  // The callback reports IDs already in use.
  int32_t id = NewRandomID(999999, [&](int32_t v) { return IndexOfObjectID(v) != -1; });
  auto object = std::make_unique<TVessa3D_Object>(id, true);
  object->Name = name;
  Objects.push_back(std::move(object));
  objectByID_.Appended(Objects);
  return id;
}

int32_t TVessa3D_Geometry::IndexOfObjectID(int32_t id) const {
  return objectByID_.Find(Objects, id);
}

void TVessa3D_Geometry::LoadObject(const std::string& text) {
  int32_t index = IndexOfObjectID(AddObject(""));
  TVessa3D_Object& object = *Objects[index];
  object.LoadFromText(text, "{?OBJECT");
  object.BuildBuffers(Screen);
}

void TVessa3D_Geometry::LoadObjectTextures() {
  for (auto& object : Objects) {
    object->TextureIndex = Textures ? Textures->Load(object->TextureName) : -1;
    object->LightmapIndex = Textures ? Textures->Load(object->LightmapName) : -1;
  }
}

// Objects go from last to first, then the index is reset so no stale ID is found.
void TVessa3D_Geometry::Clear() {
  while (!Objects.empty()) {
    Objects.back()->Clear();
    Objects.pop_back();
  }
  objectByID_.Cleared();
  MeshList->Clear();
}

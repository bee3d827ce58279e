#pragma once
// The game's handles on engine scene objects: it keeps IDs, never pointers, because a map load
// or a level script's clear frees the objects at any time. A missing ID reads as "gone".
#include <cstdint>
#include <string>

class TVessa3D_MeshInfo;
class TVessa3D_ParticleEmitter;
class TVessa3D_Light;

// A placed mesh with its texture loaded; returns its ID.
int32_t AddGameMesh(const std::string& name, const std::string& texture,
                    const std::string& meshFile);
TVessa3D_MeshInfo* FindMesh(int32_t id);
// The game's own handles: the look-up that finds the object gone forgets the ID (sets it to -1),
// since the engine may give that ID to a new object later, which must not be taken for the old.
TVessa3D_MeshInfo* LiveMesh(int32_t& id);
// The same for a holder that also keeps where the mesh was found last (at; -1 at first), so a
// mesh looked up every frame is found there again without a search while it still holds the ID.
TVessa3D_MeshInfo* LiveMesh(int32_t& id, int32_t& at);
// Starts fetching into the cache the mesh last found at `at`, for a loop that looks it up soon:
// a hint to the processor only, whatever the list holds there now.
void PrefetchMesh(int32_t at);
TVessa3D_ParticleEmitter* LiveEmitter(int32_t& id);
TVessa3D_ParticleEmitter* LiveEmitter(int32_t& id, int32_t& at);
TVessa3D_Light* LiveLight(int32_t& id);
void DeleteMesh(int32_t id); // nothing when it is gone

// A new emitter of that name; -1 when the name is taken.
int32_t AddGameEmitter(const std::string& name);
TVessa3D_ParticleEmitter* FindEmitter(int32_t id);
void DeleteEmitter(int32_t id);

// A named emitter whose name is a prefix and a fresh Random(range), drawn again a few times when
// the name is taken; -1 when every draw was taken.
int32_t AddNumberedEmitter(const std::string& prefix, int32_t range);

TVessa3D_Light* FindLight(int32_t id);

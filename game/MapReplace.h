#pragma once
// Turns a level's marker dummies into enemies, view switch points, the exit and the ambient
// colour, once per level right after its map is loaded.
#include <string>

#include "engine/Vessa3DUtils.h"

class TVessa3D_DummyActor;

struct TGameExit {
  bool Found = false;
  std::string NextMap; // "success" in any case ends the game
  TVec3 Position;
};

void ReplaceMapDummies();
void SpawnEnemyFromDummy(TVessa3D_DummyActor& dummy);
void AddCameraSwitchFromDummy(TVessa3D_DummyActor& dummy);
void SetExitFromDummy(TVessa3D_DummyActor& dummy);
void SetAmbientFromDummy(TVessa3D_DummyActor& dummy);

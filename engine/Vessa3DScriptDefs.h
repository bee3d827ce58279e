#pragma once
// The script API: the host routines every script gets, declared by fixed texts and bound to
// the engine through the global Engine.
#include <string>

namespace script {
class Script;
class HostCall;
} // namespace script

class TVessa3D_ScriptDefs {
public:
  std::string ScriptName; // used by Log

  // Declares the routines into a compiling script, in their fixed order.
  void Register(script::Script& s, const std::string& scriptName);

  void Log(script::HostCall& c);
  void EngineLoadMap(script::HostCall& c);
  void EngineClear(script::HostCall& c);
  void EngineLoadScript(script::HostCall& c);
  void EngineLoadMainScript(script::HostCall& c);
  void CameraGetPosition(script::HostCall& c);
  void CameraSetPosition(script::HostCall& c);
  void CameraGetRotation(script::HostCall& c);
  void CameraSetRotation(script::HostCall& c);
  void CameraGetFOV(script::HostCall& c);
  void CameraSetFOV(script::HostCall& c);
  void InputBind(script::HostCall& c);
  void InputGetAction(script::HostCall& c);
  void InputMakeKey(script::HostCall& c);
  void InputToLog(script::HostCall& c);
  void InputToDelete(script::HostCall& c);
  void InputClear(script::HostCall& c);
  void MeshInfoGetIndex(script::HostCall& c);
  void MeshInfoGetPos(script::HostCall& c);
  void MeshInfoSetPos(script::HostCall& c);
  void MeshInfoGetRot(script::HostCall& c);
  void MeshInfoSetRot(script::HostCall& c);
  void EmitterGetIndex(script::HostCall& c);
  void EmitterGetPos(script::HostCall& c);
  void EmitterSetPos(script::HostCall& c);
  void DummyGetIndex(script::HostCall& c);
  void DummyGetPos(script::HostCall& c);
  void DummySetPos(script::HostCall& c);
  void GUIAddWindow(script::HostCall& c);
  void GUIAddButton(script::HostCall& c);
  void GUIGetStatus(script::HostCall& c);
  void GUIDeleteWindow(script::HostCall& c);
  void GUISetText(script::HostCall& c);
  void GUIGetText(script::HostCall& c);
  void GUISetVisible(script::HostCall& c);
  void GUIGetVisible(script::HostCall& c);
  void SoundGetIndex(script::HostCall& c);
  void SoundPlayIndex(script::HostCall& c);
  void SystemTerminate(script::HostCall& c);
};

// The declaration texts in registration order.
extern const char* const ScriptDeclarations[39];

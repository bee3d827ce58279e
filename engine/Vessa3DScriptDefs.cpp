/*
 * Binds the routines a script can call to the engine. Two tables run in parallel: the texts that
 * declare the routines to the script compiler and the handlers that carry them out. Register joins
 * them entry by entry each time a script compiles. From then on a call in the script arrives at a
 * handler as a HostCall, which supplies the arguments by position, starting at 0, and takes back
 * var parameters and the result. Handlers that work on the engine reach it through the global
 * Engine and test the pointers on the way, so a part that isn't there gives a neutral result or a
 * script error.
 */
#include "engine/Vessa3DScriptDefs.h"

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "platform/app/app.h"
#include "platform/script/script.h"

using script::HostCall;

// The position in this table is what ties a text to its handler, and the parameter order in a text
// fixes the numbers the handler passes to Str, Int, Real and Bool. Changing a parameter list here
// means renumbering them there. The GUIAddWindow text spans two literals that the compiler joins,
// so it is still one entry.
const char* const ScriptDeclarations[39] = {
    "procedure Log(s : string);",
    "function EngineLoadMap(FileName: string): boolean;",
    "procedure EngineClear",
    "function EngineLoadScript(FileName: string): boolean;",
    "function EngineLoadMainScript(FileName: string): boolean;",
    "procedure CameraGetPosition(var x, y, z : single);",
    "procedure CameraSetPosition(x, y, z : single);",
    "procedure CameraGetRotation(var x, y, z : single);",
    "procedure CameraSetRotation(x, y, z : single);",
    "procedure CameraGetFOV(var FOV : single);",
    "procedure CameraSetFOV(FOV : single);",
    "procedure InputBind(Action: string; Key: integer);",
    "function InputGetAction(Action : string; var Axis: integer): boolean;",
    "function InputMakeKey(AsciiCode: integer): integer;",
    "procedure InputToLog;",
    "procedure InputToDelete(Binding : string);;",
    "procedure InputClear;",
    "function MeshInfoGetIndex(Name : string): integer;",
    "procedure MeshInfoGetPos(Index : integer; var x, y, z : single);",
    "procedure MeshInfoSetPos(Index : integer; x, y, z : single);",
    "procedure MeshInfoGetRot(Index : integer; var x, y, z : single);",
    "procedure MeshInfoSetRot(Index : integer; x, y, z : single);",
    "function EmitterGetIndex(Name : string): integer;",
    "procedure EmitterGetPos(Index : integer; var x, y, z : single);",
    "procedure EmitterSetPos(Index : integer; x, y, z : single);",
    "function DummyGetIndex(Name : string): integer;",
    "procedure DummyGetPos(Index : integer; var x, y, z : single);",
    "procedure DummySetPos(Index : integer; x, y, z : single);",
    "procedure GUIAddWindow(Name, Texture: string; x, y, Width, Height: single; Dragable: "
    "boolean);",
    "procedure GUIAddButton(Window, Name, Texture: string; x, y, Width, Height: single);",
    "function GUIGetStatus(Window, Component: string): integer;",
    "procedure GUIDeleteWindow(Window: string);",
    "procedure GUISetText(Window, Component, Text: string);",
    "function  GUIGetText(Window, Component: string): String;",
    "procedure GUISetVisible(Window, Component: string; Visible: boolean);",
    "function  GUIGetVisible(Window, Component: string): boolean;",
    "function SoundGetIndex(Name : string): integer;",
    "procedure SoundPlayIndex(Index : integer);",
    "procedure SystemTerminate;",
};

namespace {

using Method = void (TVessa3D_ScriptDefs::*)(HostCall&);

// Entry k carries out ScriptDeclarations[k]. All handlers share one signature, so two swapped
// lines still compile and a script would simply reach the wrong routine. An entry left out at the
// end would become a null member pointer. Add, move or remove in both tables together.
const Method kMethods[39] = {
    &TVessa3D_ScriptDefs::Log,
    &TVessa3D_ScriptDefs::EngineLoadMap,
    &TVessa3D_ScriptDefs::EngineClear,
    &TVessa3D_ScriptDefs::EngineLoadScript,
    &TVessa3D_ScriptDefs::EngineLoadMainScript,
    &TVessa3D_ScriptDefs::CameraGetPosition,
    &TVessa3D_ScriptDefs::CameraSetPosition,
    &TVessa3D_ScriptDefs::CameraGetRotation,
    &TVessa3D_ScriptDefs::CameraSetRotation,
    &TVessa3D_ScriptDefs::CameraGetFOV,
    &TVessa3D_ScriptDefs::CameraSetFOV,
    &TVessa3D_ScriptDefs::InputBind,
    &TVessa3D_ScriptDefs::InputGetAction,
    &TVessa3D_ScriptDefs::InputMakeKey,
    &TVessa3D_ScriptDefs::InputToLog,
    &TVessa3D_ScriptDefs::InputToDelete,
    &TVessa3D_ScriptDefs::InputClear,
    &TVessa3D_ScriptDefs::MeshInfoGetIndex,
    &TVessa3D_ScriptDefs::MeshInfoGetPos,
    &TVessa3D_ScriptDefs::MeshInfoSetPos,
    &TVessa3D_ScriptDefs::MeshInfoGetRot,
    &TVessa3D_ScriptDefs::MeshInfoSetRot,
    &TVessa3D_ScriptDefs::EmitterGetIndex,
    &TVessa3D_ScriptDefs::EmitterGetPos,
    &TVessa3D_ScriptDefs::EmitterSetPos,
    &TVessa3D_ScriptDefs::DummyGetIndex,
    &TVessa3D_ScriptDefs::DummyGetPos,
    &TVessa3D_ScriptDefs::DummySetPos,
    &TVessa3D_ScriptDefs::GUIAddWindow,
    &TVessa3D_ScriptDefs::GUIAddButton,
    &TVessa3D_ScriptDefs::GUIGetStatus,
    &TVessa3D_ScriptDefs::GUIDeleteWindow,
    &TVessa3D_ScriptDefs::GUISetText,
    &TVessa3D_ScriptDefs::GUIGetText,
    &TVessa3D_ScriptDefs::GUISetVisible,
    &TVessa3D_ScriptDefs::GUIGetVisible,
    &TVessa3D_ScriptDefs::SoundGetIndex,
    &TVessa3D_ScriptDefs::SoundPlayIndex,
    &TVessa3D_ScriptDefs::SystemTerminate,
};

// Index arguments come from scripts: one outside the list is the script's run-time error.
bool CheckIndex(HostCall& c, int32_t count) {
  // The index is argument 0 in every routine that uses this check. With a count of 3, the values 0
  // to 2 pass while 3 and -1 fail. Callers pass a count of 0 when the list itself is missing, so
  // every index fails then, and they may use the list pointer once this returns true.
  int32_t i = c.Int(0);
  if (i >= 0 && i < count) return true;
  // Fail records the error on the call; the handler still has to leave without touching the list,
  // which is what the false is for.
  c.Fail("List index out of bounds (" + std::to_string(i) + ")");
  return false;
}

// Get and Set are named from the script's side: this one writes the engine's vector out to three
// consecutive var parameters. The camera routines start at 0; those that take an index start at 1,
// so x, y and z land in 1, 2 and 3.
void GetVec(HostCall& c, int first, const TVec3& v) {
  c.SetReal(first, v.x);
  c.SetReal(first + 1, v.y);
  c.SetReal(first + 2, v.z);
}

// Script reals are narrowed to float here, and v is the engine's own vector, changed in place.
void SetVec(HostCall& c, int first, TVec3& v) {
  v.x = float(c.Real(first));
  v.y = float(c.Real(first + 1));
  v.z = float(c.Real(first + 2));
}

// Looked up afresh on each call. The list belongs to Geometry, so the pointer is for use within
// the current handler, not for keeping.
TVessa3D_MeshList* Meshes() {
  return Engine && Engine->Geometry ? Engine->Geometry->MeshList.get() : nullptr;
}

// Null stands both for a missing GUI and for an unknown name; callers don't tell the two apart.
TVessa3D_GUIWindow* Window(const std::string& name) {
  if (!Engine || !Engine->GUI) return nullptr;
  int32_t i = Engine->GUI->IndexOfWindow(name);
  return i < 0 ? nullptr : Engine->GUI->Windows[i].get();
}

} // namespace

// Runs from the script's OnCompile hook, so again on every compile. The name is kept because Log
// puts it in front of each message.
void TVessa3D_ScriptDefs::Register(script::Script& s, const std::string& scriptName) {
  ScriptName = scriptName;
  for (int k = 0; k < 39; ++k) {
    Method m = kMethods[k];
    // The lambda copies m but holds this as a bare pointer, so this object must live as long as
    // the script can call its routines.
    s.AddFunction(ScriptDeclarations[k], [this, m](HostCall& c) { (this->*m)(c); });
  }
}

void TVessa3D_ScriptDefs::Log(HostCall& c) {
  ::Log("(Script " + ScriptName + "): " + c.Str(0));
}

// A map load that starts while another runs would nest without end when the map loads itself.
void TVessa3D_ScriptDefs::EngineLoadMap(HostCall& c) {
  // While a load is running the request is only queued, with true marking it as a map. The script
  // gets false, which here means not loaded yet rather than failed.
  if (Engine && Engine->Loading) {
    Engine->DeferLoad(c.Str(0), true);
    return c.ReturnBool(false);
  }
  c.ReturnBool(Engine && Engine->LoadMap(c.Str(0)));
}

void TVessa3D_ScriptDefs::EngineClear(HostCall&) {
  if (Engine) Engine->Clear();
}

namespace {
// Shared by both script loading routines; isMain decides whether the script becomes skMain, which
// RemoveScripts can spare, or skLevel.
void LoadScript(HostCall& c, bool isMain) {
  if (!Engine || !Engine->ScriptList) return c.ReturnBool(false);
  std::string fileName = c.Str(0);
  // A main script outlives the scene: one loaded by every load of a map would pile up.
  if (isMain && Engine->Loading) {
    // Only main scripts are put off, with false marking the request as not a map. A level script
    // asked for during a load goes straight on below.
    Engine->DeferLoad(fileName, false);
    return c.ReturnBool(false);
  }
  TVessa3D_ScriptList& list = *Engine->ScriptList;
  // The new script is appended and its index returned, or -1 when the list is full.
  int32_t i = list.AddScript(fileName);
  if (i < 0) return c.ReturnBool(false);
  // LoadFromFile also compiles the script and runs its main block, so that code executes inside
  // the calling script's own call. True means that all of it succeeded.
  c.ReturnBool(list.Scripts[size_t(i)]->LoadFromFile(fileName, isMain));
}
} // namespace

void TVessa3D_ScriptDefs::EngineLoadScript(HostCall& c) {
  LoadScript(c, false);
}
void TVessa3D_ScriptDefs::EngineLoadMainScript(HostCall& c) {
  LoadScript(c, true);
}

// Without a camera the script's variables keep the values they had.
void TVessa3D_ScriptDefs::CameraGetPosition(HostCall& c) {
  if (Engine && Engine->Camera) GetVec(c, 0, Engine->Camera->Position);
}
void TVessa3D_ScriptDefs::CameraSetPosition(HostCall& c) {
  if (Engine && Engine->Camera) SetVec(c, 0, Engine->Camera->Position);
}
void TVessa3D_ScriptDefs::CameraGetRotation(HostCall& c) {
  if (Engine && Engine->Camera) GetVec(c, 0, Engine->Camera->Rotation);
}
void TVessa3D_ScriptDefs::CameraSetRotation(HostCall& c) {
  if (Engine && Engine->Camera) SetVec(c, 0, Engine->Camera->Rotation);
}
void TVessa3D_ScriptDefs::CameraGetFOV(HostCall& c) {
  if (Engine && Engine->Camera) c.SetReal(0, Engine->Camera->FOV);
}
void TVessa3D_ScriptDefs::CameraSetFOV(HostCall& c) {
  if (Engine && Engine->Camera) Engine->Camera->FOV = float(c.Real(0));
}

void TVessa3D_ScriptDefs::InputBind(HostCall& c) {
  if (Engine && Engine->Input) Engine->Input->Bind(c.Str(0), c.Int(1));
}
void TVessa3D_ScriptDefs::InputGetAction(HostCall& c) {
  // Axis goes both in and out: it starts from the script's value, so writing it back is harmless
  // when there is no Input to set it.
  int32_t axis = c.Int(1);
  bool active = Engine && Engine->Input && Engine->Input->GetAction(c.Str(0), axis);
  c.SetInt(1, axis);
  c.ReturnBool(active);
}
void TVessa3D_ScriptDefs::InputMakeKey(HostCall& c) {
  c.ReturnInt(Engine && Engine->Input ? Engine->Input->MakeKey(c.Int(0)) : 0);
}
void TVessa3D_ScriptDefs::InputToLog(HostCall&) {
  if (Engine && Engine->Input) Engine->Input->ToLog();
}
void TVessa3D_ScriptDefs::InputToDelete(HostCall& c) {
  if (Engine && Engine->Input) Engine->Input->DeleteByName(c.Str(0));
}
void TVessa3D_ScriptDefs::InputClear(HostCall&) {
  if (Engine && Engine->Input) Engine->Input->Clear();
}

void TVessa3D_ScriptDefs::MeshInfoGetIndex(HostCall& c) {
  // The -1 for an unknown name is a value the script can test; passed on unchecked as an index, it
  // ends in CheckIndex's error.
  c.ReturnInt(Meshes() ? Meshes()->IndexOfInfoName(c.Str(0)) : -1);
}
void TVessa3D_ScriptDefs::MeshInfoGetPos(HostCall& c) {
  // The null test and the index test work as one: a null m gives count 0, CheckIndex fails, and m
  // is not dereferenced.
  if (TVessa3D_MeshList* m = Meshes(); CheckIndex(c, m ? m->InfoCount() : 0))
    GetVec(c, 1, m->Infos[c.Int(0)]->Pos);
}
void TVessa3D_ScriptDefs::MeshInfoSetPos(HostCall& c) {
  if (TVessa3D_MeshList* m = Meshes(); CheckIndex(c, m ? m->InfoCount() : 0))
    SetVec(c, 1, m->Infos[c.Int(0)]->Pos);
}
void TVessa3D_ScriptDefs::MeshInfoGetRot(HostCall& c) {
  if (TVessa3D_MeshList* m = Meshes(); CheckIndex(c, m ? m->InfoCount() : 0))
    GetVec(c, 1, m->Infos[c.Int(0)]->Rot);
}
void TVessa3D_ScriptDefs::MeshInfoSetRot(HostCall& c) {
  if (TVessa3D_MeshList* m = Meshes(); CheckIndex(c, m ? m->InfoCount() : 0))
    SetVec(c, 1, m->Infos[c.Int(0)]->Rot);
}

void TVessa3D_ScriptDefs::EmitterGetIndex(HostCall& c) {
  c.ReturnInt(Engine && Engine->ParticleEngine ? Engine->ParticleEngine->IndexOfName(c.Str(0))
                                               : -1);
}
void TVessa3D_ScriptDefs::EmitterGetPos(HostCall& c) {
  TVessa3D_ParticleEngine* p = Engine ? Engine->ParticleEngine : nullptr;
  if (CheckIndex(c, p ? p->Count() : 0)) GetVec(c, 1, p->Emitters[c.Int(0)]->Pos);
}
void TVessa3D_ScriptDefs::EmitterSetPos(HostCall& c) {
  TVessa3D_ParticleEngine* p = Engine ? Engine->ParticleEngine : nullptr;
  if (CheckIndex(c, p ? p->Count() : 0)) SetVec(c, 1, p->Emitters[c.Int(0)]->Pos);
}

void TVessa3D_ScriptDefs::DummyGetIndex(HostCall& c) {
  c.ReturnInt(Engine && Engine->DummyActorList ? Engine->DummyActorList->IndexOfName(c.Str(0))
                                               : -1);
}
void TVessa3D_ScriptDefs::DummyGetPos(HostCall& c) {
  TVessa3D_DummyActorList* d = Engine ? Engine->DummyActorList : nullptr;
  if (CheckIndex(c, d ? d->Count() : 0)) GetVec(c, 1, d->Dummies[c.Int(0)]->Pos);
}
void TVessa3D_ScriptDefs::DummySetPos(HostCall& c) {
  TVessa3D_DummyActorList* d = Engine ? Engine->DummyActorList : nullptr;
  if (CheckIndex(c, d ? d->Count() : 0)) SetVec(c, 1, d->Dummies[c.Int(0)]->Pos);
}

void TVessa3D_ScriptDefs::GUIAddWindow(HostCall& c) {
  if (Engine && Engine->GUI)
    Engine->GUI->AddWindow(c.Str(0), c.Str(1), float(c.Real(2)), float(c.Real(3)), float(c.Real(4)),
                           float(c.Real(5)), c.Bool(6));
}
void TVessa3D_ScriptDefs::GUIAddButton(HostCall& c) {
  TVessa3D_GUIWindow* w = Window(c.Str(0));
  // An unknown window is logged and the script carries on, unlike a bad index, which is a run-time
  // error.
  if (!w) {
    ::Log("Unable to find window " + c.Str(0) + ". Could not add button!");
    return;
  }
  // The script names one texture, and it fills both of the last two parameters.
  w->AddComponent(ckButton, c.Str(1), float(c.Real(3)), float(c.Real(4)), float(c.Real(5)),
                  float(c.Real(6)), c.Str(2), c.Str(2));
}
void TVessa3D_ScriptDefs::GUIGetStatus(HostCall& c) {
  TVessa3D_GUIWindow* w = Window(c.Str(0));
  // -1 reports that the window wasn't found.
  c.ReturnInt(w ? w->GetStatus(c.Str(1)) : -1);
}
void TVessa3D_ScriptDefs::GUIDeleteWindow(HostCall& c) {
  if (Engine && Engine->GUI) Engine->GUI->DeleteWindow(c.Str(0));
}
void TVessa3D_ScriptDefs::GUISetText(HostCall& c) {
  if (TVessa3D_GUIWindow* w = Window(c.Str(0))) w->SetText(c.Str(1), c.Str(2));
}
void TVessa3D_ScriptDefs::GUIGetText(HostCall& c) {
  // Stays empty when the window is missing, so the function still returns a string.
  std::string text;
  if (TVessa3D_GUIWindow* w = Window(c.Str(0))) w->GetText(c.Str(1), text);
  c.ReturnStr(std::move(text));
}
void TVessa3D_ScriptDefs::GUISetVisible(HostCall& c) {
  if (TVessa3D_GUIWindow* w = Window(c.Str(0))) w->SetVisible(c.Str(1), c.Bool(2));
}
void TVessa3D_ScriptDefs::GUIGetVisible(HostCall& c) {
  TVessa3D_GUIWindow* w = Window(c.Str(0));
  c.ReturnBool(w && w->GetVisible(c.Str(1)));
}

void TVessa3D_ScriptDefs::SoundGetIndex(HostCall& c) {
  c.ReturnInt(Engine && Engine->Sound ? Engine->Sound->IndexOfName(c.Str(0)) : -1);
}
void TVessa3D_ScriptDefs::SoundPlayIndex(HostCall& c) {
  TVessa3D_Sound* s = Engine ? Engine->Sound : nullptr;
  // The error is already set on the call, and s may be null here.
  if (!CheckIndex(c, s ? s->Count() : 0)) return;
  // The script gives no position, so the sound is placed at the origin before it starts.
  s->SetSoundPosition(c.Int(0), MakeVec3(0, 0, 0));
  s->Play(c.Int(0));
}

void TVessa3D_ScriptDefs::SystemTerminate(HostCall&) {
  // Goes to the application object, so it works without an Engine too.
  app::App().Terminate();
}

/*
 * Keeps a map's dummies and turns them to and from actor lines. ReadDummySection adds a blank
 * dummy for each line and lets LoadFromString fill it, with the vars text split by SetVarsText;
 * SaveToString writes a line back. byID_ has to be told of every change to Dummies, so add and
 * remove through the list's methods.
 */
#include "engine/Vessa3DDummyActor.h"

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DMapFile.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

TVessa3D_DummyActor::TVessa3D_DummyActor(const std::string& name, uint8_t dummyType)
    : DummyType(dummyType) {
  Name = name;
  Scale = MakeVec3(25, 25, 25);
  // These defaults last until a vars pair is read, because SetVarsText empties the list first.
  if (dummyType == 1 || dummyType == 2)
    AddVar("PlayerStart", "0");
  else if (dummyType == 4)
    AddVar("Time", "10");
}

int32_t TVessa3D_DummyActor::AddVar(const std::string& name, const std::string& value) {
  Vars.push_back(TVessa3D_DummyVars{name, value});
  return int32_t(Vars.size()) - 1;
}

bool TVessa3D_DummyActor::GetVar(const std::string& name, std::string& value) const {
  const std::string wanted = rtl::LowerCase(name);
  for (const TVessa3D_DummyVars& v : Vars)
    if (rtl::LowerCase(v.Name) == wanted) {
      value = v.Value;
      return true;
    }
  return false;
}

void TVessa3D_DummyActor::SetVarsText(const std::string& s) {
  Vars.clear();
  size_t from = 0;
  for (;;) {
    // Only items closed by a double bar count: "a=1||b=2||" gives two variables, "a=1||b=2" only
    // the first.
    size_t bar = s.find("||", from);
    if (bar == std::string::npos) break;
    std::string name, value;
    SplitKeyValue(s.substr(from, bar - from), name, value);
    AddVar(name, value);
    from = bar + 2;
  }
}

void TVessa3D_DummyActor::GetVarsText(std::string& s) const {
  s.clear();
  for (const TVessa3D_DummyVars& v : Vars) s += v.Name + "=" + v.Value + "||";
}

bool TVessa3D_DummyActor::LoadFromString(const std::string& s) {
  ForEachActorPair(s, [&](const std::string& key, const std::string& value) {
    if (ReadCommonPair("dummy", key, value)) return;
    if (key == "type")
      DummyType = uint8_t(rtl::StrToInt(value));
    else if (key == "r")
      Color.r = float(rtl::StrToInt(value));
    else if (key == "g")
      Color.g = float(rtl::StrToInt(value));
    else if (key == "b")
      Color.b = float(rtl::StrToInt(value));
    else if (key == "texture")
      TextureName = value;
    else if (key == "vars")
      SetVarsText(value);
  });
  // Done after all pairs because the texture pair may stand anywhere in the line.
  TextureIndex = (Engine && Engine->Textures) ? Engine->Textures->Load(TextureName) : -1;
  return true;
}

void TVessa3D_DummyActor::SaveToString(std::string& s) {
  std::string pos, rot, scale, vars;
  Vec3ToText(pos, Pos.x, Pos.y, Pos.z);
  Vec3ToText(rot, Rot.x, Rot.y, Rot.z);
  Vec3ToText(scale, Scale.x, Scale.y, Scale.z);
  GetVarsText(vars);
  const std::string type = rtl::IntToStr(DummyType);
  // Colours are rounded because LoadFromString reads them back with StrToInt. Alpha is not
  // written.
  s = "Dummy=" + Name + ";Pos=" + pos + ";Rot=" + rot + ";Scale=" + scale + ";Type=" + type +
      ";r=" + rtl::IntToStr(rtl::Round(Color.r)) + ";g=" + rtl::IntToStr(rtl::Round(Color.g)) +
      ";b=" + rtl::IntToStr(rtl::Round(Color.b)) + ";type=" + type + ";Texture=" + TextureName +
      ";Vars=" + vars + ";";
}

int32_t TVessa3D_DummyActorList::Add(const std::string& name, uint8_t dummyType) {
  // The new dummy takes part in the check with ID 0, so no dummy gets the ID 0.
  int32_t id = NewRandomID(999999, [&](int32_t v) { return v == 0 || IndexOfID(v) != -1; });
  Dummies.push_back(std::make_unique<TVessa3D_DummyActor>(name, dummyType));
  Dummies.back()->ID = id;
  byID_.Appended(Dummies);
  // The result is the index in Dummies, not the ID.
  return Count() - 1;
}

int32_t TVessa3D_DummyActorList::IndexOfName(const std::string& name) const {
  // Searched from the end, so the newest of several equal names is found; case counts here, unlike
  // in GetVar.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (Dummies[i]->Name == name) return i;
  return -1;
}

int32_t TVessa3D_DummyActorList::IndexOfID(int32_t id) const {
  return byID_.Find(Dummies, id);
}

void TVessa3D_DummyActorList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  // Copied first, since erase destroys the actor.
  int32_t id = Dummies[index]->ID;
  Dummies.erase(Dummies.begin() + index);
  byID_.Erased(Dummies, size_t(index), id);
}

void TVessa3D_DummyActorList::Clear() {
  while (!Dummies.empty()) Dummies.pop_back();
  byID_.Cleared();
}

bool TVessa3D_DummyActorList::ReadDummySection(const std::string& text) {
  ReadActorLines(text, "{?DUMMYS", [&](const std::string& line) {
    // The type is 0 here, so the constructor adds no default variables, and a line without vars
    // leaves the dummy with none. SaveToString writes no ID, so each load draws a new one.
    int32_t index = Add(TemporaryActorName("$DummyCreateFromFile"), 0);
    Dummies[index]->LoadFromString(line);
  });
  return HasEndLine(text);
}

/*
 * Turns map text into triggers and back, and keeps them in a list that owns them.
 * ReadTriggerSection gives a new trigger to a section line and lets LoadFromString fill it from
 * the key=value pairs; SaveToString writes the same form. A trigger is addressed by its position
 * in the list.
 */
#include "engine/Vessa3DTrigger.h"

#include <unordered_set>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMapFile.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

TVessa3D_Trigger::TVessa3D_Trigger(const std::string& name) {
  Name = name;
  Scale = MakeVec3(1, 1, 1);
}

bool TVessa3D_Trigger::LoadFromString(const std::string& s) {
  ForEachActorPair(s, [&](const std::string& key, const std::string& value) {
    // Keys arrive in lower case, so the names compared below must be lower case too.
    if (ReadCommonPair("trigger", key, value)) return;
    if (key == "scriptenter")
      ScriptEnter = value;
    else if (key == "scriptleave")
      ScriptLeave = value;
    else if (key == "triggeronce")
      TriggerOnce = rtl::StrToBool(value);
    else if (key == "radius")
      Radius = TextToFixed(value);
  });
  return true;
}

void TVessa3D_Trigger::SaveToString(std::string& s) {
  std::string pos, rot, scale;
  Vec3ToText(pos, Pos.x, Pos.y, Pos.z);
  Vec3ToText(rot, Rot.x, Rot.y, Rot.z);
  Vec3ToText(scale, Scale.x, Scale.y, Scale.z);
  // The closing semicolon matters: ForEachActorPair hands over a pair only on reaching one, so
  // without it Radius would be lost on loading. A radius of 2.5 is written as 250000.
  s = "Trigger=" + Name + ";Pos=" + pos + ";Rot=" + rot + ";Scale=" + scale +
      ";ScriptEnter=" + ScriptEnter + ";ScriptLeave=" + ScriptLeave +
      ";TriggerOnce=" + rtl::BoolToStr(TriggerOnce) + ";Radius=" + FixedToText(Radius) + ";";
}

int32_t TVessa3D_TriggerList::Add(const std::string& name) {
  if (NameExists(name)) return -1;
  Triggers.push_back(std::make_unique<TVessa3D_Trigger>(name));
  return Count() - 1;
}

bool TVessa3D_TriggerList::NameExists(const std::string& name) const {
  for (const auto& t : Triggers)
    if (t->Name == name) return true;
  return false;
}

void TVessa3D_TriggerList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  // Later triggers move down one place, so indexes held for them go stale: after Delete(1), the
  // old index 2 is 1.
  Triggers.erase(Triggers.begin() + index);
}

bool TVessa3D_TriggerList::ReadTriggerSection(const std::string& text) {
  // The names in use, kept while the section is read so a long section is not scanned per line.
  std::unordered_set<std::string> names;
  for (const auto& t : Triggers) names.insert(t->Name);
  ReadActorLines(text, "{?TRIGGERS", [&](const std::string& line) {
    // A temporary name that is taken is drawn again; the line never goes to another trigger.
    std::string name;
    bool free = false;
    for (int attempt = 0; attempt < 100 && !free; ++attempt) {
      name = TemporaryActorName("$TriggerCreateFromFile");
      free = names.count(name) == 0;
    }
    if (!free) {
      LogError("No free name for a trigger; line skipped: " + line);
      return;
    }
    Triggers.push_back(std::make_unique<TVessa3D_Trigger>(name));
    Triggers.back()->LoadFromString(line);
    // Recorded after loading, so the set holds the name the trigger has once its line is read.
    names.insert(Triggers.back()->Name);
  });
  return HasEndLine(text);
}

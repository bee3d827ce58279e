/*
 * Copies the "key=value" lines of a map's information text into the fields, matching keys in lower
 * case. ReadMapInfo leaves a field as it was when its key is absent, so Clear has to run before
 * another map is read.
 */
#include "engine/Vessa3DMapProperties.h"

#include "platform/rtl/strings.h"

std::string MapDescriptionLines(const std::string& value) {
  // The added "%n" flushes the last line, and the two extra characters are never written out:
  // "a%nb" gives "a" and "b", both ended by CR LF, and an empty value gives a single CR LF.
  const std::string s = value + "%n__";
  std::string out, line;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '%' && s[i + 1] == 'n') {
      out += line + "\r\n";
      line.clear();
      ++i; // the "n" is not collected either
    } else {
      line += s[i];
    }
  }
  return out;
}

void TVessa3D_MapProperties::ReadMapInfo(const std::string& text) {
  for (const std::string& line : rtl::SplitLines(text)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = rtl::LowerCase(line.substr(0, eq));
    // Only the first "=" separates, so a value may contain more of them; a repeated key overwrites
    // the earlier value.
    const std::string value = line.substr(eq + 1);
    if (key == "mapname")
      MapName = value;
    else if (key == "mapmusic")
      MapMusic = value;
    else if (key == "mapauthor")
      MapAuthor = value;
    else if (key == "mapcopyrights")
      MapCopyrights = value;
    else if (key == "mapdescription")
      MapDescription = MapDescriptionLines(value);
    else if (key == "mapextrainfo")
      MapExtraInfo = value;
    else if (key == "mapscreenshot")
      MapScreenshot = value;
  }
}

void TVessa3D_MapProperties::Clear() {
  FileName.clear();
  MapAuthor.clear();
  MapCopyrights.clear();
  MapName.clear();
  MapDescription.clear();
  MapMusic.clear();
  MapExtraInfo.clear();
  MapScreenshot.clear();
}

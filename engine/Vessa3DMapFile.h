#pragma once
// The framing shared by the actor sections of a map ("{?TRIGGERS", "{?LIGHTS", "{?EMITTERS",
// "{?SOUNDS", "{?DUMMYS"): which lines of a section text are actor lines.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Section codes while a map section is collected (1: none).
enum : uint8_t {
  lsMapInfo = 0,
  lsNone = 1,
  lsObject = 2,
  lsScript = 3,
  lsMeshList = 4,
  lsTriggers = 5,
  lsLights = 6,
  lsEmitters = 7,
  lsSounds = 8,
  lsTexture = 9,
  lsDummys = 10,
  lsTerrain = 11,
};

extern const char* const Vessa3DVersion; // first line of every map: "Vessa3D v0.1 Alpha (DX9.2005)"

// Cuts a map file into sections, one line at a time. Lines compare exactly (case, blanks); a
// header inside a section switches its kind, and the text since the first header goes to the
// last kind seen.
struct TMapSectionReader {
  uint8_t Section = lsNone;
  std::string Buffer;
  // True when the line ends a section: code and text (header to "END}", each line + CR LF).
  bool Feed(const std::string& line, uint8_t& code, std::string& text);
};

// Calls add(line) for each actor line of a section text. Reading starts after the section's own
// header line; an empty line is skipped; a non-empty line without "=" ends the actor lines, and
// so does "END}".
void ReadActorLines(const std::string& text, const std::string& header,
                    const std::function<void(const std::string& line)>& add);

// Calls fn(line) for each line of text, cut as rtl::SplitLines cuts it (CR LF, CR or LF), without
// copying the lines: a section of a large map holds hundreds of thousands.
template <class Fn> void ForEachLine(std::string_view text, Fn&& fn) {
  size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      fn(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) fn(text.substr(start));
}

// True when a line of text is "END}".
bool HasEndLine(std::string_view text);

// The temporary name of a new actor: prefix + Random(99999).
std::string TemporaryActorName(const std::string& prefix);

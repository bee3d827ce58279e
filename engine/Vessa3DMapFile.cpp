/*
 * Splits map text into sections and sections into actor lines. TMapSectionReader takes the file
 * line by line and hands out a section at its "END}"; ReadActorLines then walks such a text and
 * passes on the lines holding "=".
 */
#include "engine/Vessa3DMapFile.h"

#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

void ReadActorLines(const std::string& text, const std::string& header,
                    const std::function<void(const std::string& line)>& add) {
  bool reading = false;
  std::string actor;
  ForEachLine(text, [&](std::string_view line) {
    if (reading && !line.empty()) {
      if (line.find('=') != std::string_view::npos) {
        actor.assign(line);
        add(actor);
      } else {
        reading = false;
      }
    }
    // Checked after the actor test, so the header line that starts the reading is not itself
    // passed to add.
    if (line == "END}")
      reading = false;
    else if (line == header)
      reading = true;
  });
}

bool HasEndLine(std::string_view text) {
  bool found = false;
  ForEachLine(text, [&](std::string_view line) { found = found || line == "END}"; });
  return found;
}

const char* const Vessa3DVersion = "Vessa3D v0.1 Alpha (DX9.2005)";

namespace {
struct Header {
  const char* Text;
  uint8_t Code;
};
// In the order they are compared.
constexpr Header kHeaders[] = {
    {"{?MAPINFO", lsMapInfo},   {"{?OBJECT", lsObject},   {"{?MESHLIST", lsMeshList},
    {"{?TRIGGERS", lsTriggers}, {"{?LIGHTS", lsLights},   {"{?EMITTERS", lsEmitters},
    {"{?SOUNDS", lsSounds},     {"{?TERRAIN", lsTerrain}, {"{?DUMMYS", lsDummys},
    {"{?SCRIPT", lsScript},     {"{?TEXTURE", lsTexture},
};
} // namespace

bool TMapSectionReader::Feed(const std::string& line, uint8_t& code, std::string& text) {
  for (const Header& h : kHeaders)
    if (line == h.Text) {
      Section = h.Code;
      break;
    }
  // The buffer includes the header and "END}" lines, which the section parsers look for.
  if (Section != lsNone) {
    Buffer += line;
    Buffer += "\r\n";
  }
  if (line != "END}") return false;
  code = Section;
  // The swap leaves the caller's old text in Buffer, hence the clear. An "END}" without a header
  // still overwrites code and text, but returns false.
  text.swap(Buffer);
  Buffer.clear();
  Section = lsNone;
  return code != lsNone;
}

std::string TemporaryActorName(const std::string& prefix) {
  // Not checked against existing names, so two calls can return the same one.
  return prefix + rtl::IntToStr(rtl::Random(99999));
}

/*
 * Checks how map text is cut into sections and how actor lines are picked out of one section. The
 * reader is fed a line at a time and hands over a section's kind and text when its closing line
 * arrives. ReadActorLines then walks such a text and passes on the lines that belong to one
 * header.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Vessa3DMapFile.h"

namespace {

struct Handed {
  uint8_t Code;
  std::string Text;
};

// Collects what one reader hands over for the given lines. Code and text are used only when Feed
// returns true, and a section that is never closed yields nothing.
std::vector<Handed> Cut(const std::vector<std::string>& lines) {
  TMapSectionReader r;
  std::vector<Handed> out;
  for (const auto& l : lines) {
    uint8_t code;
    std::string text;
    if (r.Feed(l, code, text)) out.push_back({code, text});
  }
  return out;
}

} // namespace

TEST(MapSectionReader, CutsSectionsInFileOrder) {
  auto h = Cut({"Vessa3D v0.1 Alpha (DX9.2005)", "junk", "{?OBJECT", "object=a;", "END}", "between",
                "{?OBJECT", "END}", "{?TEXTURE", "width=2;", "END}"});
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].Code, lsObject);
  // The text keeps the header and the closing line, and every line ends in CR LF whatever the
  // input had.
  EXPECT_EQ(h[0].Text, "{?OBJECT\r\nobject=a;\r\nEND}\r\n");
  EXPECT_EQ(h[1].Code, lsObject);
  EXPECT_EQ(h[2].Code, lsTexture);
}

TEST(MapSectionReader, HeadersAreExactAndAnInnerHeaderSwitchesTheKind) {
  struct Case {
    std::vector<std::string> Lines;
    size_t Count;
    uint8_t Code;
  } cases[] = {
      {{"{?lights", "a=1;", "END}"}, 0, 0},  // lower case is no header
      {{"{?LIGHTS ", "a=1;", "END}"}, 0, 0}, // a trailing blank neither
      {{"END}"}, 0, 0},                      // END} outside a section
      {{"{?DUMMYS", "d=1;", "{?LIGHTS", "l=1;", "END}"}, 1, lsLights},
      {{"{?MAPINFO", "END}"}, 1, lsMapInfo},
      {{"{?SCRIPT", "begin end.", "END}"}, 1, lsScript},
  };
  for (const auto& c : cases) {
    auto h = Cut(c.Lines);
    ASSERT_EQ(h.size(), c.Count) << c.Lines[0];
    // With a count of 0 there is no first element to look at.
    if (c.Count) {
      EXPECT_EQ(h[0].Code, c.Code) << c.Lines[0];
    }
  }
  auto h = Cut({"{?DUMMYS", "d=1;", "{?LIGHTS", "l=1;", "END}"});
  EXPECT_EQ(h[0].Text, "{?DUMMYS\r\nd=1;\r\n{?LIGHTS\r\nl=1;\r\nEND}\r\n");
}

TEST(ActorLines, ReadsOnlyLinesAfterTheOwnHeader) {
  std::vector<std::string> got;
  auto add = [&](const std::string& l) { got.push_back(l); };
  ReadActorLines("{?DUMMYS\r\nd=1;\r\n{?LIGHTS\r\n\r\nlight=a;\r\nEND}\r\n", "{?LIGHTS", add);
  EXPECT_EQ(got, (std::vector<std::string>{"light=a;"}));

  got.clear();
  ReadActorLines("{?DUMMYS\r\ndummy=a;\r\n// a comment\r\ndummy=b;\r\nEND}\r\n", "{?DUMMYS", add);
  EXPECT_EQ(got, (std::vector<std::string>{"dummy=a;"})); // a line without "=" ends the actors
}

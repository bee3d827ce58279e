/*
 * Writes small ini files into a folder held by RtlTempDir, opens them with IniFile and checks both
 * what reads return and what writes leave on disk. Reads are matched without regard to case, and
 * the first section or key of a name wins. Write tests compare the file's text or open it through
 * a second IniFile, so a value held only in memory would not pass. The later tests cover a file
 * with very many sections, reads that follow an insertion, and a leading byte order mark.
 */
#include <gtest/gtest.h>

#include "platform/rtl/inifile.h"
#include "platform/rtl/strings.h"
#include "tests/platform/rtl_tempdir.h"

using namespace rtl;

namespace {

// Mixes both line endings, stray spaces, a repeated key, a line without "=", and a second [video]
// that differs only in case. The tables below depend on the order of these lines.
const char* kSettings = "; settings\r\n"
                        "[Video]\r\n"
                        "  Width = 1024 \r\n"
                        "width=640\r\n"
                        "Detail=2\n"
                        "no equals here\n"
                        "Gamma=1.5\n"
                        "Bad=12abc\n"
                        "Flag=2\n"
                        "Off=0\n"
                        "Expr=a=b\n"
                        "\n"
                        "[Sound]\n"
                        "Volume=80\n"
                        "[video]\n"
                        "Late=1\n";

} // namespace

TEST(RtlIniFile, Reads) {
  RtlTempDir dir;
  dir.Write("tarn.ini", kSettings);
  IniFile ini(dir / "tarn.ini");
  struct Case {
    const char *section, *key, *expected;
  };
  // Each read passes "def" as its default, so "def" as the expected text means the key was not
  // found.
  const Case strings[] = {
      {"video", "WIDTH", "1024"}, // trimmed, case-insensitive, first wins
      {"Video", "Expr", "a=b"},   // after the first "="
      {"Video", "no equals here", "def"},
      {"Video", "Late", "def"}, // the first section of a name wins
      {"Sound", "Volume", "80"},
      {"Missing", "Volume", "def"},
  };
  for (const Case& c : strings)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected) << c.section << "." << c.key;

  EXPECT_EQ(ini.ReadInteger("Video", "Detail", -1), 2);
  // A number must fill the whole value. "12abc" and "1.5" are not cut to 12 and 1 but give the
  // default.
  EXPECT_EQ(ini.ReadInteger("Video", "Bad", -1), -1);
  EXPECT_EQ(ini.ReadInteger("Video", "Gamma", -1), -1);
  EXPECT_EQ(ini.ReadInteger("Video", "Nothing", 7), 7);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Video", "Gamma", 0), 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Video", "Bad", 9.5), 9.5);
  // Any integer other than 0 tested here counts as true. Flag and Off are read with the opposite
  // default, which proves that the value itself was used; Bad and Gamma are no integers and return
  // the default given.
  EXPECT_TRUE(ini.ReadBool("Video", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("Video", "Off", true));
  EXPECT_TRUE(ini.ReadBool("Video", "Bad", true));
  EXPECT_FALSE(ini.ReadBool("Video", "Gamma", false));
  EXPECT_TRUE(ini.SectionExists("SOUND"));
  EXPECT_FALSE(ini.SectionExists("Input"));
  EXPECT_TRUE(ini.ValueExists("video", "gamma"));
  EXPECT_FALSE(ini.ValueExists("video", "no equals here"));
  // The second [video] adds no entry, and names keep the spelling of the file. The key list below
  // likewise leaves out the repeated width, the line without "=" and Late.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Video", "Sound"}));
  EXPECT_EQ(ini.ReadSection("Video"),
            (std::vector<std::string>{"Width", "Detail", "Gamma", "Bad", "Flag", "Off", "Expr"}));
}

// Opening a file that is not there is no error: the object behaves as an empty one.
TEST(RtlIniFile, MissingFileReadsDefaults) {
  RtlTempDir dir;
  IniFile ini(dir / "none.ini");
  EXPECT_EQ(ini.ReadString("A", "B", "x"), "x");
  EXPECT_TRUE(ini.ReadSections().empty());
}

TEST(RtlIniFile, WritesGoToDiskAtOnceAndKeepOtherLines) {
  RtlTempDir dir;
  dir.Write("tarn.ini", "; keep me\n[Video]\nWidth=1024\njunk line\n\n[Sound]\nVolume=80\n");
  IniFile ini(dir / "tarn.ini");
  // The key is found without regard to case, but the new line takes the caller's spelling, so
  // Width becomes width on disk.
  ASSERT_TRUE(ini.WriteInteger("VIDEO", "width", 800));   // replaces the line
  // The new line goes above the blank line that closes the section, which keeps the gap before
  // [Sound].
  ASSERT_TRUE(ini.WriteBool("Video", "Shadows", true));   // end of its section
  ASSERT_TRUE(ini.WriteFloat("Input", "Speed", 0.00001)); // new section at the end
  // The CR and the LF each become a space, hence two in "a  b"; otherwise the value would break
  // into a second line. [Input] already exists here, so this line must be inserted above it.
  ASSERT_TRUE(ini.WriteString("Sound", "Name", "a\r\nb"));
  EXPECT_EQ(
      SplitLines(dir.Read("tarn.ini")),
      (std::vector<std::string>{"; keep me", "[Video]", "width=800", "junk line", "Shadows=1", "",
                                "[Sound]", "Volume=80", "Name=a  b", "[Input]", "Speed=1E-5"}));
  // A second object has only the file to read from, so these checks cover the written text as well
  // as the parser, "1E-5" included.
  IniFile again(dir / "tarn.ini");
  EXPECT_EQ(again.ReadInteger("video", "WIDTH", 0), 800);
  EXPECT_TRUE(again.ReadBool("video", "shadows", false));
  EXPECT_DOUBLE_EQ(again.ReadFloat("input", "speed", 0), 0.00001);
  ASSERT_TRUE(again.WriteBool("video", "shadows", false));
  EXPECT_FALSE(IniFile(dir / "tarn.ini").ReadBool("Video", "Shadows", true));
}

TEST(RtlIniFile, FailedWriteReportsFalseAndKeepsMemory) {
  RtlTempDir dir;
  IniFile ini(dir / "no-such-folder/tarn.ini");
  EXPECT_FALSE(ini.WriteString("A", "B", "C"));
  // The refused value is not kept in memory either, so the object never shows a setting that did
  // not reach the disk.
  EXPECT_FALSE(ini.ValueExists("A", "B"));
}

// A file of many sections, read section by section as a multi-texture's frame list is: each
// lookup must not walk the whole file again (that made a 100 KB file take minutes).
TEST(RtlIniFile, ManySectionsAreReadSectionBySection) {
  RtlTempDir dir;
  const int count = 50000;
  std::string text = "[Global]\nUseAnimation=1\n";
  for (int i = 0; i < count; ++i)
    text += "[Animation" + std::to_string(i) + "]\nTexture=t" + std::to_string(i) + ".png\n";
  text += "[animation7]\nTexture=late.png\n"; // the first section of a name still wins
  dir.Write("many.vtx", text);
  IniFile ini(dir / "many.vtx");
  int n = 0;
  // Stops at Animation50000, the first name not in the file. Each pass makes two lookups, 100000
  // in all; scanning from the top would pass some 25000 sections on average each time.
  while (ini.SectionExists("Animation" + std::to_string(n))) {
    ASSERT_EQ(ini.ReadString("Animation" + std::to_string(n), "Texture", ""),
              "t" + std::to_string(n) + ".png");
    ++n;
  }
  EXPECT_EQ(n, count);
  EXPECT_EQ(ini.ReadString("ANIMATION7", "texture", ""), "t7.png");
}

// Lines a write inserts move the later sections; reads on the same object see that at once.
TEST(RtlIniFile, ReadsAfterAWriteSeeTheNewLines) {
  RtlTempDir dir;
  dir.Write("tarn.ini", "[Video]\nWidth=1024\n[Sound]\nVolume=80\n");
  IniFile ini(dir / "tarn.ini");
  // Reading before the write matters: whatever the object remembers about where [Sound] lies must
  // be brought up to date when Height pushes it down a line.
  EXPECT_EQ(ini.ReadInteger("Sound", "Volume", 0), 80);
  ASSERT_TRUE(ini.WriteInteger("Video", "Height", 768));
  ASSERT_TRUE(ini.WriteInteger("Input", "Speed", 3));
  EXPECT_EQ(ini.ReadInteger("Video", "Height", 0), 768);
  EXPECT_EQ(ini.ReadInteger("Video", "Width", 0), 1024);
  EXPECT_EQ(ini.ReadInteger("Sound", "Volume", 0), 80);
  // Height must have gone into [Video], not past its end into the next section.
  EXPECT_FALSE(ini.ValueExists("Sound", "Height"));
  EXPECT_EQ(ini.ReadSection("Input"), (std::vector<std::string>{"Speed"}));
}

// A UTF-8 byte order mark before the first section, as some editors write it, is no part of the
// section's name; a write keeps it. Inside a value it stays text.
TEST(RtlIniFile, ALeadingByteOrderMarkIsSkippedAndKept) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* What;
    std::string Text;
    // The expected value, where 0 is the default and means not found. Only one mark is skipped: a
    // second one stays in front of "[TARN]" and spoils the header, and one before "Detail" becomes
    // part of the key.
    int32_t Detail;
  } cases[] = {
      {"mark, then the section", bom + "[TARN]\r\nDetail=1\r\n", 1},
      {"mark on a blank first line", bom + "\r\n[TARN]\r\nDetail=1\r\n", 1},
      {"no mark", "[TARN]\r\nDetail=1\r\n", 1},
      {"mark twice", bom + bom + "[TARN]\r\nDetail=1\r\n", 0},
      {"mark later in the file", "[TARN]\r\n" + bom + "Detail=1\r\n", 0},
  };
  RtlTempDir dir;
  for (const Case& c : cases) {
    dir.Write("s.ini", c.Text);
    IniFile ini(dir / "s.ini");
    EXPECT_EQ(ini.ReadInteger("TARN", "Detail", 0), c.Detail) << c.What;
  }
  dir.Write("s.ini", bom + "[TARN]\r\nDetail=1\r\n");
  IniFile ini(dir / "s.ini");
  EXPECT_EQ(ini.ReadString("TARN", "Name", bom + "x"), bom + "x");
  ASSERT_TRUE(ini.WriteInteger("TARN", "Resolution", 3));
  // Compares the raw text, so it also shows that the inserted line ends in CR LF like the rest of
  // the file.
  EXPECT_EQ(dir.Read("s.ini"), bom + "[TARN]\r\nDetail=1\r\nResolution=3\r\n");
}

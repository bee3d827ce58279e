/*
 * Checks reading triggers and map properties from map text, and writing a trigger back. One actor
 * line is parsed and saved first, then a list is filled by hand and from a section, with names
 * kept unique throughout. Reseeding the shared random generator makes the temporary names
 * repeatable.
 */
#include <gtest/gtest.h>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMapFile.h"
#include "engine/Vessa3DMapProperties.h"
#include "engine/Vessa3DTrigger.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "tests/engine/scene_support.h"

TEST(TriggerTest, ActorLineAndSave) {
  TVessa3D_Trigger t("T");
  EXPECT_EQ(t.Scale.y, 1);
  EXPECT_EQ(t.Radius, 0);
  EXPECT_FALSE(t.TriggerOnce);
  // Keys match in any letter case. Numbers are whole counts of 1/100000, so radius=250000 reads as
  // 2.5.
  EXPECT_TRUE(t.LoadFromString("trigger=Door;pos=(100000,0,0);scriptenter=Open;"
                               "ScriptLeave=Close;triggeronce=TRUE;radius=250000;"));
  EXPECT_EQ(t.Name, "Door");
  EXPECT_EQ(t.ScriptEnter, "Open");
  EXPECT_EQ(t.ScriptLeave, "Close");
  EXPECT_TRUE(t.TriggerOnce);
  EXPECT_EQ(t.Radius, 2.5f);
  std::string s;
  t.SaveToString(s);
  // Rot and Scale are written although the line never gave them: the default scale 1 becomes
  // 100000, and true becomes -1.
  EXPECT_EQ(s, "Trigger=Door;Pos=(100000,0,0);Rot=(0,0,0);Scale=(100000,100000,100000);"
               "ScriptEnter=Open;ScriptLeave=Close;TriggerOnce=-1;Radius=250000;");
  // A radius of 2.5 is refused because the text must be a whole number.
  for (const char* bad : {"triggeronce=often;", "radius=2.5;", "pos=(x,,);"})
    EXPECT_THROW(TVessa3D_Trigger("B").LoadFromString(bad), rtl::ConvertError) << bad;
}

TEST(TriggerListTest, NamesAreUniqueAndCaseSensitive) {
  TVessa3D_TriggerList list;
  EXPECT_EQ(list.Add("A"), 0);
  EXPECT_EQ(list.Add("A"), -1);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Add("a"), 1);
  EXPECT_TRUE(list.NameExists("a"));
  EXPECT_FALSE(list.NameExists("B"));
  EXPECT_EQ(list.Triggers[1]->ID, 0);
  list.Delete(0);
  // Index 3 is past the end, so this call must leave the list unchanged.
  list.Delete(3);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Triggers[0]->Name, "a");
}

TEST(TriggerListTest, SectionAndTakenTemporaryNames) {
  TVessa3D_TriggerList list;
  EXPECT_TRUE(list.ReadTriggerSection(
      Section({"{?TRIGGERS", "trigger=T1;radius=100000;", "pos=(0,0,0);", "radius=1;", "END}"})));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Triggers[0]->Name, "T1");
  EXPECT_NE(list.Triggers[1]->Name, list.Triggers[2]->Name); // both keep temporary names

  // Every name the generator gives next is taken already: each line draws again.
  TVessa3D_TriggerList taken;
  // Both seedings use 99, so the section reader's first draw repeats the name stored in first.
  // Another draw between the second seeding and the read would shift the sequence and miss the
  // collision.
  rtl::RandSeed(99);
  std::string first = TemporaryActorName("$TriggerCreateFromFile");
  rtl::RandSeed(99);
  taken.Add(first);
  taken.Triggers[0]->ScriptEnter = "Keep";
  EXPECT_TRUE(taken.ReadTriggerSection(Section({"{?TRIGGERS", "scriptenter=Other;", "END}"})));
  ASSERT_EQ(taken.Count(), 2);
  EXPECT_EQ(taken.Triggers[0]->ScriptEnter, "Keep"); // never written into the other trigger
  EXPECT_EQ(taken.Triggers[1]->ScriptEnter, "Other");

  for (int i = 0; i < 5; ++i) list.Add("X" + rtl::IntToStr(i));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(MapPropertiesTest, KeysAndDescriptionLines) {
  TVessa3D_MapProperties mp;
  mp.FileName = "Maps\\A.map";
  // The value starts after the first equals sign, so mapextrainfo keeps "a=b". A repeated key
  // overwrites: "Level One" replaces "Level 1".
  mp.ReadMapInfo(Section({"{?MAPINFO", "MapName=Level 1", "mapauthor=Me", "mapcopyrights=(c)",
                          "mapmusic=Music\\Song.mp3", "mapextrainfo=a=b", "mapscreenshot=S.jpg",
                          "unknown=x", "no equals here", "mapname=Level One",
                          "mapdescription=Line one%nLine two", "END}"}));
  EXPECT_EQ(mp.MapName, "Level One");
  EXPECT_EQ(mp.MapAuthor, "Me");
  EXPECT_EQ(mp.MapCopyrights, "(c)");
  EXPECT_EQ(mp.MapMusic, "Music\\Song.mp3");
  EXPECT_EQ(mp.MapExtraInfo, "a=b");
  EXPECT_EQ(mp.MapScreenshot, "S.jpg");
  EXPECT_EQ(mp.MapDescription, "Line one\r\nLine two\r\n");
  mp.ReadMapInfo(Section({"{?MAPINFO", "mapmusic=", "END}"}));
  EXPECT_EQ(mp.MapMusic, "");
  mp.Clear();
  EXPECT_EQ(mp.FileName, "");
  EXPECT_EQ(mp.MapName, "");
  EXPECT_EQ(mp.MapDescription, "");

  // Only "%n" breaks a line. In "50%%nx" the first percent sign stays as text and the second
  // starts the break, giving "50%" and "x".
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain\r\n"},     {"", "\r\n"},         {"100%", "100%\r\n"},
      {"a%xb", "a%xb\r\n"},       {"%n", "\r\n\r\n"},   {"a%n%nb", "a\r\n\r\nb\r\n"},
      {"50%%nx", "50%\r\nx\r\n"}, {"end%", "end%\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapDescriptionLines(c.in), c.out) << c.in;
}

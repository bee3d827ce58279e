/*
 * Exercises the dummy actor's two text formats and the list that holds the actors. A line of
 * "key=value;" pairs sets an actor's fields, and its vars value is itself a run of "name=value||"
 * items that fills Vars. The section reader joins the two: for an actor line it adds a dummy to
 * the list first and then applies the line to it, so a failed parse leaves a partly filled actor
 * behind.
 */
#include <gtest/gtest.h>

#include "engine/Vessa3DDummyActor.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "tests/engine/scene_support.h"

TEST(DummyTest, CreationByType) {
  struct Case {
    uint8_t type;
    const char* var;
    const char* value;
  } cases[] = {{0, nullptr, nullptr}, {1, "PlayerStart", "0"}, {2, "PlayerStart", "0"},
               {3, nullptr, nullptr}, {4, "Time", "10"},       {255, nullptr, nullptr}};
  for (const Case& c : cases) {
    TVessa3D_DummyActor d("D", c.type);
    EXPECT_EQ(d.Scale.x, 25);
    EXPECT_EQ(d.Scale.z, 25);
    EXPECT_EQ(d.TextureIndex, -1);
    EXPECT_EQ(d.Color.a, 255);
    if (!c.var) {
      EXPECT_TRUE(d.Vars.empty()) << int(c.type);
    } else {
      ASSERT_EQ(d.Vars.size(), 1u);
      EXPECT_EQ(d.Vars[0].Name, c.var);
      EXPECT_EQ(d.Vars[0].Value, c.value);
    }
  }
}

TEST(DummyTest, VariablesTable) {
  TVessa3D_DummyActor d("D", 0);
  d.SetVarsText("TARN_Game=exit||NextMap=Level2||");
  ASSERT_EQ(d.Vars.size(), 2u);
  std::string v = "default";
  EXPECT_TRUE(d.GetVar("nextmap", v));
  EXPECT_EQ(v, "Level2");
  EXPECT_TRUE(d.GetVar("TARN_GAME", v));
  EXPECT_EQ(v, "exit");
  v = "default";
  // A miss leaves v as it was, so callers can preset a default.
  EXPECT_FALSE(d.GetVar("Unknown", v));
  EXPECT_EQ(v, "default");

  d.SetVarsText("a=1||b=2"); // the last item lacks its "||"
  ASSERT_EQ(d.Vars.size(), 1u);
  EXPECT_EQ(d.Vars[0].Name, "a");

  // Names compare without case and the first match wins, although the second item is kept. The
  // first "=" splits an item, so k holds "a=b"; an item without one becomes a value with an empty
  // name and is written back as "=noequals".
  d.SetVarsText("x=first||X=second||noequals||k=a=b||");
  EXPECT_TRUE(d.GetVar("x", v));
  EXPECT_EQ(v, "first");
  EXPECT_EQ(d.Vars[2].Name, "");
  EXPECT_EQ(d.Vars[2].Value, "noequals");
  EXPECT_TRUE(d.GetVar("k", v));
  EXPECT_EQ(v, "a=b");
  std::string text;
  d.GetVarsText(text);
  EXPECT_EQ(text, "x=first||X=second||=noequals||k=a=b||");
  d.SetVarsText("");
  EXPECT_TRUE(d.Vars.empty());
  EXPECT_EQ(d.AddVar("n", "v"), 0);
  EXPECT_EQ(d.AddVar("n", "w"), 1);
}

TEST(DummyTest, ActorLine) {
  TVessa3D_DummyActor d("Temp", 0);
  EXPECT_TRUE(d.LoadFromString("Dummy=SKYINFO;Pos=(100000,-200000,50000);type=4;r=10;g=20;b=30;"
                               "texture=Textures\\Icon.tga;vars=Radius=500||;rot=(1,2,3)"));
  EXPECT_EQ(d.Name, "SKYINFO");
  // Coordinates in the text are whole numbers scaled by 100000: -200000 reads as -2, and the
  // default scale of 25 is saved as 2500000.
  EXPECT_EQ(d.Pos.y, -2);
  EXPECT_EQ(d.DummyType, 4);
  EXPECT_TRUE(d.Vars.size() == 1u && d.Vars[0].Value == "500"); // type from a line adds none
  EXPECT_EQ(d.Color.g, 20);
  EXPECT_EQ(d.TextureName, "Textures\\Icon.tga");
  EXPECT_EQ(d.TextureIndex, -1);
  EXPECT_EQ(d.Rot.x, 0); // its pair lacks ";"
  std::string s;
  d.SaveToString(s);
  EXPECT_EQ(s,
            "Dummy=SKYINFO;Pos=(100000,-200000,50000);Rot=(0,0,0);Scale=(2500000,2500000,"
            "2500000);Type=4;r=10;g=20;b=30;type=4;Texture=Textures\\Icon.tga;Vars=Radius=500||;");
  for (const char* bad : {"type=x;", "r=1.5;", "pos=(1,,2);"}) {
    TVessa3D_DummyActor e("E", 0);
    EXPECT_THROW(e.LoadFromString(bad), rtl::ConvertError) << bad;
  }
}

TEST(DummyListTest, AddLookUpDeleteClear) {
  rtl::RandSeed(1);
  TVessa3D_DummyActorList list;
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Add("SKYINFO", 0), 0);
  EXPECT_EQ(list.Add("Same", 1), 1);
  EXPECT_EQ(list.Add("Same", 0), 2); // names may repeat
  // The last of equal names wins here, unlike in GetVar, and case matters.
  EXPECT_EQ(list.IndexOfName("Same"), 2);
  EXPECT_EQ(list.IndexOfName("skyinfo"), -1);
  EXPECT_EQ(list.IndexOfName("SKYINFO"), 0);
  for (const auto& d : list.Dummies) {
    EXPECT_NE(d->ID, 0);
    EXPECT_LT(d->ID, 999999);
  }
  // The ID is taken before the deletion: the actor moves from index 2 to 1 but keeps its ID.
  int32_t id = list.Dummies[2]->ID;
  list.Delete(0);
  list.Delete(9);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IndexOfID(id), 1);
  EXPECT_EQ(list.IndexOfID(-3), -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(DummyListTest, Section) {
  TVessa3D_DummyActorList list;
  EXPECT_TRUE(list.ReadDummySection(
      Section({"{?DUMMYS", "dummy=Exit;pos=(0,0,100000);vars=TARN_Game=exit||;", "", "type=2;",
               "a comment ends the actor lines", "dummy=Never;", "END}"})));
  // A line without a dummy= pair still makes an actor, under a generated name; the empty line
  // makes none.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Dummies[0]->Name, "Exit");
  EXPECT_EQ(list.Dummies[0]->Scale.x, 25);
  EXPECT_EQ(list.Dummies[1]->Name.rfind("$DummyCreateFromFile", 0), 0u);
  EXPECT_TRUE(list.Dummies[1]->Vars.empty()); // created as type 0
  EXPECT_EQ(list.Dummies[1]->DummyType, 2);
  // Without "END}" the result is false, yet the actor read so far stays in the list.
  EXPECT_FALSE(list.ReadDummySection(Section({"{?DUMMYS", "dummy=Open;"})));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_THROW(list.ReadDummySection(Section({"{?DUMMYS", "dummy=Bad;r=x;", "END}"})),
               rtl::ConvertError);
  EXPECT_EQ(list.Count(), 4); // the dummy stays with what it read
  EXPECT_EQ(list.Dummies[3]->Name, "Bad");
}

/*
 * Covers lights from creation through loading, saving, the device and the lighting formula. A map
 * section is read line by line into the light list, and saving writes the same kind of key=value
 * text, with positions, radius and brightness stored as whole numbers of 1/100000. Enable passes
 * the list to the device, whereas Illumination computes the light at a point without one. Colours
 * are held on a 0..255 scale, but Illumination returns 0..1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Vessa3DLight.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "tests/engine/scene_support.h"

TEST(LightTest, CreationDefaults) {
  TVessa3D_Light l("L", true, 7);
  EXPECT_EQ(l.Name, "L");
  EXPECT_EQ(l.ID, 7);
  EXPECT_EQ(l.Radius, 256);
  EXPECT_EQ(l.Brightness, 256);
  EXPECT_EQ(l.GetR(), 255);
  EXPECT_EQ(l.GetG(), 255);
  EXPECT_EQ(l.GetB(), 255);
  EXPECT_EQ(l.Color.a, 0);
  EXPECT_TRUE(l.IsDynamic);
  EXPECT_FALSE(l.CastShadows);
  EXPECT_EQ(l.D3DLight.Diffuse[0], 0);
  EXPECT_EQ(l.D3DLight.Attenuation1, 0);
  // Shadows default to the opposite of the dynamic flag given to the constructor.
  EXPECT_TRUE(TVessa3D_Light("S", false, 1).CastShadows);
}

TEST(LightTest, SectionReadsEveryKey) {
  // Fixes the random sequence, so anything the loader draws from it is the same on each run.
  rtl::RandSeed(5);
  TVessa3D_Lights lights;
  EXPECT_TRUE(lights.LoadFromMapSection(
      Section({"{?LIGHTS", "light=Lamp1;pos=(0,100000,0);radius=100000;r=255;g=0;b=0;", "",
               "unknown=1;", "LIGHT=Lamp3;castshadows=False;brightness=12800000;",
               "light=Lamp4;isdynamic=True;rot=(1,2,3);scale=(100000,100000,100000);", "END}"})));
  // The empty line makes no light, but the line with only an unknown key does.
  ASSERT_EQ(lights.Count(), 4);
  const TVessa3D_Light& a = *lights.Items[0];
  EXPECT_EQ(a.Name, "Lamp1");
  EXPECT_EQ(a.Pos.y, 1);
  // The file's 100000 stands for 1, so Lamp1 has radius 1; in the same way 12800000 below becomes
  // brightness 128. Colour components are not scaled.
  EXPECT_EQ(a.Radius, 1);
  EXPECT_EQ(a.GetR(), 255);
  EXPECT_EQ(a.GetG(), 0);
  EXPECT_FALSE(a.IsDynamic);
  // A line with no known key: temporary name, the defaults.
  const TVessa3D_Light& b = *lights.Items[1];
  EXPECT_EQ(b.Name.rfind("$LightCreateFromFile", 0), 0u);
  EXPECT_GT(b.Name.size(), std::string("$LightCreateFromFile").size());
  EXPECT_EQ(b.Radius, 256);
  EXPECT_EQ(b.Brightness, 256);
  EXPECT_EQ(b.Pos.x, 0);
  EXPECT_TRUE(b.CastShadows);
  EXPECT_FALSE(lights.Items[2]->CastShadows);
  EXPECT_EQ(lights.Items[2]->Brightness, 128);
  EXPECT_TRUE(lights.Items[3]->IsDynamic);
  EXPECT_TRUE(lights.Items[3]->CastShadows); // isdynamic does not switch shadows off
  EXPECT_NE(lights.Items[0]->ID, lights.Items[1]->ID);
  EXPECT_EQ(lights.IndexOfID(lights.Items[2]->ID), 2);
  EXPECT_EQ(lights.IndexOfID(-1), -1);
}

TEST(LightTest, SectionResultAndErrors) {
  TVessa3D_Lights lights;
  // The result is true only if the closing END} is reached; the light read before the text ran out
  // is kept all the same.
  EXPECT_FALSE(lights.LoadFromMapSection(Section({"{?LIGHTS", "light=A;"})));
  EXPECT_FALSE(lights.LoadFromMapSection(Section({"{?LIGHTS", "// comment", "light=B;"})));
  EXPECT_EQ(lights.Count(), 1); // after the comment nothing is read
  EXPECT_THROW(lights.LoadFromMapSection(Section({"{?LIGHTS", "light=C;", "r=red;", "END}"})),
               rtl::ConvertError);
  // One light from before, plus C, plus the one created for the bad line. A light joins the list
  // before its values are converted, so an exception does not take it back.
  EXPECT_EQ(lights.Count(), 3); // the failing line's light stays with what it read
  EXPECT_THROW(lights.LoadFromMapSection(Section({"{?LIGHTS", "castshadows=maybe;", "END}"})),
               rtl::ConvertError);
  lights.Clear();
  EXPECT_EQ(lights.Count(), 0);
}

TEST(LightTest, AddDeleteAndSave) {
  TVessa3D_Lights lights;
  EXPECT_EQ(lights.AddLight("PlayerLight", true), 0);
  EXPECT_EQ(lights.AddLight("B", false), 1);
  EXPECT_EQ(lights.AddLight("C", false), 2);
  lights.Delete(0);
  // Indexes outside the list, above or below, are ignored.
  lights.Delete(5);
  lights.Delete(-1);
  ASSERT_EQ(lights.Count(), 2);
  EXPECT_EQ(lights.Items[0]->Name, "B");
  TVessa3D_Light& l = *lights.Items[0];
  l.Radius = 1.5f;
  // Halves round to the even neighbour when saved: 10.5 becomes 10 and 11.5 becomes 12.
  l.Color = TColor4{10.5f, 11.5f, 200, 0};
  std::string s;
  l.SaveToString(s);
  // Fractions are written times 100000, so 1.5 becomes 150000, and a true flag is written as -1.
  EXPECT_EQ(s, "Light=B;Pos=(0,0,0);Rot=(0,0,0);Scale=(0,0,0);Radius=150000;r=10;g=12;b=200;"
               "Brightness=25600000;IsDynamic=0;CastShadows=-1;");
}

TEST(LightTest, EnableSetsEveryLightOnTheDevice) {
  NullScreen ns;
  TVessa3D_Lights lights;
  lights.SetScreen(ns.get());
  for (int i = 0; i < 10; ++i) lights.AddLight("L" + rtl::IntToStr(i), false); // past 8 too
  lights.Items[3]->Pos = MakeVec3(1, 2, 3);
  lights.Items[3]->Radius = 77;
  lights.Items[3]->Color = TColor4{255, 128, 0, 0};
  // With false the lights are still defined on the device and merely left switched off, so their
  // values can be checked here.
  lights.Enable(false);
  EXPECT_EQ(ns.device->GetRenderState(gfx::RS::NormalizeNormals), 1u);
  EXPECT_EQ(ns.device->GetRenderState(gfx::RS::ShadeMode), 2u);
  for (int i = 0; i < 10; ++i) {
    ASSERT_NE(ns.device->GetLight(i), nullptr) << i;
    EXPECT_FALSE(ns.device->LightEnabled(i));
  }
  const gfx::Light& d = *ns.device->GetLight(3);
  EXPECT_EQ(d.Diffuse[0], 255); // the 0..255 scale, unscaled
  EXPECT_EQ(d.Diffuse[1], 128);
  EXPECT_EQ(d.Specular[1], 128);
  EXPECT_EQ(d.Ambient[0], 0);
  EXPECT_EQ(d.Position[2], 3);
  EXPECT_EQ(d.Range, 77);
  EXPECT_EQ(d.Attenuation0, 0);
  // Only the linear term is set, so the device dims a light as 1 / distance; at 0..255 colours
  // that stays saturated up to a distance of 255 for a full component.
  EXPECT_EQ(d.Attenuation1, 1);
  EXPECT_EQ(d.Attenuation2, 0);
  lights.Enable(true);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(ns.device->LightEnabled(i));
}

TEST(LightTest, IlluminationAtTheRangeBoundaryAndAtTheLight) {
  TVessa3D_Light l("L", false, 1);
  l.Pos = MakeVec3(10, 0, 0);
  struct Case {
    TVec3 p;
    float r;
  } cases[] = {
      {{10, 0, 0}, 1},                // at the light: full, never NaN
      {{110, 0, 0}, 1},               // 255 / 100 saturates
      {{265, 0, 0}, 1},               // 255 / 255
      {{266, 0, 0}, 255.0f / 256.0f}, // exactly at the range
      {{266.01f, 0, 0}, 0},           // just beyond it
  };
  for (const Case& c : cases) {
    TColor4 got = l.Illumination(c.p);
    EXPECT_FLOAT_EQ(got.r, c.r) << c.p.x;
    EXPECT_FALSE(std::isnan(got.g));
  }
  l.Color = TColor4{0, 51, 0, 0};
  TColor4 at = l.Illumination(l.Pos);
  EXPECT_EQ(at.r, 0); // no colour, no light: 0 / 0 never happens
  EXPECT_EQ(at.g, 1);
  // The distance is 102, and 51 / 102 = 0.5.
  EXPECT_FLOAT_EQ(l.Illumination(MakeVec3(112, 0, 0)).g, 0.5f);
}

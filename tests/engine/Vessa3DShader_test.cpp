/*
 * Tests the list of effect files and the way a multi texture refers to it. Each test writes small
 * effect files into the fixture's folder, loads them through the list or through .vtx texture
 * files, and checks the returned index, the entry behind it or the lines in the log. An index of
 * -1 stands for a file that was not found, while a file that fails to compile still takes an
 * entry, so callers have to look at Loaded as well as at the index.
 */
#include "tests/engine/textures_fixture.h"

#include "engine/Vessa3DShader.h"

using ShaderTest = TexturesFixture;

TEST_F(ShaderTest, SameNameInAnotherCaseCompilesOnce) {
  WriteFile("Water.fx", "technique T { pass P { ZWriteEnable = false; } }");
  TVessa3D_ShaderList& list = *engine->ShaderList;
  int32_t a = list.Load("Water.fx");
  ASSERT_EQ(a, 0);
  EXPECT_TRUE(list.Get(a)->Loaded);
  EXPECT_EQ(list.Get(a)->Screen, engine->Screen);
  EXPECT_EQ(list.Load("WATER.FX"), a);
  EXPECT_EQ(list.Count(), 1);
  // The count is taken after both loads, so exactly one line proves that the second spelling was
  // answered from the list.
  EXPECT_EQ(LogCount("DEBUG> Shader loaded successfully " + engine->BasePath + "Water.fx"), 1);
  // Effects survive the engine's clear.
  engine->Clear();
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(ShaderTest, MissingAndFailingFiles) {
  TVessa3D_ShaderList& list = *engine->ShaderList;
  EXPECT_EQ(list.Load("none.fx"), -1);
  EXPECT_TRUE(LogHas("LOG> Effect file not exists: none.fx"));
  WriteFile("Glow.fx", "technique T\n{\n pass P { PixelShader = compile ps_2_0 Glow(); }\n}\n");
  int32_t g = list.Load("Glow.fx");
  ASSERT_GE(g, 0);
  EXPECT_FALSE(list.Get(g)->Loaded);
  EXPECT_EQ(list.Get(g)->Effect, nullptr);
  // The (3) is the line of the pass in the text written above, so that text has to keep its line
  // breaks.
  std::string line = "LOG> Effectt File Error! Message: " + engine->BasePath +
                     "Glow.fx(3): shader code in effect files is not supported (PixelShader)";
  EXPECT_EQ(LogCount(line), 1);
  EXPECT_EQ(list.Load("glow.fx"), g); // the same entry, not compiled again
  EXPECT_EQ(LogCount(line), 1);
}

TEST_F(ShaderTest, MultiTextureKeepsItsStagesWhenTheEffectFails) {
  CopyFixture("rgba3x2.png", "base.png");
  WriteFile("Fx/Good.fx", "technique T { pass P { CullMode = None; } }");
  WriteFile("Fx/Bad.fx", "technique T { pass P { VertexShader = compile vs_2_0 V(); } }");
  WriteFile("good.vtx", "[Global]\nShader=Fx\\Good.fx\n[Stage0]\nEnabled=1\nTexture=base.png\n");
  WriteFile("bad.vtx", "[Global]\nShader=Fx\\Bad.fx\n[Stage0]\nEnabled=1\nTexture=base.png\n");
  // This effect file is not written anywhere, so the texture gets index -1, whereas bad.vtx gets
  // the index of an entry that failed to compile.
  WriteFile("none.vtx", "[Global]\nShader=Fx\\None.fx\n");
  auto* good = dynamic_cast<TVessa3D_MultiTexture*>(T->Get(T->Load("good.vtx")));
  auto* bad = dynamic_cast<TVessa3D_MultiTexture*>(T->Get(T->Load("bad.vtx")));
  auto* none = dynamic_cast<TVessa3D_MultiTexture*>(T->Get(T->Load("none.vtx")));
  ASSERT_TRUE(good && bad && none);
  TVessa3D_ShaderList& list = *engine->ShaderList;
  ASSERT_GE(good->ShaderIndex, 0);
  EXPECT_TRUE(list.Get(good->ShaderIndex)->Loaded);
  ASSERT_GE(bad->ShaderIndex, 0);
  EXPECT_FALSE(list.Get(bad->ShaderIndex)->Loaded);
  EXPECT_EQ(none->ShaderIndex, -1);
  EXPECT_TRUE(bad->Loaded);
  EXPECT_TRUE(bad->Stages[0].Enabled);
}

/*
 * Checks how effect source text becomes lists of state assignments, and how these are applied to a
 * device and undone again. Compile returns null on failure and leaves a message, otherwise an
 * effect holding the passes of the first technique. Begin, BeginPass, EndPass and End then run in
 * that order against a NullDevice, whose state is read back in between. The error cases compare
 * whole messages, so a change of wording in the compiler has to be matched here.
 */
#include <gtest/gtest.h>

#include "platform/gfx/effect.h"
#include "platform/gfx/null_device.h"

using namespace gfx;

namespace {
// Holds things the compiler must step over (parameters, annotations, a function with its own
// braces, a #define) beside the value forms it must read: TRUE and false, hex, names, and names
// joined by |.
const char* kWater = R"(// water surface
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
texture tex0 < string name = "water.png"; >;
sampler s0 = sampler_state { Texture = <tex0>; MinFilter = Linear; };
float4 Tint(float4 c : COLOR0) : COLOR0 { if (c.a > 0.5) { return c; } return c * 2; }
#define UNUSED 1
technique Water < string author = "x"; >
{
  pass P0
  {
    AlphaBlendEnable = TRUE;
    SrcBlend = SrcAlpha; DestBlend = 0x2;  /* one */
    ZWriteEnable = false;
    CullMode = None;
    ColorOp[1] = Modulate2x;
    ColorArg1[1] = Texture | Complement;
    MinFilter[0] = Linear;
    Texture[0] = <tex0>;
    VertexShader = NULL;
  }
  pass
  {
    AlphaRef = 128;
    AlphaFunc = GreaterEqual;
  }
}
technique Second { pass Q { Lighting = false; } }
)";
} // namespace

TEST(GfxEffect, FirstTechniqueAndItsPassesAreRecorded) {
  // Starts non-empty to show that a successful compile clears it.
  std::string msg = "old";
  auto fx = Effect::Compile(kWater, "water.fx", msg);
  ASSERT_NE(fx, nullptr) << msg;
  EXPECT_TRUE(msg.empty());
  EXPECT_EQ(fx->Technique(), "Water");
  ASSERT_EQ(fx->PassCount(), 2);
  EXPECT_EQ(fx->Passes()[0].Name, "P0");
  const auto& p = fx->Passes()[0].States;
  // The pass has ten assignments but eight entries: the Texture and null VertexShader lines record
  // nothing.
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[1].State, uint8_t(RS::SrcBlend));
  EXPECT_EQ(p[1].Value, blend::SrcAlpha);
  EXPECT_EQ(p[2].Value, 2u);
  EXPECT_EQ(p[4].Value, cull::None);
  EXPECT_EQ(p[5].Type, StateAssignment::Stage);
  EXPECT_EQ(p[5].Index, 1);
  EXPECT_EQ(p[5].Value, top::Modulate2x);
  EXPECT_EQ(p[6].Value, ta::Texture | ta::Complement);
  EXPECT_EQ(p[7].Type, StateAssignment::Sampler);
}

TEST(GfxEffect, BeginPassAppliesAndEndRestores) {
  std::string msg;
  auto fx = Effect::Compile(kWater, "water.fx", msg);
  ASSERT_NE(fx, nullptr);
  NullDevice dev;
  // 7 rather than the default 0, so the check after End tells a restored value from a reset one.
  dev.SetRenderState(RS::AlphaRef, 7);
  ASSERT_EQ(fx->Begin(dev), 2);
  ASSERT_TRUE(fx->BeginPass(0));
  EXPECT_EQ(dev.GetRenderState(RS::AlphaBlendEnable), 1u);
  EXPECT_EQ(dev.GetRenderState(RS::ZWriteEnable), 0u);
  EXPECT_EQ(dev.GetTextureStageState(1, TSS::ColorOp), top::Modulate2x);
  EXPECT_EQ(dev.GetSamplerState(0, SS::MinFilter), filter::Linear);
  fx->EndPass();
  ASSERT_TRUE(fx->BeginPass(1));
  EXPECT_EQ(dev.GetRenderState(RS::AlphaRef), 128u);
  EXPECT_FALSE(fx->BeginPass(2));
  // Pass 1 was not closed with EndPass, yet its AlphaRef must still go back to 7.
  fx->End();
  EXPECT_EQ(dev.GetRenderState(RS::AlphaBlendEnable), 0u);
  EXPECT_EQ(dev.GetRenderState(RS::ZWriteEnable), 1u);
  EXPECT_EQ(dev.GetRenderState(RS::CullMode), cull::CCW);
  EXPECT_EQ(dev.GetRenderState(RS::AlphaRef), 7u);
  EXPECT_EQ(dev.GetTextureStageState(1, TSS::ColorOp), top::Disable);
  EXPECT_EQ(dev.GetSamplerState(0, SS::MinFilter), filter::Point);
  EXPECT_FALSE(fx->Active());
  EXPECT_FALSE(fx->BeginPass(0)); // outside Begin/End
}

TEST(GfxEffect, ErrorsNameTheFileAndLine) {
  // The number in brackets is the line of the fault, as the first case shows with 2. 99999999999
  // does not fit 32 bits and is refused, not wrapped.
  struct Case {
    const char* Source;
    const char* Message;
  } cases[] = {
      {"technique T { pass P {\n VertexShader = compile vs_1_1 VS(); } }",
       "fx(2): shader code in effect files is not supported (VertexShader)"},
      {"technique T { pass P { PixelShader = asm { ps_1_1; tex t0; }; } }",
       "fx(1): shader code in effect files is not supported (PixelShader)"},
      {"float4 x;", "fx(1): no technique found"},
      {"technique T { pass P { FogColor = 5; } }",
       "fx(1): unknown or unsupported state 'FogColor'"},
      {"technique T { pass P { SrcBlend = Sideways; } }",
       "fx(1): bad value 'Sideways' of state 'SrcBlend'"},
      {"technique T { pass P { Lighting[0] = 1; } }", "fx(1): state 'Lighting' takes no index"},
      {"technique T { pass P { ColorOp[8] = 1; } }", "fx(1): bad index of state 'ColorOp'"},
      {"technique T { pass P { ZEnable = ; } }", "fx(1): missing value of state 'ZEnable'"},
      {"technique T { pass P { ZEnable = 99999999999; } }",
       "fx(1): bad value '99999999999' of state 'ZEnable'"},
      {"technique T { pass P { ZEnable = 1 }", "fx(1): ';' expected"},
      {"technique T { state = 1; }", "fx(1): 'pass' expected, found 'state'"},
      {"technique T { pass P { ZEnable = 1; }", "fx(1): unexpected end of file"},
  };
  for (const Case& c : cases) {
    std::string msg;
    EXPECT_EQ(Effect::Compile(c.Source, "fx", msg), nullptr) << c.Source;
    EXPECT_EQ(msg, c.Message) << c.Source;
  }
  std::string msg;
  EXPECT_EQ(Effect::CompileFile("/nonexistent/x.fx", msg), nullptr);
  EXPECT_NE(msg.find("cannot read"), std::string::npos);
}

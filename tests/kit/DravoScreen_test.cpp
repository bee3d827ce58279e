// The screen on the recording device: creation, presentation parameters, managed states across
// a reset, the three BeginScene branches, the component walk, the 2D path and the error boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kit/DravoPrimitives.h"
#include "kit/DravoScreen.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/null_device.h"

namespace {

// Collects what the exit handler and the message box sink receive, so the fatal error paths can
// run to their end without a window opening or the test process ending.
struct Boxes {
  std::vector<app::MessageBoxRequest> Shown;
  std::vector<int> Exits;
};

// The factory, exit handler and box sink are process-wide hooks, while the flags and counters they
// use live in the fixture. Each test gets a new fixture, so the counts start at zero and both
// failure flags start off.
class DravoScreenTest : public testing::Test {
protected:
  void SetUp() override {
    // The lambda reads failCreate and failCaps when the screen asks for a device, not when it is
    // installed. A test can therefore set them after SetUp, but must do so before Initialize or
    // CreateDevice.
    TDravoScreen::SetDeviceFactory([this](TDravoScreen& s) -> std::unique_ptr<gfx::Device> {
      // Counted before the failure check, so refused attempts count too.
      ++factoryCalls;
      if (failCreate) return nullptr;
      // The device is built from the screen's own parameters, so a test can read back through
      // Device()->Params() what the screen asked for.
      auto d = std::make_unique<gfx::NullDevice>(s.DeviceParams());
      d->FailCaps = failCaps;
      return d;
    });
    // The handler records the code and returns, so the screen's code after an exit request keeps
    // running here.
    TDravoScreen::SetExitHandler([this](int code) { boxes.Exits.push_back(code); });
    app::SetMessageBoxSink([this](const app::MessageBoxRequest& r) {
      boxes.Shown.push_back(r);
      return app::MsgResult::Ok;
    });
    owner = std::make_unique<app::Component>(nullptr);
  }
  void TearDown() override {
    // The owner goes first, while the hooks still point at a live fixture: a screen torn down here
    // may still call them. The hooks are replaced afterwards because their lambdas capture this.
    owner.reset();
    TDravoScreen::SetDeviceFactory(nullptr);
    TDravoScreen::SetExitHandler(nullptr);
    // The replacement sink captures nothing, so it can outlive the fixture. It still answers Ok to
    // whoever asks next.
    app::SetMessageBoxSink([](const app::MessageBoxRequest&) { return app::MsgResult::Ok; });
  }

  TDravoScreen* NewScreen() { return new TDravoScreen(owner.get()); }
  // The cast holds because the fixture's factory makes nothing but NullDevice. The device must
  // exist already, so call this only after a successful Initialize.
  static gfx::NullDevice& Null(TDravoScreen* s) {
    return *static_cast<gfx::NullDevice*>(s->Device());
  }

  std::unique_ptr<app::Component> owner;
  Boxes boxes;
  int factoryCalls = 0;
  bool failCreate = false, failCaps = false;
};

// A kit component of a given kind that writes what the screen calls into a shared log.
class FakeClient : public app::Component, public TDravoScreenClient {
public:
  // The owner's components are notified from the constructor body, when the members are set and
  // the overrides of this class are in force. A screen can then ask for ScreenKind and store its
  // link, and no later initialiser resets screen to null.
  FakeClient(app::Component* owner, TKind kind, std::string name, std::vector<std::string>* log)
      : app::Component(owner), kind_(kind), name_(std::move(name)), log_(log) {
    NotifyOwnerComponents(this, opInsert);
  }
  // Announced here rather than left to the base destructor, so the screen hears of the removal
  // while this object is still a whole client.
  ~FakeClient() override { NotifyOwnerComponents(this, opRemove); }
  TKind ScreenKind() const override { return kind_; }
  void SetDravoScreen(TDravoScreen* s) override { screen = s; }
  TDravoScreen* GetDravoScreen() const override { return screen; }
  void ScreenCreateTextures() override { log_->push_back(name_ + ".create"); }
  void ScreenReleaseTextures() override { log_->push_back(name_ + ".release"); }
  void ScreenInit() override { log_->push_back(name_ + ".init"); }
  void ScreenUnInit() override { log_->push_back(name_ + ".uninit"); }
  TDravoScreen* screen = nullptr;

private:
  TKind kind_;
  std::string name_;
  // Borrowed, not owned. The destructor doesn't touch it, so a client may outlive the log as long
  // as no screen calls its create, release, init or uninit methods any more.
  std::vector<std::string>* log_;
};

// No device is made here: these are the values of a screen that has only been constructed,
// followed by the rules of its setters.
TEST_F(DravoScreenTest, CreateLeavesTheDocumentedValues) {
  TDravoScreen* s = NewScreen();
  EXPECT_EQ(s->Width, 800);
  EXPECT_EQ(s->Height, 600);
  EXPECT_EQ(s->bpp(), 16);
  EXPECT_TRUE(s->ZBuffer);
  EXPECT_FALSE(s->FullScreen);
  EXPECT_FALSE(s->VSYNC);
  EXPECT_FALSE(s->BackBufferAccess);
  EXPECT_EQ(s->BBCount, 0);
  EXPECT_EQ(s->Pool, plManaged);
  EXPECT_EQ(s->RenderMode, rmHardware);
  EXPECT_EQ(s->Color(), 0xFFFFFFFFu);
  EXPECT_EQ(s->Red(), 255);
  EXPECT_FLOAT_EQ(s->ScaleX, 1.0f);
  EXPECT_FALSE(s->Device());
  EXPECT_FALSE(s->IsActive());
  // The ramp starts as the identity in 16 bits, index times 256: entry 1 is 0x100 and entry 255 is
  // 0xFF00.
  EXPECT_EQ(s->GammaRamp()[1], 0x100);
  EXPECT_EQ(s->GammaRamp()[255], 0xFF00);
  // A depth of 24 is ignored and the old value stays, while 32 is accepted below.
  s->Setbpp(24);
  EXPECT_EQ(s->bpp(), 16);
  s->Setbpp(32);
  EXPECT_EQ(s->bpp(), 32);
  // The colour is packed as alpha, red, green, blue from the top byte down. Setting green replaces
  // the second lowest byte only, so 0xFFFFFFFF becomes 0xFFFF10FF.
  s->SetGreen(0x10);
  EXPECT_EQ(s->Color(), 0xFFFF10FFu);
  s->SetColor(0x80102030);
  EXPECT_EQ(s->Alpha(), 0x80);
  EXPECT_EQ(s->Blue(), 0x30);
}

TEST_F(DravoScreenTest, InitializeSetsDefaultsAndTheVertexBuffer) {
  TDravoScreen* s = NewScreen();
  int inits = 0;
  s->OnInit = [&](TDravoScreen&) { ++inits; };
  // Zero means success, for Initialize and Reset alike.
  EXPECT_EQ(s->Initialize(), 0);
  ASSERT_TRUE(s->Device());
  EXPECT_TRUE(s->IsActive());
  EXPECT_EQ(inits, 1);
  gfx::Device& d = *s->Device();
  EXPECT_EQ(d.GetRenderState(gfx::RS::Lighting), 0u);
  EXPECT_EQ(d.GetRenderState(gfx::RS::LastPixel), 1u);
  EXPECT_EQ(d.GetRenderState(gfx::RS::CullMode), gfx::cull::None);
  EXPECT_EQ(d.GetRenderState(gfx::RS::ZEnable), 1u);
  EXPECT_EQ(d.GetRenderState(gfx::RS::AlphaBlendEnable), 1u);
  EXPECT_EQ(d.GetRenderState(gfx::RS::SrcBlend), gfx::blend::SrcAlpha);
  EXPECT_EQ(d.GetRenderState(gfx::RS::DestBlend), gfx::blend::InvSrcAlpha);
  EXPECT_EQ(d.GetRenderState(gfx::RS::Dither), 0u);
  EXPECT_EQ(d.GetTextureStageState(0, gfx::TSS::ColorOp), gfx::top::Modulate);
  EXPECT_EQ(d.GetTextureStageState(0, gfx::TSS::ColorArg1), gfx::ta::Texture);
  EXPECT_EQ(d.GetTextureStageState(0, gfx::TSS::ColorArg2), gfx::ta::Diffuse);
  EXPECT_EQ(d.GetTextureStageState(0, gfx::TSS::AlphaOp), gfx::top::Modulate);
  EXPECT_EQ(d.GetTextureStageState(0, gfx::TSS::AlphaArg1), gfx::ta::Texture);
  EXPECT_EQ(d.GetTextureStageState(0, gfx::TSS::AlphaArg2), gfx::ta::Diffuse);
  EXPECT_EQ(d.GetSamplerState(0, gfx::SS::MagFilter), gfx::filter::None);
  EXPECT_EQ(d.GetSamplerState(0, gfx::SS::MinFilter), gfx::filter::None);
  EXPECT_EQ(d.GetRenderState(gfx::RS::FillMode), gfx::fill::Solid);
  // The 2D path's buffer: 32,768 screen vertices, bound with a stride of 28.
  auto& n = Null(s);
  ASSERT_NE(s->VertexBuffer(), 0u);
  // 32,768 vertices of 28 bytes make 917,504 bytes.
  EXPECT_EQ(n.BufferBytes(s->VertexBuffer())->size(), 917504u);
  EXPECT_EQ(n.StreamSource(), s->VertexBuffer());
  EXPECT_EQ(n.StreamStride(), 28);
  EXPECT_EQ(n.GetVertexLayout(), gfx::VertexLayout::Screen);
  EXPECT_TRUE(boxes.Shown.empty());
  delete s; // its callbacks see this test's locals
}

TEST_F(DravoScreenTest, PresentationParametersWindowed) {
  TDravoScreen* s = NewScreen();
  s->Width = 1280;
  s->Height = 720; // not standard, but a window takes any size
  ASSERT_EQ(s->Initialize(), 0);
  const TPresentParameters& p = s->PresentParameters();
  EXPECT_EQ(p.BackBufferWidth, 1280);
  EXPECT_EQ(p.BackBufferHeight, 720);
  EXPECT_TRUE(p.Windowed);
  EXPECT_EQ(p.BackBufferCount, 0u);
  EXPECT_EQ(p.SwapEffect, kSwapEffectDiscard);
  EXPECT_TRUE(p.EnableAutoDepthStencil);
  EXPECT_EQ(p.AutoDepthStencilFormat, kFormatD16);
  EXPECT_EQ(p.Flags, 0u);
  // Windowed: the default interval until the first reset, then the VSYNC rule.
  EXPECT_EQ(p.PresentationInterval, kPresentIntervalDefault);
  EXPECT_TRUE(s->DeviceParams().VSync);
  // VSYNC is still false from construction, so the first reset moves the interval from default to
  // immediate and the device's VSync from true to false.
  ASSERT_EQ(s->Reset(), 0);
  EXPECT_EQ(s->PresentParameters().PresentationInterval, kPresentIntervalImmediate);
  EXPECT_FALSE(s->Device()->Params().VSync);
  s->VSYNC = true;
  s->ZBuffer = false; // a reset cannot change the depth buffer
  ASSERT_EQ(s->Reset(), 0);
  EXPECT_EQ(s->PresentParameters().PresentationInterval, kPresentIntervalOne);
  // The depth buffer made by Initialize stays in the parameters although ZBuffer is now false.
  EXPECT_TRUE(s->PresentParameters().EnableAutoDepthStencil);
}

TEST_F(DravoScreenTest, PresentationParametersFullScreen) {
  // w, h and bpp are what the test asks for; bbw, bbh and fmt are what the back buffer gets. 1024
  // x 768 and 1280 x 1024 are kept, while 1920 x 1080 and 1600 x 1200 fall back to 800 x 600. A
  // depth of 32 gives ARGB8888 and 16 gives RGB565.
  struct Case {
    int32_t w, h, bpp;
    int32_t bbw, bbh;
    gfx::Format fmt;
  } cases[] = {{1920, 1080, 32, 800, 600, gfx::Format::ARGB8888},
               {1024, 768, 16, 1024, 768, gfx::Format::RGB565},
               {1280, 1024, 32, 1280, 1024, gfx::Format::ARGB8888},
               {1600, 1200, 16, 800, 600, gfx::Format::RGB565}};
  for (const auto& c : cases) {
    TDravoScreen* s = NewScreen();
    s->FullScreen = true;
    s->Width = c.w;
    s->Height = c.h;
    s->Setbpp(c.bpp);
    s->BackBufferAccess = true;
    ASSERT_EQ(s->Initialize(), 0);
    const TPresentParameters& p = s->PresentParameters();
    EXPECT_EQ(p.BackBufferWidth, c.bbw) << c.w;
    EXPECT_EQ(p.BackBufferHeight, c.bbh) << c.w;
    EXPECT_EQ(s->Width, c.w); // the property keeps its value
    EXPECT_EQ(p.BackBufferFormat, c.fmt);
    EXPECT_FALSE(p.Windowed);
    EXPECT_EQ(p.BackBufferCount, 1u);
    // Full screen raises the count from its initial 0 to 1, in the property as well as in the
    // parameters.
    EXPECT_EQ(s->BBCount, 1);
    // The flag comes from BackBufferAccess; the windowed test leaves that off and gets 0.
    EXPECT_EQ(p.Flags, kPresentFlagLockableBackBuffer);
    EXPECT_EQ(p.PresentationInterval, kPresentIntervalImmediate);
    EXPECT_EQ(s->Device()->Params().Width, c.bbw);
    delete s;
  }
}

// Some states are changed through the screen and others straight on the device, to show that Reset
// saves the managed ones from the device itself and writes them back afterwards.
TEST_F(DravoScreenTest, ResetRestoresTheManagedStatesButNotTheTextureFactor) {
  TDravoScreen* s = NewScreen();
  ASSERT_EQ(s->Initialize(), 0);
  s->SetGrayscale(true);
  EXPECT_EQ(s->Device()->GetRenderState(gfx::RS::TextureFactor), 0x9B9BFF9Bu);
  // Set behind the screen's back: it survives only because Reset reads the current value before
  // the device loses it.
  s->Device()->SetRenderState(gfx::RS::CullMode, gfx::cull::CW);
  s->Device()->SetRenderState(gfx::RS::ZWriteEnable, 0); // not managed: back to the default
  std::vector<std::string> order;
  s->OnUnInit = [&](TDravoScreen&) { order.push_back("uninit"); };
  s->OnInit = [&](TDravoScreen&) { order.push_back("init"); };
  ASSERT_EQ(s->Reset(), 0);
  gfx::Device& d = *s->Device();
  EXPECT_EQ(d.GetTextureStageState(0, gfx::TSS::ColorOp), gfx::top::DotProduct3);
  EXPECT_EQ(d.GetTextureStageState(0, gfx::TSS::ColorArg2), gfx::ta::TFactor);
  // The stage setup for grayscale comes back but its factor does not: the device's default stands
  // until something sets the factor again.
  EXPECT_EQ(d.GetRenderState(gfx::RS::TextureFactor), 0xFFFFFFFFu);
  EXPECT_EQ(d.GetRenderState(gfx::RS::CullMode), gfx::cull::CW);
  EXPECT_EQ(d.GetRenderState(gfx::RS::ZWriteEnable), 1u);
  EXPECT_EQ(d.GetRenderState(gfx::RS::AlphaBlendEnable), 1u);
  EXPECT_EQ(s->SavedStates()[2], gfx::cull::CW);
  // Uninit has to come before the device is reset and init after it, so that handlers can drop
  // their resources and make them again.
  EXPECT_EQ(order, (std::vector<std::string>{"uninit", "init"}));
  EXPECT_NE(s->VertexBuffer(), 0u);
  // Turning grayscale off restores the Modulate stage and leaves the factor as the reset left it.
  s->SetGrayscale(false);
  EXPECT_EQ(d.GetRenderState(gfx::RS::TextureFactor), 0xFFFFFFFFu);
  EXPECT_EQ(d.GetTextureStageState(0, gfx::TSS::ColorOp), gfx::top::Modulate);
  EXPECT_FALSE(s->Grayscale);
  delete s; // its callbacks see this test's locals
}

// The vertex buffer is given up for the reset and made again only when the reset succeeds, so
// after a failure the handle is 0 and drawing must cope with that.
TEST_F(DravoScreenTest, FailedResetLeavesNoBufferAndTheTwoDPathSkips) {
  TDravoScreen* s = NewScreen();
  ASSERT_EQ(s->Initialize(), 0);
  auto& n = Null(s);
  n.FailReset = true;
  int inits = 0;
  s->OnInit = [&](TDravoScreen&) { ++inits; };
  EXPECT_NE(s->Reset(), 0);
  EXPECT_EQ(s->VertexBuffer(), 0u);
  EXPECT_EQ(inits, 0);
  TDravoVertex v[4];
  // Cleared so that the count below covers DrawVertices alone.
  n.Calls.clear();
  s->DrawVertices(v, 4);
  EXPECT_EQ(n.CountCalls("LockVertexBuffer"), 0);
  // A later reset succeeds and brings the buffer back.
  n.FailReset = false;
  EXPECT_EQ(s->Reset(), 0);
  EXPECT_NE(s->VertexBuffer(), 0u);
  // Still 1 after two resets: the failed one did not run OnInit.
  EXPECT_EQ(inits, 1);
  // Without a device at all.
  TDravoScreen* none = NewScreen();
  // Without a device Reset returns 1 and has nothing to reset.
  EXPECT_EQ(none->Reset(), 1);
  delete s; // its callbacks see this test's locals
}

// BeginScene picks its branch from the device's status, and EndScene presents only when a scene
// was opened. The test drives Status by hand and watches the counts of resets and presents.
TEST_F(DravoScreenTest, BeginSceneBranches) {
  TDravoScreen* s = NewScreen();
  ASSERT_EQ(s->Initialize(), 0);
  auto& n = Null(s);
  int uninits = 0, inits = 0;
  s->OnUnInit = [&](TDravoScreen&) { ++uninits; };
  s->OnInit = [&](TDravoScreen&) { ++inits; };

  // Usable: a scene opens and EndScene presents.
  s->BeginScene();
  EXPECT_TRUE(s->InScene);
  EXPECT_TRUE(n.InScene);
  s->EndScene();
  EXPECT_FALSE(s->InScene);
  EXPECT_EQ(n.Presents, 1);

  // Lost: nothing, not even a reset.
  n.Status = gfx::DeviceStatus::Lost;
  s->BeginScene();
  EXPECT_FALSE(s->InScene);
  EXPECT_EQ(n.Resets, 0);
  s->EndScene();
  // Still 1: EndScene without an open scene presents nothing.
  EXPECT_EQ(n.Presents, 1);

  // Resettable: the device is reset, the components go round, and still no scene this frame.
  n.Status = gfx::DeviceStatus::NotReset;
  s->BeginScene();
  EXPECT_EQ(n.Resets, 1);
  EXPECT_EQ(uninits, 1);
  EXPECT_EQ(inits, 1);
  EXPECT_FALSE(s->InScene);
  s->EndScene();
  EXPECT_EQ(n.Presents, 1);

  // The next frame draws again.
  s->BeginScene();
  // The test never puts Status back, so it is the successful reset that made the device usable
  // again.
  EXPECT_TRUE(s->InScene);
  delete s; // its callbacks see this test's locals
}

TEST_F(DravoScreenTest, ResetIsRetriedEachFrameUntilItSucceeds) {
  TDravoScreen* s = NewScreen();
  ASSERT_EQ(s->Initialize(), 0);
  auto& n = Null(s);
  n.Status = gfx::DeviceStatus::NotReset;
  n.FailReset = true;
  s->BeginScene();
  s->BeginScene();
  // One attempt per BeginScene, two frames so far.
  EXPECT_EQ(n.Resets, 2);
  EXPECT_FALSE(s->InScene);
  n.FailReset = false;
  s->BeginScene();
  EXPECT_EQ(n.Resets, 3);
  // The third attempt succeeded but opened no scene, so drawing starts only with this fourth call.
  s->BeginScene();
  EXPECT_TRUE(s->InScene);
}

TEST_F(DravoScreenTest, ClearUsesTheDepthBufferSetting) {
  TDravoScreen* s = NewScreen();
  ASSERT_EQ(s->Initialize(), 0);
  auto& n = Null(s);
  s->Clear(0, 0, 0, 255);
  EXPECT_EQ(n.LastClearColor, 0xFF000000u);
  EXPECT_TRUE(n.LastClearDepth);
  // The setting is read at each clear, so switching it off stops depth clearing at once, even
  // though the device was created with a depth buffer.
  s->ZBuffer = false;
  s->Clear(1, 2, 3, 4);
  // The arguments are red, green, blue, alpha, but the packed value has alpha on top: (1, 2, 3, 4)
  // gives 0x04010203.
  EXPECT_EQ(n.LastClearColor, 0x04010203u);
  EXPECT_FALSE(n.LastClearDepth);
}

TEST_F(DravoScreenTest, SetBlendModeTable) {
  TDravoScreen* s = NewScreen();
  ASSERT_EQ(s->Initialize(), 0);
  auto& n = Null(s);
  using namespace gfx::blend;
  struct Case {
    int32_t mode;
    uint32_t src, dst;
  } cases[] = {{1, One, One},
               {2, SrcAlpha, One},
               {3, SrcColor, InvSrcColor},
               {4, SrcColor, One},
               {5, Zero, SrcColor},
               {6, Zero, SrcAlpha},
               {7, Zero, InvSrcColor},
               {8, Zero, InvSrcAlpha},
               {9, InvDestColor, Zero},
               {10, SrcColor, SrcColor},
               {11, DestColor, DestColor},
               {12, InvSrcColor, InvSrcColor},
               {13, InvDestColor, InvDestColor},
               {0, SrcAlpha, InvSrcAlpha},
               {14, SrcAlpha, InvSrcAlpha},
               {99, SrcAlpha, InvSrcAlpha}};
  for (const auto& c : cases) {
    // Written on the device directly, past the screen's cache. If SetBlendMode skipped its work,
    // the 0 would remain and the check would fail.
    s->Device()->SetRenderState(gfx::RS::SrcBlend, 0);
    s->SetBlendMode(c.mode);
    EXPECT_EQ(s->Device()->GetRenderState(gfx::RS::SrcBlend), c.src) << c.mode;
    EXPECT_EQ(s->Device()->GetRenderState(gfx::RS::DestBlend), c.dst) << c.mode;
    // The cache keeps the number that was asked for, even one such as 99 that falls back to
    // ordinary alpha blending.
    EXPECT_EQ(s->BlendModeCache(), c.mode);
  }
  // The cached mode and -1 change nothing.
  n.Calls.clear();
  s->SetBlendMode(99);
  s->SetBlendMode(-1);
  EXPECT_EQ(n.CountCalls("SetRenderState"), 0);
  // The loop ended with 99, so the first call matches the cache; -1 leaves the cache as it was.
  EXPECT_EQ(s->BlendModeCache(), 99);
}

TEST_F(DravoScreenTest, ShowErrorTexts) {
  TDravoScreen* s = NewScreen();
  // With a first argument of 0 there is one box and no exit, and the code comes back as the
  // result.
  EXPECT_EQ(s->ShowError(0, 0x08200003), 0x08200003);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error");
  EXPECT_EQ(boxes.Shown[0].Buttons, app::MsgButtons::OkCancel);
  EXPECT_EQ(boxes.Shown[0].Text, "Could not find any compatible Direct3D\ndevices.");
  EXPECT_TRUE(boxes.Exits.empty());

  // Codes are compared in 64 bits. The two memory errors match only when sign-extended:
  // -(0x100000000 - 0x8007000E) is 0xFFFFFFFF8007000E, while plain 0x8007000E has a high half of 0
  // and gets the generic text. The 0x82000001 family is the other way round: it matches as a
  // positive number, and 0x182000001 does not.
  struct Case {
    int64_t code;
    const char* text;
  } cases[] = {
      {0x82000001, "Could not initialize Direct3D. You may\nwant to check that the latest "
                   "version of\nDirectX is correctly installed on your\nsystem.  Also make sure "
                   "that this program\nwas compiled with header files that match\nthe installed "
                   "DirectX DLLs."},
      {0x8200000C, "Could not reset the Direct3D device."},
      {0x82000005, "No hardware-accelerated Direct3D devices\nwere found."},
      {-int64_t(0x100000000LL - 0x8007000ELL), "Not enough memory."},
      {-int64_t(0x100000000LL - 0x8876017CLL), "Not enough video memory."},
      {0x8007000E, "Generic application error."}, // a high half of 0 is not the system code
      {0x182000001LL, "Generic application error."},
      {1, "Generic application error."},
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenErrorText(c.code), c.text) << c.code;

  boxes.Shown.clear();
  // A first argument of 1 adds the closing box and asks for exit code 1. The result is the low 32
  // bits, which are negative as an int32_t.
  EXPECT_EQ(s->ShowError(1, 0x82000001), int32_t(0x82000001u));
  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[1].Text, "This application will now exit.");
  EXPECT_EQ(boxes.Exits, std::vector<int>{1});

  boxes.Shown.clear();
  // A first argument of 2 adds a notice after the error text; code 5 has no text of its own.
  s->ShowError(2, 5);
  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[1].Text, "Switching to the reference rasterizer,\na software device "
                                 "that implements the entire\nDirect3D feature set, but runs "
                                 "very slowly.");
  EXPECT_EQ(s->ShowError(3, -1), -1);
}

TEST_F(DravoScreenTest, DeviceCreationRetriesOnceThenEnds) {
  failCreate = true;
  TDravoScreen* s = NewScreen();
  s->Initialize();
  // The hardware attempt fails, RenderMode becomes rmSoftware, and one more attempt is made with
  // that.
  EXPECT_EQ(factoryCalls, 2);
  EXPECT_EQ(s->RenderMode, rmSoftware);
  ASSERT_GE(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[0].Text, "Could not find any compatible Direct3D\ndevices.");
  EXPECT_EQ(boxes.Shown[1].Text, "This application will now exit.");
  // Only the first exit code is checked, since the recording handler returns and the screen may go
  // on to report more.
  ASSERT_FALSE(boxes.Exits.empty());
  EXPECT_EQ(boxes.Exits[0], 1);
  EXPECT_FALSE(s->IsActive());

  // No retry from the reference or software modes.
  factoryCalls = 0;
  TDravoScreen* r = NewScreen();
  // Only hardware mode has a retry, so a start from reference mode makes a single attempt and
  // CreateDevice returns 1.
  r->RenderMode = rmReference;
  EXPECT_EQ(r->CreateDevice(), 1);
  EXPECT_EQ(factoryCalls, 1);
}

TEST_F(DravoScreenTest, UnreadableCapabilitiesEndWithTheGenericBox) {
  failCaps = true;
  TDravoScreen* s = NewScreen();
  s->Initialize();
  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[0].Text, "Generic application error.");
  EXPECT_EQ(boxes.Shown[1].Text, "This application will now exit.");
  EXPECT_EQ(boxes.Exits, std::vector<int>{1});
  // The factory did deliver a device, but the screen does not keep one whose capabilities it
  // cannot read.
  EXPECT_FALSE(s->Device());
}

// Clients are inserted both before and after the screen, in mixed kinds. The shared log then shows
// the order of the screen's passes as well as the order within each pass.
TEST_F(DravoScreenTest, ComponentWalkInInsertionOrder) {
  using K = TDravoScreenClient::TKind;
  std::vector<std::string> log;
  new FakeClient(owner.get(), K::Input, "input", &log);
  new FakeClient(owner.get(), K::BitmapFont, "font1", &log);
  TDravoScreen* s = NewScreen();
  auto* list1 = new FakeClient(owner.get(), K::ImageList, "list1", &log);
  auto* video = new FakeClient(owner.get(), K::Video, "video", &log);
  auto* input2 = new FakeClient(owner.get(), K::Input, "input2", &log);
  new FakeClient(owner.get(), K::ImageList, "list2", &log);
  // Inserted after the screen: linked, except kinds the screen does not link.
  EXPECT_EQ(list1->screen, s);
  EXPECT_EQ(video->screen, s);
  // Not linked, yet the walk below still calls its init: linking and walking are separate.
  EXPECT_EQ(input2->screen, nullptr);

  ASSERT_EQ(s->Initialize(), 0);
  // Two passes: first the image lists create their textures, then the other kinds are initialised
  // in insertion order. So list2 comes before input, although it was inserted last.
  EXPECT_EQ(log, (std::vector<std::string>{"list1.create", "list2.create", "input.init",
                                           "font1.init", "video.init", "input2.init"}));
  log.clear();
  ASSERT_EQ(s->Reset(), 0);
  // Going down, the font and the video are uninitialised before the image lists release their
  // textures, and input clients get no uninit. Coming up repeats the order of Initialize.
  EXPECT_EQ(log,
            (std::vector<std::string>{"font1.uninit", "video.uninit", "list1.release",
                                      "list2.release", "list1.create", "list2.create", "input.init",
                                      "font1.init", "video.init", "input2.init"}));
  // The screen leaving unlinks the components.
  delete s;
  // The client itself lives on, since the owner holds it and not the screen.
  EXPECT_EQ(list1->screen, nullptr);
}

TEST_F(DravoScreenTest, DestructionReleasesTheDevice) {
  TDravoScreen* s = NewScreen();
  ASSERT_EQ(s->Initialize(), 0);
  std::vector<std::string> order;
  s->OnUnInit = [&](TDravoScreen&) { order.push_back("uninit"); };
  // The check inside the callback pins the order: OnUnInit runs first, then the device goes, then
  // OnDestroy sees a screen without a device.
  s->OnDestroy = [&](TDravoScreen& sc) {
    order.push_back("destroy");
    EXPECT_FALSE(sc.Device());
  };
  delete s;
  EXPECT_EQ(order, (std::vector<std::string>{"uninit", "destroy"}));
}

TEST_F(DravoScreenTest, PrimitivesLinkToTheScreen) {
  // Made before the screen, so the link must come from the screen finding components already
  // there; the one made after it is linked on insertion.
  auto* before = new TDravoPrimitives(owner.get());
  TDravoScreen* s = NewScreen();
  auto* after = new TDravoPrimitives(owner.get());
  EXPECT_EQ(before->DravoScreen, s);
  EXPECT_EQ(after->DravoScreen, s);
  EXPECT_TRUE(after->Filled);
  auto& v = after->Vertices();
  // One more than a million, so index 1,000,000 is valid.
  ASSERT_EQ(v.size(), 1000001u);
  EXPECT_FLOAT_EQ(v[1000000].RHW, 1.0f);
  EXPECT_FLOAT_EQ(v[2].U, 1.0f);
  EXPECT_FLOAT_EQ(v[2].V, 1.0f);
  EXPECT_FLOAT_EQ(v[3].U, 0.0f);
  EXPECT_FLOAT_EQ(v[3].V, 1.0f);
  EXPECT_FLOAT_EQ(v[4].U, 0.0f);
  EXPECT_EQ(v[5].Color, 0u);
  delete s;
  EXPECT_EQ(before->DravoScreen, nullptr);
}

TEST_F(DravoScreenTest, DrawVerticesTintsRotatesAndLoads) {
  TDravoScreen* s = NewScreen();
  ASSERT_EQ(s->Initialize(), 0);
  s->SetColor(0x80FF8000);
  s->CenterX = 10;
  s->CenterY = 20;
  s->OffsetX = 5;
  s->OffsetY = -5;
  s->ScaleX = 2;
  s->ScaleY = 3;
  s->Rotation = 90;
  // DrawVertices changes the caller's array in place, which is why the results are read from v.
  // Drawing the same array twice would transform and tint it twice.
  TDravoVertex v[2];
  v[0] = {11, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0};
  v[1] = {10, 22, 0.5f, 1, 0x80808080, 1, 1};
  s->DrawVertices(v, 2);
  // 90 degrees: (dx, dy) -> (-sy*dy, sx*dx).
  EXPECT_NEAR(v[0].X, 5 + 10 + 0, 1e-4);
  EXPECT_NEAR(v[0].Y, -5 + 20 + 2, 1e-4);
  EXPECT_NEAR(v[1].X, 5 + 10 - 6, 1e-4);
  EXPECT_NEAR(v[1].Y, -5 + 20 + 0, 1e-4);
  // Full white under the tint 0x80FF8000: 255 * 255 div 256 is 0xFE for red, 255 * 128 div 256 is
  // 0x7F for alpha and green, and blue is 0.
  EXPECT_EQ(v[0].Color, 0x7FFE7F00u); // channel * tint div 256
  EXPECT_EQ(v[1].Color, 0x407F4000u);
  auto& n = Null(s);
  const auto* bytes = n.BufferBytes(s->VertexBuffer());
  // The buffer holds the vertices after the transform, byte for byte: two of 28 bytes, hence the
  // lock of 56.
  EXPECT_EQ(std::memcmp(bytes->data(), v, sizeof v), 0);
  EXPECT_EQ(n.StreamSource(), s->VertexBuffer());
  EXPECT_EQ(n.CountCalls("LockVertexBuffer(" + std::to_string(s->VertexBuffer().Value) +
                         ", 0, 56, discard)"),
            1);
  // More than the buffer holds is not loaded.
  std::vector<TDravoVertex> many(32769);
  n.Calls.clear();
  s->DrawVertices(many.data(), int32_t(many.size()));
  // 32,769 is one vertex past the capacity, and the whole load is skipped rather than cut short.
  EXPECT_EQ(n.CountCalls("LockVertexBuffer"), 0);
}

TEST_F(DravoScreenTest, ScreenshotIsSavedAtEndScene) {
  TDravoScreen* s = NewScreen();
  s->Width = 8;
  s->Height = 4;
  ASSERT_EQ(s->Initialize(), 0);
  auto file = std::filesystem::temp_directory_path() / "tarn_screen_shot.bmp";
  // Removes a leftover from an earlier run, which could otherwise pass for the new screenshot.
  std::filesystem::remove(file);
  // This only notes the request; the file is written when the scene ends.
  s->TakeScreenshot(file.string());
  s->BeginScene();
  s->Clear(0x11, 0x22, 0x33, 255);
  s->EndScene();
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  // A 54 byte header, then 4 rows of 8 pixels at 3 bytes. A row is 24 bytes, already a multiple of
  // 4, so it needs no padding: 150 bytes in all.
  ASSERT_EQ(data.size(), 54u + 8 * 3 * 4);
  EXPECT_EQ(data[0], 'B');
  // Pixels are stored blue first, so the clear colour's 0x33 comes at offset 54 and its red 0x11
  // at 56.
  EXPECT_EQ(uint8_t(data[54]), 0x33);
  EXPECT_EQ(uint8_t(data[56]), 0x11);
  std::filesystem::remove(file);
}

// A screenshot that cannot be written is reported once and not tried again every frame; an
// existing file is replaced whole.
TEST_F(DravoScreenTest, FailedScreenshotIsReportedOnceAndNotRetried) {
  TDravoScreen* s = NewScreen();
  s->Width = 8;
  s->Height = 4;
  ASSERT_EQ(s->Initialize(), 0);
  auto file = std::filesystem::temp_directory_path() / "tarn-no-such-folder" / "shot.bmp";
  s->TakeScreenshot(file.string());
  testing::internal::CaptureStderr();
  for (int k = 0; k < 3; ++k) {
    s->BeginScene();
    s->EndScene();
  }
  // Three frames ran inside the capture, so an exact match with one message proves that the
  // request was dropped after the first failure.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Screenshot not saved: " + file.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(file));

  auto old = std::filesystem::temp_directory_path() / "tarn_screen_shot_old.bmp";
  // The temporary stream closes at the end of this statement, so all 10,000 bytes are on disk
  // before the screenshot is taken.
  std::ofstream(old, std::ios::binary) << std::string(10000, 'x');
  s->TakeScreenshot(old.string());
  s->BeginScene();
  s->EndScene();
  // 150 bytes and not 10,000: nothing of the old content is left behind the new picture.
  EXPECT_EQ(std::filesystem::file_size(old), 54u + 8 * 3 * 4);
  std::filesystem::remove(old);
}

} // namespace

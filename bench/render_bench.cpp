// The renderer's cost per frame: the showcase map and a crowded scene on the null device (CPU
// only), and the showcase on the GL device at 800x600 (offscreen Mesa).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMesh.h"
#include "engine/Vessa3DMeshInfo.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DParticles.h"
#include "engine/Vessa3DRender.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/null_device.h"
#include "platform/rtl/random.h"
// The offscreen context of the pixel tests.
#include "tests/support/gl_context.cpp"
#include "tests/support/temp_folder.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace {

// Measures rendering at two levels: whole engine scenes held by a Bed, and one sphere scene drawn
// through the device layer and again through plain OpenGL. A Bed installs a device factory, starts
// the engine on the null or GL device and undoes the global pointers when it goes. The null-device
// runs share TimeFrames, which times the renderer alone, while the GL runs read the picture back
// so that the drawing is finished inside the timed region. The two sphere runs share their
// geometry, places, texture and light values, and report covered pixels so their pictures can be
// compared.
std::string DataFolder() {
  return BundledData(app::ExeFolder()).string() + "/";
}

// An engine on a device made by the factory; the form goes first at the end, as in the game.
struct Bed {
  // Declared first and so destroyed last: the log form is still there while the destructor body
  // takes down the form and the engine.
  std::unique_ptr<TVessa3DLogForm> log = std::make_unique<TVessa3DLogForm>(nullptr);
  std::unique_ptr<app::Form> form;
  std::unique_ptr<TVessa3D_Engine> engine;
  // Not owned: the factory sets it to the device it hands over. It stays null on the GL path, so
  // TimeFrames, which reads it unchecked, is for null-device beds.
  gfx::NullDevice* null = nullptr;

  Bed(bool gl, int width, int height) {
    Vessa3DLogForm = log.get();
    // The factory captures this, so it must be in place before the engine makes its device and
    // must be removed before the Bed is gone. The GL branch builds on the current context, which
    // the caller has to create first.
    TDravoScreen::SetDeviceFactory([this, gl](TDravoScreen& s) -> std::unique_ptr<gfx::Device> {
      gfx::PresentParams p;
      p.Width = s.Width;
      p.Height = s.Height;
      if (gl) {
        std::string error;
        return gfx::CreateGLDeviceOnCurrentContext(p, error);
      }
      auto dev = std::make_unique<gfx::NullDevice>(p);
      // State changes are not recorded, but draws still are, because TimeFrames counts them. That
      // is why Forget has to empty the lists after each frame.
      dev->RecordStates = false;
      null = dev.get();
      return dev;
    });
    form = std::make_unique<app::Form>(nullptr, "bench", width, height);
    engine = std::make_unique<TVessa3D_Engine>(form.get(), DataFolder());
    // The global is set before Init, so code that reaches the engine through it during start-up
    // finds this one.
    Engine = engine.get();
    engine->Init(form.get(), width, height, 32);
    engine->AmbientColor = TColor4{0.5f, 0.5f, 0.5f, 0};
    engine->Render->Sky = true;
  }
  ~Bed() {
    // The scene is cleared while the form and the engine both still exist; the globals are reset
    // only after their objects are gone.
    engine->Clear();
    form.reset();
    engine.reset();
    Engine = nullptr;
    TDravoScreen::SetDeviceFactory(nullptr);
    Vessa3DLogForm = nullptr;
  }
  void Forget() {
    if (!null) return;
    null->Draws.clear();
    null->Calls.clear();
  }
  void Warm() {
    for (int i = 0; i < 30; ++i) Frame(); // the emitters fill their pools
  }
  void Frame() {
    engine->BeginScene();
    engine->Frame(1.0f / 60);
    engine->EndScene();
    Forget();
  }
};

// Times the renderer's frame on the null device and reports one frame's triangles and draws.
void TimeFrames(benchmark::State& state, Bed& bed) {
  // Only the renderer runs here, with no time step passed in, so the cost of stepping the scene
  // stays out of the figure. Forget keeps the recorded draws from piling up over the iterations.
  for (auto _ : state) {
    bed.engine->Render->Render();
    bed.Forget();
  }
  // The loop leaves the draw list empty, so one more frame is rendered to be counted. The counters
  // must be read before the Forget below, or draws would be 0.
  bed.engine->Render->Render();
  state.counters["triangles"] = double(bed.engine->Render->GetPolyCount());
  state.counters["draws"] = double(bed.null->Draws.size());
  bed.Forget();
}

void BM_ShowcaseFrameNullDevice(benchmark::State& state) {
  Bed bed(false, 800, 600);
  if (!bed.engine->LoadMap("Maps\\Intro.map")) state.SkipWithError("no showcase map");
  bed.Warm();
  TimeFrames(state, bed);
}
BENCHMARK(BM_ShowcaseFrameNullDevice)->Unit(benchmark::kMicrosecond);

// 500 placed meshes and 5,000 camera-facing particles, all in view.
void BM_Render500Meshes5000Particles(benchmark::State& state) {
  Bed bed(false, 800, 600);
  auto& ml = *bed.engine->Geometry->MeshList;
  int32_t m = ml.GetMesh("Meshes\\DemoRock.mesh");
  if (m < 0) state.SkipWithError("no demo mesh");
  rtl::RandSeed(7);
  for (int i = 0; i < 500; ++i) {
    auto info = std::make_unique<TVessa3D_MeshInfo>("m" + std::to_string(i), i + 1);
    info->MeshIndex = m;
    // All 500 placements point at one mesh that the mesh list owns; MeshIndex and Mesh must name
    // the same entry.
    info->Mesh = ml.Meshes[size_t(m)].get();
    info->Pos = MakeVec3(RandomRangeFloat(-800, 800), RandomRangeFloat(-600, 600),
                         RandomRangeFloat(900, 3000));
    info->Scale = MakeVec3(1, 1, 1);
    info->Ready = true;
    ml.Infos.push_back(std::move(info));
  }
  auto& pe = *bed.engine->ParticleEngine;
  for (int e = 0; e < 10; ++e) {
    auto& em = *pe.Emitters[size_t(pe.AddEmitter("e" + std::to_string(e)))];
    em.SetMaxParticles(500);
    // The particles are written straight into the pools, 10 * 500 = 5,000 of them, instead of
    // being spawned. This run therefore calls neither Warm nor Frame, which would step the
    // emitters and change the set.
    for (auto& p : em.Particles) {
      p.Alive = true;
      p.Pos = MakeVec3(RandomRangeFloat(-300, 300), RandomRangeFloat(-200, 200), 600);
      p.Scale = MakeVec3(5, 5, 5);
      p.Color = TColor4{255, 128, 64, 255};
    }
  }
  bed.engine->Camera->ApplyProjection(bed.engine->Screen);
  TimeFrames(state, bed);
}
BENCHMARK(BM_Render500Meshes5000Particles)->Unit(benchmark::kMicrosecond);

void BM_ShowcaseFrameGL800x600(benchmark::State& state) {
  // Declared before the Bed so that it is destroyed after it: the GL device needs this context
  // from its creation to its end.
  tarn_test::GLContext ctx;
  if (!ctx.Ok()) {
    state.SkipWithError(("no offscreen GL: " + ctx.Error()).c_str());
    return;
  }
  Bed bed(true, 800, 600);
  if (!bed.engine->LoadMap("Maps\\Intro.map")) state.SkipWithError("no showcase map");
  bed.Warm();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  for (auto _ : state) {
    bed.Frame();
    // Waits for the frame, as a present to the screen would.
    bed.engine->Screen->Device()->ReadBackBuffer(pixels, w, h);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is used because the wait for the read-back may be spent outside this thread's CPU
// time. It also becomes the base of the fps rate: 200 frames in 4 s give 50.
BENCHMARK(BM_ShowcaseFrameGL800x600)->Unit(benchmark::kMillisecond)->UseRealTime();

// ------------------------------------------------------------------ sphere scene
// 500 placed copies of one 320-triangle textured sphere, one point light, 800x600: through the
// device layer, and through the driver's own fixed-function pipeline (a compatibility-profile
// context) with the same triangles, light and texture. Mesh files list the corners of every
// triangle, so both get the sphere as 960 corners in one vertex buffer.

struct SphereVertex {
  // Byte offsets are 0 for the position, 12 for the normal, 24 for the colour and 28 for the
  // texture coordinates, 36 in all. The fixed-function path repeats 12 and 28 as literals, so a
  // change here must be made there too.
  float x, y, z, nx, ny, nz;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(SphereVertex) == 36);

std::vector<SphereVertex> SphereCorners(float radius) {
  const int slices = 16, stacks = 11; // 2 * 16 pole triangles + 2 * 16 * 9 = 320
  auto at = [&](int i, int j) {
    float th = float(j) / stacks * 3.14159265f, ph = float(i) / slices * 6.2831853f;
    float nx = std::sin(th) * std::cos(ph), ny = std::cos(th), nz = std::sin(th) * std::sin(ph);
    return SphereVertex{nx * radius, ny * radius,       nz * radius,      nx, ny, nz,
                        0xFFFFFFFFu, float(i) / slices, float(j) / stacks};
  };
  std::vector<SphereVertex> v;
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      // a and b are the upper corners of a cell, d and c the lower ones. In the first row a and b
      // meet at the pole, and in the last row c and d do, so the triangle that would have no area
      // is left out there. Column 16 repeats the positions of column 0 with u = 1 instead of 0,
      // which closes the texture seam.
      SphereVertex a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      if (j != 0) v.insert(v.end(), {a, c, b});
      if (j != stacks - 1) v.insert(v.end(), {a, d, c});
    }
  return v;
}

std::vector<glm::vec3> SpherePlaces() {
  std::vector<glm::vec3> p;
  // Seeding here gives both sphere runs the same 500 places, whichever of them runs first.
  rtl::RandSeed(7);
  for (int i = 0; i < 500; ++i) {
    // x and y come from separate declarators and z from a later statement, so the order of the
    // random draws is fixed; three calls in one argument list could be evaluated in any order.
    float x = RandomRangeFloat(-700, 700), y = RandomRangeFloat(-500, 500);
    p.push_back(glm::vec3(x, y, RandomRangeFloat(1000, 3000)));
  }
  return p;
}

uint32_t Checker(int x, int y) {
  // Squares are 8 texels wide: (9, 3) gives 1 + 0, odd, so the first colour; (9, 9) gives 2, so
  // the second. The words are ARGB, which lie in little-endian memory as the B, G, R, A bytes the
  // GL upload names.
  return ((x / 8 + y / 8) & 1) ? 0xFFE0C080u : 0xFF406080u;
}

constexpr float kSphereRadius = 40;
const glm::vec3 kLightPos(0, 300, 1200);
// Only the device layer takes a range. The farthest sphere centre is about 2,090 from the light
// (700 across, 800 down, 1,800 deep), so the limit cuts nothing off and the OpenGL path can do
// without it.
constexpr float kLightRange = 5000;

// Pixels not of the clear colour: both paths must draw about the same picture.
int Covered(const std::vector<uint32_t>& px) {
  int n = 0;
  // The mask drops alpha, so the opaque black of the clear, 0xFF000000, counts as empty.
  for (uint32_t c : px) n += (c & 0xFFFFFF) != 0;
  return n;
}

void BM_SphereSceneDeviceLayer(benchmark::State& state) {
  tarn_test::GLContext ctx;
  if (!ctx.Ok()) {
    state.SkipWithError(("no offscreen GL: " + ctx.Error()).c_str());
    return;
  }
  gfx::PresentParams pp;
  pp.Width = 800;
  pp.Height = 600;
  std::string error;
  auto dev = gfx::CreateGLDeviceOnCurrentContext(pp, error);
  if (!dev) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<SphereVertex> corners = SphereCorners(kSphereRadius);
  int bytes = int(corners.size() * sizeof(SphereVertex));
  gfx::BufferId vb = dev->CreateVertexBuffer(bytes, gfx::VertexLayout::Mesh, false, "sphere");
  std::memcpy(dev->LockVertexBuffer(vb, 0, 0, false), corners.data(), size_t(bytes));
  dev->UnlockVertexBuffer(vb);
  gfx::TextureDesc td;
  td.Width = td.Height = 64;
  gfx::TextureId tex = dev->CreateTexture(td, "checker");
  gfx::LockedRect lr;
  dev->LockTexture(tex, 0, lr);
  // Rows lie Pitch bytes apart, which may be more than 64 * 4 = 256, so the row start is found in
  // bytes before the cast to texels.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      reinterpret_cast<uint32_t*>(lr.Bits + y * lr.Pitch)[x] = Checker(x, y);
  dev->UnlockTexture(tex, 0);
  // The states the renderer sets for a lit, textured mesh.
  dev->SetRenderState(gfx::RS::Lighting, 1);
  dev->SetRenderState(gfx::RS::ColorVertex, 0);
  dev->SetRenderState(gfx::RS::NormalizeNormals, 1);
  // 0x40 of 255 is about 0.251, the counterpart of the 0.25 ambient in the OpenGL path.
  dev->SetRenderState(gfx::RS::Ambient, 0xFF404040u);
  gfx::Material m;
  dev->SetMaterial(m);
  gfx::Light l;
  // With constant attenuation 0 and linear 1 the light falls off as 1/distance, so a diffuse of
  // 255 is full strength at distance 255 and half at 510. The OpenGL path sets the same three
  // values.
  for (int i = 0; i < 4; ++i) l.Diffuse[i] = 255;
  l.Position[0] = kLightPos.x;
  l.Position[1] = kLightPos.y;
  l.Position[2] = kLightPos.z;
  l.Range = kLightRange;
  l.Attenuation0 = 0;
  l.Attenuation1 = 1;
  dev->SetLight(0, l);
  dev->LightEnable(0, true);
  dev->SetTexture(0, tex);
  dev->SetSamplerState(0, gfx::SS::MinFilter, gfx::filter::Linear);
  dev->SetSamplerState(0, gfx::SS::MagFilter, gfx::filter::Linear);
  dev->SetTransform(gfx::Transform::View, glm::mat4(1));
  // The ZO form maps depth to 0..1, as the device layer's projection expects; the OpenGL path uses
  // the NO form for its -1..1 range.
  dev->SetTransform(gfx::Transform::Projection,
                    glm::perspectiveLH_ZO(glm::pi<float>() / 4, 800.0f / 600.0f, 1.0f, 5000.0f));
  dev->SetStreamSource(vb, sizeof(SphereVertex));
  dev->SetVertexLayout(gfx::VertexLayout::Mesh);
  std::vector<glm::vec3> places = SpherePlaces();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  auto frame = [&] {
    dev->BeginScene();
    dev->Clear(true, true, 0xFF000000u);
    for (const glm::vec3& p : places) {
      dev->SetTransform(gfx::Transform::World, glm::translate(glm::mat4(1), p));
      // The count is in triangles, 960 / 3 = 320, whereas glDrawArrays in the other path takes the
      // 960 corners.
      dev->DrawPrimitive(gfx::Primitive::TriangleList, 0, int(corners.size() / 3));
    }
    dev->EndScene();
    dev->ReadBackBuffer(pixels, w, h); // waits for the frame
  };
  // An untimed frame takes the first-use costs out of the measurement and fills the pixels.
  frame();
  for (auto _ : state) frame();
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["covered"] = Covered(pixels);
}
// The driver may draw on threads of its own; process CPU time includes their work, and wall time
// the wait for them.
BENCHMARK(BM_SphereSceneDeviceLayer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The same scene through the fixed-function pipeline of a compatibility-profile context.
void BM_SphereSceneFixedFunction(benchmark::State& state) {
  EGLDisplay dpy =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor) || !eglBindAPI(EGL_OPENGL_API)) {
    state.SkipWithError("no surfaceless EGL display");
    return;
  }
  // A surface type of 0 asks for no kind of surface. Left out, it would default to window support,
  // which a surfaceless display need not offer.
  const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // A missing config is not yet a failure: the context is then requested without one, and the
  // check after its creation decides.
  if (!eglChooseConfig(dpy, configAttrs, &config, 1, &count) || count < 1) config = nullptr;
  const EGLint ctxAttrs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                             EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttrs);
  if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    state.SkipWithError("no compatibility-profile context");
    return;
  }
  {
    GLuint fbo, color, depth;
    // The context is made current without a surface, so there is no default framebuffer to draw
    // to; this one supplies the 800x600 colour and depth buffers.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 800, 600);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 800, 600);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, 800, 600);

    std::vector<SphereVertex> corners = SphereCorners(kSphereRadius);
    GLuint vbo;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(SphereVertex)), corners.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(SphereVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // With a buffer bound to GL_ARRAY_BUFFER these pointers are offsets into it, so the bind above
    // has to come first.
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(0));
    glNormalPointer(GL_FLOAT, stride, reinterpret_cast<void*>(12));
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void*>(28));

    std::vector<uint32_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) texels[size_t(y * 64 + x)] = Checker(x, y);
    GLuint tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    // There is one mip level, and OpenGL's default minifying filter expects a full chain; without
    // this line the texture would be incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT); // the left-handed projection mirrors the winding
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    const float ambient[4] = {0.25f, 0.25f, 0.25f, 1}, white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glEnable(GL_LIGHT0);
    const float diffuse[4] = {255, 255, 255, 255}, zero[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 0);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(glm::value_ptr(
        glm::perspectiveLH_NO(glm::pi<float>() / 4, 800.0f / 600.0f, 1.0f, 5000.0f)));
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light position by the modelview matrix current at the call. The identity
    // must be loaded before it, and the sphere matrices loaded later do not move the light.
    glLoadIdentity();
    const float lp[4] = {kLightPos.x, kLightPos.y, kLightPos.z, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, lp); // eye space: the view is the identity

    std::vector<glm::vec3> places = SpherePlaces();
    // Sized up front because glReadPixels writes 800 * 600 words into it and cannot grow it.
    std::vector<uint32_t> pixels(800 * 600);
    auto frame = [&] {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      for (const glm::vec3& p : places) {
        // Loading replaces the previous sphere's matrix, so the offsets do not add up; the view is
        // the identity and needs no multiplying in.
        glLoadMatrixf(glm::value_ptr(glm::translate(glm::mat4(1), p)));
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(corners.size()));
      }
      // Returns once the frame is drawn, matching the read-back in the device-layer run. Rows
      // arrive bottom first, which makes no difference to a pixel count.
      glReadPixels(0, 0, 800, 600, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    };
    frame();
    for (auto _ : state) frame();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["covered"] = Covered(pixels);
    // The GL objects are deleted while their context is still current; after that the context is
    // released and destroyed.
    glDeleteTextures(1, &tex);
    glDeleteBuffers(1, &vbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
  }
  eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(dpy, ctx);
}
BENCHMARK(BM_SphereSceneFixedFunction)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();

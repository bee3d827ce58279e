// The device in a real window: a lit, textured, spinning cube and a blended quad, drawn through
// the screen for a number of frames; the last frame is saved as a BMP.
//   gfx_demo [FRAMES [SCREENSHOT.bmp]]
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "kit/DravoScreen.h"
#include "platform/app/app.h"

namespace {

// Nine four-byte fields make 36 bytes, the stride given to SetStreamSource. The vertices are
// written straight into buffer memory, so field order and size must stay in step with
// VertexLayout::Mesh.
struct MeshVertex {
  float X, Y, Z, NX, NY, NZ;
  uint32_t Color;
  float U, V;
};

struct ScreenVertex {
  float X, Y, Z, Rhw;
  uint32_t Color;
  float U, V;
};

// A unit cube, two triangles per face, outward normals, clockwise seen from outside.
void BuildCube(MeshVertex* out) {
  // Six faces of six corners fill 36 entries, so out needs room for that many.
  const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  int k = 0;
  for (const auto& f : n) {
    glm::vec3 N(f[0], f[1], f[2]);
    // up must not be parallel to N, or the cross product is zero and the face shrinks to a line.
    // The two Y faces therefore take Z.
    glm::vec3 up = std::abs(N.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::vec3 right = glm::cross(N, up); // left-handed: clockwise from outside
    // For N = (0, 0, -1), right is (1, 0, 0), so c runs top left, top right, bottom left, bottom
    // right as the camera at z = -3 sees it, and corners 0, 1, 2 go clockwise.
    glm::vec3 c[4] = {N - right + up, N + right + up, N - right - up, N + right - up};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const int tri[6] = {0, 1, 2, 2, 1, 3};
    for (int i : tri) {
      glm::vec3 p = c[i] * 0.5f;
      out[k++] = {p.x, p.y, p.z, N.x, N.y, N.z, 0xFFFFFFFF, uv[i][0], uv[i][1]};
    }
  }
}

void Usage(FILE* to) {
  std::fprintf(to, "usage: gfx_demo [FRAMES [SCREENSHOT.bmp]]\n"
                   "Draws FRAMES frames (default 120) of a spinning cube in a window and saves\n"
                   "the last one as a 24-bit BMP file, whatever the file's name ends in.\n");
}

} // namespace

// Returns 2 for bad arguments, 1 when the display or screen fails to start or the screenshot is
// missing, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc > 1 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    Usage(stdout);
    return 0;
  }
  int frames = 120;
  if (argc > 1) {
    const char* end = argv[1] + std::strlen(argv[1]);
    auto [at, ec] = std::from_chars(argv[1], end, frames);
    // from_chars stops at the first character that is no digit, so "12x" leaves at short of end
    // and is refused, as are 0, negative and overflowing numbers.
    if (ec != std::errc() || at != end || frames < 1 || argc > 3) {
      Usage(stderr);
      return 2;
    }
  }
  std::string shotFile = argc > 2 ? argv[2] : "";
  if (!shotFile.empty()) {
    std::string ext = std::filesystem::path(shotFile).extension().string();
    // tolower is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".bmp")
      std::fprintf(stderr, "gfx_demo: %s is written as BMP all the same\n", shotFile.c_str());
    std::error_code ec;
    // With the old file gone, the check at the end can't mistake it for a new one. The error_code
    // form doesn't throw, and a file that isn't there is no error.
    std::filesystem::remove(shotFile, ec); // what is there afterwards is this run's
  }

  app::Application& application = app::App();
  if (!application.Initialize()) {
    std::fprintf(stderr, "gfx_demo: no display\n");
    return 1;
  }
  auto* form = new app::Form(&application, "Tarn gfx demo", 320, 240, false);
  form->OpenGL = true;
  form->Show();
  auto* screen = new TDravoScreen(form);
  screen->SetWindow(form);
  screen->Width = 320;
  screen->Height = 240;
  screen->Setbpp(32);
  if (screen->Initialize() != 0) return 1;
  gfx::Device& dev = *screen->Device();
  std::printf("gfx_demo: device %s\n", dev.Name().c_str());

  // A green and yellow checker texture.
  gfx::TextureId tex = dev.CreateTexture({8, 8, gfx::Format::ARGB8888, 0, false}, "checker");
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Squares of 4 by 4 texels: at x = 5, y = 2 the sum is 1 + 0, odd, so the texel is yellow.
      bool odd = ((x / 4) + (y / 4)) & 1;
      SetTexturePixel(&dev, tex, x, y, odd ? 0xE0 : 0x40, 0xE0, 0x40, 0xFF);
    }

  gfx::BufferId cube = dev.CreateVertexBuffer(36 * 36, gfx::VertexLayout::Mesh, false, "cube");
  BuildCube(reinterpret_cast<MeshVertex*>(dev.LockVertexBuffer(cube, 0, 0, false)));
  dev.UnlockVertexBuffer(cube);

  for (int frame = 0; frame < frames && !application.Terminated(); ++frame) {
    application.ProcessMessages();
    screen->BeginScene();
    if (!screen->InScene) continue;
    screen->Clear(0, 0, 64, 255);
    if (frame == frames - 1 && !shotFile.empty()) screen->TakeScreenshot(shotFile);

    // The lit, textured cube.
    dev.SetTransform(gfx::Transform::Projection,
                     glm::perspectiveLH_ZO(glm::radians(60.0f), 320.0f / 240.0f, 0.5f, 100.0f));
    dev.SetTransform(gfx::Transform::View,
                     glm::lookAtLH(glm::vec3(0, 0, -3), glm::vec3(0), glm::vec3(0, 1, 0)));
    // The angle follows the frame number and not a clock, so frame 119 stands at 2.38 radians
    // however fast the frames are drawn.
    float a = float(frame) * 0.02f;
    dev.SetTransform(gfx::Transform::World, glm::eulerAngleYXZ(a, 0.5f, 0.0f));
    // The quad below changes lighting, blending and the texture, so the cube sets its own again in
    // each frame.
    dev.SetRenderState(gfx::RS::AlphaBlendEnable, 0);
    dev.SetRenderState(gfx::RS::CullMode, gfx::cull::CCW);
    dev.SetRenderState(gfx::RS::Lighting, 1);
    dev.SetRenderState(gfx::RS::Ambient, 0xFF404040);
    gfx::Material m;
    dev.SetMaterial(m);
    gfx::Light l;
    l.Diffuse[0] = l.Diffuse[1] = l.Diffuse[2] = 1.5f; // falls off as 1/d
    l.Position[0] = 0;
    l.Position[1] = 1;
    l.Position[2] = -3;
    l.Range = 50;
    dev.SetLight(0, l);
    dev.LightEnable(0, true);
    dev.SetTexture(0, tex);
    dev.SetSamplerState(0, gfx::SS::MagFilter, gfx::filter::Point);
    dev.SetSamplerState(0, gfx::SS::MinFilter, gfx::filter::Point);
    dev.SetVertexLayout(gfx::VertexLayout::Mesh);
    dev.SetStreamSource(cube, 36);
    dev.DrawPrimitive(gfx::Primitive::TriangleList, 0, 12);

    // The blended quad, half-transparent red, in the top-left corner.
    dev.SetRenderState(gfx::RS::Lighting, 0);
    dev.SetRenderState(gfx::RS::AlphaBlendEnable, 1);
    // Without the depth test the quad lies over the cube whatever its depth. It must be switched
    // on again afterwards, since the cube's own settings leave ZEnable out.
    dev.SetRenderState(gfx::RS::ZEnable, 0);
    dev.SetTexture(0, 0);
    // Pixel centres lie on whole numbers in this convention, so edges at -0.5 and 79.5 cover
    // exactly columns 0 to 79, and likewise rows 0 to 59.
    ScreenVertex q[4] = {{-0.5f, -0.5f, 0, 1, 0x80FF0000, 0, 0},
                         {79.5f, -0.5f, 0, 1, 0x80FF0000, 1, 0},
                         {-0.5f, 59.5f, 0, 1, 0x80FF0000, 0, 1},
                         {79.5f, 59.5f, 0, 1, 0x80FF0000, 1, 1}};
    screen->DrawVertices(q, 4);
    dev.DrawPrimitive(gfx::Primitive::TriangleStrip, 0, 2);
    dev.SetRenderState(gfx::RS::ZEnable, 1);
    screen->EndScene();
    if (frame % 30 == 0) std::printf("gfx_demo: frame %d\n", frame);
    std::fflush(stdout);
  }
  // Read before the form is deleted, because dev belongs to the screen that goes with it.
  int programs = dev.Stats().ProgramsCompiled;
  delete form; // the screen goes with its form
  std::error_code ec;
  if (!shotFile.empty() && !std::filesystem::is_regular_file(shotFile, ec)) {
    std::fprintf(stderr, "gfx_demo: the screenshot could not be written to %s\n", shotFile.c_str());
    return 1;
  }
  std::printf("gfx_demo: done, %d programs compiled\n", programs);
  std::fflush(stdout);
  return 0;
}

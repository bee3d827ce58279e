// Writes the engine's showcase: its meshes, textures and the intro map. The game's own maps
// come from make_levels. The output
// is the same on every run. Usage: make_demo_data <data folder>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION // in data_kit.h

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Vessa3DUtils.h"
#include "platform/rtl/random.h"
#include "tools/data_kit.h"
#include "tools/engine_demo_texts.h"
#include "tools/tool_args.h"
#include "tools/value_noise.h"

namespace fs = std::filesystem;

namespace {

using kit::Cross;
using kit::Dot;
using kit::EmitterDef;
using kit::EmitterLine;
using kit::Fixed;
using kit::kPi;
using kit::Unit;
using kit::V3;
using kit::Vec;
using kit::WriteText;
using kit::operator+;
using kit::operator-;
using kit::operator*;

// Showcase puts this line ahead of everything else in the map text, even the map info section.
const char* kHeader = "Vessa3D v0.1 Alpha (DX9.2005)";

// The index points into the shape's Points, while the texture coordinates belong to the corner, so
// triangles can share a point and still place it differently in the texture.
struct Corner {
  int Index;
  float U, V;
};
struct Tri {
  Corner C[3];
};
struct Shape {
  std::string Name;
  int Cull = 1; // drawn from both sides
  std::vector<V3> Points;
  std::vector<Tri> Tris;
};

// Winds every triangle so that the engine's face normal, (P0 - P2) x (P1 - P2), points away
// from the centre (or towards it for shapes seen from inside).
void Orient(Shape& s, V3 centre, bool inward) {
  for (Tri& t : s.Tris) {
    V3 p0 = s.Points[size_t(t.C[0].Index)], p1 = s.Points[size_t(t.C[1].Index)],
       p2 = s.Points[size_t(t.C[2].Index)];
    V3 n = Cross(p0 - p2, p1 - p2);
    V3 mid = (p0 + p1 + p2) * (1.0f / 3) - centre;
    // Whole corners are swapped, so a point keeps its texture coordinates. With the centre at the
    // origin, the corners (1,0,0), (0,1,0), (0,0,1) give the normal (1,1,1) and a positive dot
    // product: the triangle stays as it is for an outward shape and is swapped for an inward one.
    if ((Dot(n, mid) < 0) != inward) std::swap(t.C[1], t.C[2]);
  }
}

// Triangles name their points by place in the list (V0, V1 and so on), so Points must be written
// in order with none left out. The closing END} is added here, so callers can join several blocks
// directly.
std::string ObjectBody(const Shape& s, const std::string& header,
                       const std::vector<std::string>& extra = {},
                       const std::vector<std::string>& lmcoor = {}) {
  std::string out = header + "\r\nobject=" + s.Name + "\r\n";
  for (const auto& e : extra) out += e + "\r\n";
  out += "cull=" + std::to_string(s.Cull) + "\r\n";
  // Four points share a line and the last line takes what is left, with the inner limit stopping
  // at the end of the list. 72 points fill 18 lines; the floor's four fill one.
  for (size_t i = 0; i < s.Points.size(); i += 4) {
    out += "vector=";
    for (size_t k = i; k < std::min(s.Points.size(), i + 4); ++k) out += Vec(s.Points[k]) + ";";
    out += "\r\n";
  }
  for (size_t i = 0; i < s.Tris.size(); ++i) {
    out += "vertex=";
    for (const Corner& c : s.Tris[i].C)
      out += "V" + std::to_string(c.Index) + "(" + Fixed(c.U) + "," + Fixed(c.V) + ");";
    out += "\r\n";
    // Lightmap lines belong to triangles by index and must directly follow their vertex line.
    // Meshes pass none, and a triangle past the end of the list gets no line.
    if (i < lmcoor.size()) out += lmcoor[i] + "\r\n";
  }
  return out + "END}\r\n";
}

// Joins the levels into one file in the order given, each led by its own distance. Nothing sorts
// them here, so the caller lists the near level first.
void WriteMesh(const fs::path& path, const std::vector<std::pair<float, Shape>>& levels) {
  std::string out;
  for (const auto& [distance, shape] : levels)
    out += "distance=" + Fixed(distance) + "\r\n" + ObjectBody(shape, "{?MESH");
  WriteText(path, out);
}

// ------------------------------------------------------------------ shapes

// Spherical texture coordinates of a direction.
void SphereUV(V3 d, float& u, float& v) {
  d = Unit(d);
  u = 0.5f + std::atan2(d.z, d.x) / (2 * kPi);
  // The poles lie on the y axis: +y gives v = 0 and -y gives v = 1. Rounding can leave d.y a hair
  // outside -1..1, where acos has no result, hence the clamp. The direction (0,0,1) gives u = 0.5
  // + 0.25 = 0.75 and v = 0.5.
  v = std::acos(std::max(-1.0f, std::min(1.0f, d.y))) / kPi;
}

// Splits the faces of an icosahedron, then pushes its points out to a roughened sphere around the
// origin. Each point costs one random draw even when roughness is 0, so changing the subdivisions
// shifts the draws that follow in the run.
Shape Icosphere(const std::string& name, float radius, int subdivisions, float roughness,
                bool inward, float uvRepeat = 1) {
  const float t = (1 + std::sqrt(5.0f)) / 2;
  std::vector<V3> p = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                       {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int s = 0; s < subdivisions; ++s) {
    std::vector<std::array<int, 3>> next;
    // Adds a point with each call and returns its index, which stays valid when the vector grows.
    // One round turns 12 points and 20 triangles into 72 and 80. Midpoints lie inside the sphere
    // until the loop over p further down moves them out to the radius.
    auto mid = [&](int a, int b) {
      p.push_back((p[size_t(a)] + p[size_t(b)]) * 0.5f);
      return int(p.size()) - 1;
    };
    for (auto& tri : f) {
      int a = mid(tri[0], tri[1]), b = mid(tri[1], tri[2]), c = mid(tri[2], tri[0]);
      // Three triangles at the old corners and one in the middle, all running round in the same
      // direction as the triangle they replace.
      next.push_back({tri[0], a, c});
      next.push_back({tri[1], b, a});
      next.push_back({tri[2], c, b});
      next.push_back({a, b, c});
    }
    f = next;
  }
  Shape s;
  s.Name = name;
  for (V3 q : p) {
    // The draw is centred on zero, so the radius varies to both sides. For radius 60 and roughness
    // 0.35, draws from 0 to 1 give 49.5 to 70.5. Roughness must stay below 2, or a point could
    // reach the origin or pass through it.
    float r = radius * (1 + roughness * (float(rtl::RandomReal()) - 0.5f));
    s.Points.push_back(Unit(q) * r);
  }
  for (auto& tri : f) {
    Tri t;
    for (int k = 0; k < 3; ++k) {
      t.C[k].Index = tri[size_t(k)];
      // p and s.Points hold the same directions at the same indexes, and SphereUV ignores length,
      // so the roughness does not shift the texture.
      SphereUV(p[size_t(tri[size_t(k)])], t.C[k].U, t.C[k].V);
      t.C[k].U *= uvRepeat;
      t.C[k].V *= uvRepeat;
    }
    s.Tris.push_back(t);
  }
  Orient(s, {0, 0, 0}, inward);
  return s;
}

// A tetrahedron around the origin, which must stay inside it because Orient judges the faces from
// there. It takes no random numbers. The debris emitter uses it as its particle mesh.
Shape Spark() {
  Shape s;
  s.Name = "Spark";
  s.Points = {{0, 24, 0}, {-20, -12, -12}, {20, -12, -12}, {0, -12, 24}};
  int f[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  for (auto& tri : f) {
    Tri t;
    // Every face gets the same half of the texture: its corners land on (0,0), (1,0) and (0,1).
    for (int k = 0; k < 3; ++k) t.C[k] = {tri[k], float(k == 1), float(k == 2)};
    s.Tris.push_back(t);
  }
  Orient(s, {0, 0, 0}, false);
  return s;
}

// ------------------------------------------------------------------ textures

struct Image {
  // Rows run one after another without padding, N bytes to a pixel. Set writes three channels
  // whatever N is, so N must be 3 or 4, and it does not check x and y against the size.
  int W, H, N;
  std::vector<uint8_t> Px;
  Image(int w, int h, int n) : W(w), H(h), N(n), Px(size_t(w * h * n)) {}
  void Set(int x, int y, float r, float g, float b, float a = 1) {
    uint8_t* p = &Px[size_t((y * W + x) * N)];
    // Clamping comes before the cast, since a byte would wrap: 1.02 would become 260 and end up as
    // 4. Rounding turns 0.5 into 128.
    auto c = [](float v) { return uint8_t(std::lround(std::max(0.0f, std::min(1.0f, v)) * 255)); };
    p[0] = c(r);
    p[1] = c(g);
    p[2] = c(b);
    if (N == 4) p[3] = c(a);
  }
};

void WritePNG(const fs::path& path, const Image& img) {
  fs::create_directories(path.parent_path());
  // The last argument is the length of a row in bytes, 64 * 3 = 192 for the metal plate. The
  // folder is made first because the image writer only opens the file.
  stbi_write_png(path.string().c_str(), img.W, img.H, img.N, img.Px.data(), img.W * img.N);
  std::printf("%s\n", path.string().c_str());
}

void MakeTextures(const fs::path& dir) {
  {
    Image m(64, 64, 3);
    Noise n(8);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Size and divisor go together: x / 8 runs from 0 to just below 8, the number the noise
        // was built with. The other noise textures here keep the same relation, so change the
        // three values together.
        float v = 0.55f + 0.1f * n.At(float(x) / 8, float(y) / 8);
        // Seams fall on pixels 0 and 32, so the one at the border also separates neighbouring
        // tiles when the texture repeats.
        if (x % 32 == 0 || y % 32 == 0) v *= 0.55f;                                   // plate seams
        // The rivets are set rather than scaled, which hides the noise beneath them. Each 32 pixel
        // plate gets four, at 4 and 28 both ways, clear of the seams.
        if ((x % 32 == 4 || x % 32 == 28) && (y % 32 == 4 || y % 32 == 28)) v = 0.8f; // rivets
        m.Set(x, y, v, v, v * 1.05f);
      }
    WritePNG(dir / "Metal.png", m);
  }
  {
    Image r(64, 64, 3);
    Noise a(4), b(16);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // The coarse noise gives broad patches and the weaker fine one the grain. One brightness
        // drives all three channels, so the hue stays the same brown.
        float v = 0.35f + 0.35f * a.At(float(x) / 16, float(y) / 16) +
                  0.2f * b.At(float(x) / 4, float(y) / 4);
        r.Set(x, y, v * 0.95f, v * 0.78f, v * 0.6f);
      }
    WritePNG(dir / "Rock.png", r);
  }
  {
    Image g(64, 64, 3);
    Noise a(8);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float v = a.At(float(x) / 8, float(y) / 8);
        g.Set(x, y, 0.25f + 0.25f * v, 0.45f + 0.2f * v, 0.15f + 0.1f * v);
      }
    WritePNG(dir / "Ground.png", g);
  }
  {
    Image g(32, 32, 4);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // 15.5 is the middle of pixels 0 to 31. Colour stays white and only alpha fades: the four
        // middle pixels get 233, and the border already rounds to 0, so the sprite shows no square
        // edge.
        float dx = (float(x) - 15.5f) / 16, dy = (float(y) - 15.5f) / 16;
        float f = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
        g.Set(x, y, 1, 1, 1, f * f);
      }
    WritePNG(dir / "Glow.png", g);
  }
  {
    // The floor's baked light: a warm pool under the key light and a red one by the lamp.
    Image l(64, 64, 3);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float u = (float(x) + 0.5f) / 64, v = (float(y) + 0.5f) / 64;
        // The pools follow the lights in Showcase through the floor's 1200 by 3000 units: u =
        // 0.62, v = 0.08 is x = 144, z = 240, near Key, and u = 0.3, v = 0.25 is x = -240, z =
        // 750, near Lamp. The factors set the reach: 1 / 1.2 of the width is 1000 units, 1 / 5 of
        // the length 600. Moving a light or resizing the floor means redoing these numbers.
        float dk = std::hypot((u - 0.62f) * 1.2f, (v - 0.08f) * 5);
        float dr = std::hypot((u - 0.3f) * 1.2f, (v - 0.25f) * 5);
        float k = std::max(0.0f, 1 - dk), r = std::max(0.0f, 1 - dr * 1.5f);
        // Lightmaps are modulated twice over: 0.5 is the surface's own colour.
        l.Set(x, y, 0.18f + 0.35f * k + 0.4f * r, 0.18f + 0.33f * k + 0.06f * r,
              0.22f + 0.28f * k + 0.03f * r);
      }
    WritePNG(dir / "FloorLight.png", l);
  }
}

// ------------------------------------------------------------------ engine test scenes

void WriteImage(const fs::path& path, const Image& img) {
  fs::create_directories(path.parent_path());
  const std::string ext = path.extension().string();
  const std::string f = path.string();
  // The file's extension alone picks the encoder, in lower case, so a caller changes the format by
  // changing the name.
  if (ext == ".png") stbi_write_png(f.c_str(), img.W, img.H, img.N, img.Px.data(), img.W * img.N);
  if (ext == ".jpg") stbi_write_jpg(f.c_str(), img.W, img.H, img.N, img.Px.data(), 90);
  if (ext == ".bmp") stbi_write_bmp(f.c_str(), img.W, img.H, img.N, img.Px.data());
  if (ext == ".tga") stbi_write_tga(f.c_str(), img.W, img.H, img.N, img.Px.data());
  std::printf("%s\n", f.c_str());
}

// The renderer's system textures (a white texel, icons for emitters, lights, sounds and
// triggers), the texture demo's sprites, water and grass, and the hand-written texts of the
// engine's test scenes.
void MakeEngineDemo(const fs::path& data) {
  // Makes the image library write plain TGA data instead of run-length packed data. It is a global
  // setting, so it has to come before the first TGA below.
  stbi_write_tga_with_rle = 0;
  Image white(8, 8, 3);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) white.Set(x, y, 1, 1, 1);
  WriteImage(data / "System" / "Textures" / "White.bmp", white);
  auto disc = [](float r, float g, float b) {
    Image d(32, 32, 4);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        float dist = std::hypot(float(x) - 15.5f, float(y) - 15.5f);
        // Gives the disc an edge one pixel wide instead of a hard step: alpha is 1 up to a
        // distance of 13.5, 0.5 at 14 and 0 from 14.5 on.
        d.Set(x, y, r, g, b, std::max(0.0f, std::min(1.0f, 14.5f - dist)));
      }
    return d;
  };
  WriteImage(data / "System" / "Textures" / "Emitter.tga", disc(0.25f, 0.95f, 0.3f));
  WriteImage(data / "System" / "Textures" / "Light.tga", disc(1, 0.95f, 0.25f));
  WriteImage(data / "System" / "Textures" / "Sound.tga", disc(0.25f, 0.5f, 1));
  WriteImage(data / "System" / "Textures" / "Trigger.tga", disc(0.95f, 0.25f, 0.25f));

  auto sprite = [](int n, float r, float g, float b, float power) {
    Image sp(n, n, 4);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = (float(x) + 0.5f) / float(n) * 2 - 1, dy = (float(y) + 0.5f) / float(n) * 2 - 1;
        // The power shapes the falloff: halfway out, 1.5 leaves 0.35 of the alpha and 3 only
        // 0.125, so the spark looks smaller than the fire at the same size.
        float a = std::pow(std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy)), power);
        sp.Set(x, y, r, g, b, a);
      }
    return sp;
  };
  WriteImage(data / "Textures" / "Particles" / "Fire.png", sprite(32, 1, 0.6f, 0.2f, 1.5f));
  WriteImage(data / "Textures" / "Particles" / "Spark.png", sprite(32, 1, 1, 1, 3));
  Image smoke = sprite(64, 0.7f, 0.7f, 0.7f, 1.2f);
  Noise sn(8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = &smoke.Px[size_t((y * 64 + x) * 4)];
      // Only alpha is broken up, the colour stays even. Noise of 0 keeps half of it and 1 keeps
      // all. The 64 and 4 in the index must match the sprite made above.
      p[3] = uint8_t(float(p[3]) * (0.5f + 0.5f * sn.At(float(x) / 8, float(y) / 8)));
    }
  WriteImage(data / "Textures" / "Particles" / "Smoke.png", smoke);

  // The noises are made inside the loop, so each of the two water pictures has its own pair.
  for (int f = 0; f < 2; ++f) {
    Image w(64, 64, 3);
    Noise a(4), b(16);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float n = a.At(float(x) / 16, float(y) / 16), m = b.At(float(x) / 4, float(y) / 4);
        w.Set(x, y, 0.1f + 0.15f * m, 0.3f + 0.3f * n, 0.5f + 0.3f * m);
      }
    WriteImage(data / "Textures" / "Water" / (f ? "WaterBase2.png" : "WaterBase.png"), w);
  }
  Image ripple(64, 64, 3);
  Noise rn(8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float v = 0.35f + 0.3f * rn.At(float(x) / 8, float(y) / 8);
      ripple.Set(x, y, v, v, v);
    }
  WriteImage(data / "Textures" / "Water" / "WaterRipple.png", ripple);
  Image grass(128, 128, 3);
  Noise g1(8), g2(32);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float n = g1.At(float(x) / 16, float(y) / 16), m = g2.At(float(x) / 4, float(y) / 4);
      grass.Set(x, y, 0.15f + 0.15f * m, 0.35f + 0.25f * n, 0.1f + 0.1f * m);
    }
  WriteImage(data / "Textures" / "Terrain" / "Grass.jpg", grass);
  // WriteText opens files in binary mode, so these texts keep the line ends they have in the
  // table.
  for (const EngineDemoText& t : kEngineDemoTexts) WriteText(data / t.File, t.Text);
}

// ------------------------------------------------------------------ maps

std::string MapInfo(const std::string& name, const std::string& description,
                    const std::string& music) {
  return std::string("{?MAPINFO\r\nmapname=") + name +
         "\r\nmapauthor=T.A.R.N. team\r\nmapcopyrights=Free demo data\r\nmapdescription=" +
         description + "\r\nmapmusic=" + music +
         "\r\nmapextrainfo=none\r\nmapscreenshot=\r\nEND}\r\n";
}

// The floor: one textured, lightmapped quad at height y.
std::string Floor(float y, float halfWidth, float length, const std::string& texture) {
  Shape s;
  s.Name = "Floor";
  s.Points = {
      {-halfWidth, y, 0}, {halfWidth, y, 0}, {halfWidth, y, length}, {-halfWidth, y, length}};
  // Showcase's floor, half width 600 and length 3000, gets 6 repeats across its 1200 units and 30
  // along its length.
  float ru = halfWidth / 100, rv = length / 100; // one texture repeat per 200 units
  // Both triangles are already wound to face up (+y), so Orient is not called. That matters for
  // the lightmap lines below, which list the same points in the same order as these corners;
  // reordering one means reordering the other.
  s.Tris = {{{{0, 0, 0}, {3, 0, rv}, {2, ru, rv}}}, {{{0, 0, 0}, {2, ru, rv}, {1, ru, 0}}}};
  const std::vector<std::string> lm = {"lmcoor=V0(0,0);V3(0,100000);V2(100000,100000);",
                                       "lmcoor=V0(0,0);V2(100000,100000);V1(100000,0);"};
  return ObjectBody(s, "{?OBJECT",
                    {"texture=" + texture, "lightmap=Textures\\Demo\\FloorLight.png"}, lm);
}

// The folders are fixed here, so Showcase and IntroRaiders write out the lines for the ship, the
// sky and the raiders, whose textures lie elsewhere, by hand.
std::string MeshLine(const std::string& name, const std::string& file, const std::string& texture,
                     V3 pos, V3 rot, float scale) {
  return "mesh=" + name + ";meshfile=Meshes\\" + file + ";texture=Textures\\Demo\\" + texture +
         ";pos=" + Vec(pos) + ";rot=" + Vec(rot) + ";scale=" + Vec({scale, scale, scale}) + ";\r\n";
}

std::string LightLine(const std::string& name, V3 pos, float radius, int r, int g, int b) {
  return "light=" + name + ";pos=" + Vec(pos) + ";radius=" + Fixed(radius) +
         ";r=" + std::to_string(r) + ";g=" + std::to_string(g) + ";b=" + std::to_string(b) +
         ";brightness=" + Fixed(256) + ";isdynamic=False;castshadows=False;\r\n";
}

std::string Terrain(V3 location, float size, int cells) {
  std::string s = "{?TERRAIN\r\nname=Hills\r\ntexture=Textures\\Demo\\Ground.png\r\n";
  s += "totalx=" + std::to_string(cells) + "\r\ntotaly=" + std::to_string(cells) + "\r\n";
  s += "location=" + Vec(location) + "\r\nlength=" + Fixed(size) + "\r\nwidth=" + Fixed(size) +
       "\r\n";
  s += "heightmultiplier=1\r\ntextureu=" + Fixed(8) + "\r\ntexturev=" + Fixed(8) + "\r\n";
  Noise n(4);
  s += "heightmap=H";
  // Heights sit on the corners of the cells, one more than the cells each way: 16 cells need 17 *
  // 17 = 289.
  const int points = (cells + 1) * (cells + 1);
  for (int i = 0; i < points; ++i) {
    float x = float(i % cells) / float(cells) * 4, z = float(i / cells) / float(cells) * 4;
    // Squaring the noise flattens the low ground and leaves the peaks: 0.5 gives 225, 1 gives 900.
    float h = 900 * n.At(x, z) * n.At(x, z);
    s += (i ? "," : "") + Fixed(std::round(h));
  }
  return s + ";\r\nEND}\r\n";
}

std::string SkyDummy(V3 pos, float radius) {
  return "dummy=SKYINFO;pos=" + Vec(pos) + ";type=0;vars=Radius=" + std::to_string(int(radius)) +
         "||;\r\n";
}

// A map with the showcase's parts; variety picks how much of it is there.
struct Scene {
  std::string Name, Description;
  bool Terrain = true, Particles = true, Floor = true;
  // Given without line ends, which Showcase adds. Script and Meshes go in unchanged, so each mesh
  // line must bring its own line end and the script its own END}.
  std::vector<std::string> ExtraDummies;
  std::string Script = {}; // a "{?SCRIPT" section, verbatim
  std::string Music = {};
  std::string Meshes = {}; // more mesh lines
};

// The sky dome, the rock in front of it and the SKYINFO dummy are all placed from here, so they
// move together. It lies far below the scene: even the widest light, Hill, at height 2600 with
// radius 9000, ends at -6400.
const V3 kSkyPos = {0, -30000, 0};

std::string Showcase(const Scene& sc) {
  std::string m = std::string(kHeader) + "\r\n" + MapInfo(sc.Name, sc.Description, sc.Music);
  // The beach the game's first level flies over.
  if (sc.Floor) m += Floor(-150, 600, 3000, "Textures\\Levels\\Sand.jpg");
  m += "{?LIGHTS\r\n";
  m += LightLine("Key", {150, 220, 150}, 3000, 255, 245, 230);
  m += LightLine("Lamp", {-260, 0, 700}, 900, 255, 70, 40);
  m += LightLine("Cold", {320, 140, 1600}, 1500, 90, 140, 255);
  if (sc.Terrain) m += LightLine("Hill", {0, 2600, 6600}, 9000, 255, 230, 190);
  m += "END}\r\n";
  if (sc.Terrain) m += Terrain({-4000, -700, 2600}, 8000, 16);
  m += "{?MESHLIST\r\n";
  // The game's own ship, three-quarter view, nose to the right and a little away.
  m += "mesh=Ship;meshfile=meshes\\Player.mesh;texture=Textures\\Ships\\Player.jpg;pos=" +
       Vec({10, -40, 300}) + ";rot=" + Vec({-0.55f, -1.3f, 0.12f}) + ";scale=" + Vec({2, 2, 2}) +
       ";\r\n";
  m += MeshLine("Rock1", "DemoRock.mesh", "Rock.png", {-210, 40, 520}, {0.3f, 1, 0}, 1);
  m += MeshLine("Rock2", "DemoRock.mesh", "Rock.png", {260, -30, 950}, {1, 0.2f, 0.5f}, 1.3f);
  m += MeshLine("Rock3", "DemoRock.mesh", "Rock.png", {-450, 120, 1700}, {2, 0.7f, 0}, 1.8f);
  m += MeshLine("Rock4", "DemoRock.mesh", "Rock.png", {520, 180, 2600}, {0.4f, 2.5f, 1}, 2.5f);
  // A twilight sky (made by make_levels with the levels' skies), unlit.
  m += "mesh=Sky;meshfile=meshes\\Sky\\Dome.mesh;texture=Textures\\Sky\\Twilight.vtx;pos=" +
       Vec(kSkyPos) + ";rot=(0,0,0);scale=(100000,100000,100000);\r\n";
  // About 1640 units from the sky's centre, well within the radius of 5000 given to the SKYINFO
  // dummy.
  m += MeshLine("SkyRock", "DemoRock.mesh", "Rock.png", kSkyPos + V3{600, 300, 1500}, {0, 0, 0}, 3);
  m += sc.Meshes;
  m += "END}\r\n";
  if (sc.Particles) {
    m += "{?EMITTERS\r\n";
    // At the ship's nozzles, blowing back along its length.
    EmitterDef glow{"EngineGlow",
                    {-36, -42, 272},
                    {3, 3, 2},
                    0,
                    40,
                    2,
                    0.04f,
                    0.4f,
                    0.8f,
                    {-130, -5, -80},
                    {-90, 5, -50},
                    {18, 18, 18},
                    {26, 26, 26},
                    {-8, -8, -8},
                    {-4, -4, -4},
                    {0, 0, 0},
                    {255, 190, 80},
                    {255, 40, 0},
                    "Textures\\Demo\\Glow.png",
                    ""};
    m += EmitterLine(glow);
    // The values fill EmitterDef by position, so a new member in the middle would shift them all.
    // Here PT is 2, Max 24, Blend 2, the interval 0.12 and the lifetimes 2.5 to 2.8. At one
    // particle per interval, about 23 live at once, which stays under Max.
    EmitterDef trail{"Trail",
                     {150, 0, 650},
                     {10, 0, 10},
                     2,
                     24,
                     2,
                     0.12f,
                     2.5f,
                     2.8f,
                     {-20, 40, -10},
                     {20, 70, 10},
                     {8, 8, 8},
                     {12, 12, 12},
                     {2, 2, 2},
                     {4, 4, 4},
                     {0, 0, 0},
                     {80, 200, 255},
                     {20, 40, 255},
                     "Textures\\Demo\\Glow.png",
                     ""};
    m += EmitterLine(trail);
    // The only emitter here with a mesh, so the only one whose line gets a meshname. It depends on
    // main writing Spark.mesh and on MakeTextures writing Rock.png.
    EmitterDef debris{"Debris",
                      {-120, 60, 1200},
                      {60, 30, 60},
                      3,
                      8,
                      0,
                      0.6f,
                      3,
                      4,
                      {-30, -10, -30},
                      {30, 25, 30},
                      {1, 1, 1},
                      {2, 2, 2},
                      {0, 0, 0},
                      {0, 0, 0},
                      {0, -9, 0},
                      {255, 255, 255},
                      {255, 255, 255},
                      "Textures\\Demo\\Rock.png",
                      "Meshes\\Spark.mesh"};
    m += EmitterLine(debris);
    m += "END}\r\n";
  }
  m += "{?DUMMYS\r\n" + SkyDummy(kSkyPos, 5000);
  m += "dummy=PlayerStart;pos=(0,0,0);type=1;vars=PlayerStart=1||;\r\n";
  for (const auto& d : sc.ExtraDummies) m += d + "\r\n";
  m += "END}\r\n";
  // Added after the last section has closed, since the script text is a whole section; an empty
  // one adds nothing.
  m += sc.Script;
  return m;
}

// Two raiders that come head on out of the hills and sweep past the ship; the script flies
// them in from far behind the terrain's edge.
std::string IntroRaiders() {
  std::string m;
  // The names and sides must match the script, which looks up Raider1 and Raider2 and flies them
  // on sides -1 and 1. They wait here until their start times of 5 and 5.3 s. Each then appears
  // 1300 units ahead of the camera and closes in at 480 a second, passing the ship, 190 ahead,
  // after 2.3 s at about 190 units to the side.
  for (int i = 0; i < 2; ++i)
    m += "mesh=Raider" + std::to_string(i + 1) +
         ";meshfile=meshes\\Enemy1.mesh;texture=Textures\\Enemys\\Enemy1.jpg;pos=" +
         Vec({float(i ? 160 : -160), 60, 9000}) + ";rot=" + Vec({1.57f, -1.57f, 0}) +
         ";scale=" + Vec({2.5f, 2.5f, 2.5f}) + ";\r\n";
  return m;
}

// The intro's flight: the camera chases the ship forward over the floor, past the rocks and
// toward the hills, while the ship weaves and banks, its engine glow following it, and two
// raiders sweep past; the logo stands at the top. The main window ends the intro after 16 s.
std::string IntroFlight() {
  // T adds up the frame times and every position is computed from it, so the flight does not
  // depend on the frame rate. The ship's place in the mesh list lasts only until the first RUN. At
  // 16 s the camera is at z = 140 * 16 = 2240 and the ship at 2430, still over the 3000 long floor
  // and short of the terrain at 2600. Negative indexes are skipped, and Titled makes the logo
  // window appear once. The names looked up at the end must match those in Showcase and
  // IntroRaiders.
  std::string text = "{?SCRIPT\nIntroFlight\nlevelscript\n"
                     R"(var
  T: Single;
  Ship, Glow, Raider1, Raider2: Integer;
  Titled: Boolean;

procedure Raider(Index: Integer; Side, Start: Single);
var
  d: Single;
begin
  d := T - Start;
  if (Index < 0) or (d < 0) then
    Exit;
  MeshInfoSetPos(Index, Side * (30 + 30 * d * d), 10 - 6 * d, 140 * T + 1300 - 480 * d);
  MeshInfoSetRot(Index, 1.57 - Side * 0.25 * d, -1.57, Side * 0.6);
end;

function RUN(DeltaTime: Single): Integer;
var
  cz, sx, sy, sz, bank: Single;
begin
  T := T + DeltaTime;
  cz := 140 * T;
  CameraSetPosition(25 * sin(T * 0.45), 6 + 3 * T, cz);
  sx := 30 * sin(T * 0.9);
  sy := -40 + 3 * T + 10 * sin(T * 1.3);
  sz := cz + 190;
  bank := 0.45 * cos(T * 0.9);
  if Ship >= 0 then
  begin
    MeshInfoSetPos(Ship, sx, sy, sz);
    MeshInfoSetRot(Ship, -1.25 + 0.15 * cos(T * 0.9), -1.35, 0.12 + bank);
  end;
  if Glow >= 0 then
    EmitterSetPos(Glow, sx - 17, sy - 1, sz - 50);
  Raider(Raider1, -1, 5);
  Raider(Raider2, 1, 5.3);
  if not Titled then
  begin
    GUIAddWindow('IntroTitle', '', 30, 1.5, 40, 14, False);
    GUIAddButton('IntroTitle', 'Logo', 'Textures\GUI\Logo.tga', 0, 0, 40, 13.3);
    GUISetText('IntroTitle', 'Logo', '');
    Titled := True;
  end;
  Result := 1;
end;

begin
  T := 0;
  Titled := False;
  Ship := MeshInfoGetIndex('Ship');
  Glow := EmitterGetIndex('EngineGlow');
  Raider1 := MeshInfoGetIndex('Raider1');
  Raider2 := MeshInfoGetIndex('Raider2');
end.

END}
)";
  // The literal holds bare line feeds while the rest of the map uses CR LF, so they are widened
  // here. A carriage return in the text would be copied too and come out doubled.
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

} // namespace

int main(int argc, char** argv) {
  int exit = 0;
  auto folder = kit::OutputFolder(argc, argv, "make_demo_data",
                                  "the engine's showcase (its meshes, textures and maps)", exit);
  if (!folder) return exit;
  const fs::path data = *folder;
  // Must come before the first draw. From here on the order of the calls is part of the result: an
  // added or moved draw changes what is generated after it.
  rtl::RandSeed(20261218);

  // Braced lists are evaluated from left to right, so the near rock always draws its 72 numbers
  // before the far one draws 12. From distance 1200 on, the 80 triangles give way to 20.
  WriteMesh(data / "meshes" / "DemoRock.mesh",
            {{0.0f, Icosphere("Rock", 60, 1, 0.35f, false)},
             {1200.0f, Icosphere("RockFar", 60, 0, 0.3f, false)}});
  WriteMesh(data / "meshes" / "Spark.mesh", {{0.0f, Spark()}});
  MakeTextures(data / "Textures" / "Demo");

  // Filled by position: the three flags are Terrain, Particles and Floor, and the empty braces
  // mean no extra dummies. The script needs the particles for its EngineGlow and the raider meshes
  // for their flight.
  Scene intro{"Intro",
              "The opening flight: the ship over the lit floor and the rocks, toward the hills.",
              true,
              true,
              true,
              {},
              IntroFlight(),
              "Music\\Intro.ogg",
              IntroRaiders()};
  WriteText(data / "Maps" / "Intro.map", Showcase(intro));
  MakeEngineDemo(data); // last, so the showcase's random draws stay as they are
  return 0;
}

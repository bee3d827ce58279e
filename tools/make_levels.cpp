// Writes the game's maps (menu backdrop, the three levels, game over and success) with their
// skies, terrain textures, static geometry and its baked lightmaps. The output is the same on
// every run. Usage: make_levels <data folder>
//
// World axes as the game uses them: x is the scroll direction, y up, z depth in side view.
// The camera starts at x 0 and scrolls at 75 units per second; in side view it sits at z -250
// looking along +z, in top-down view at y 250 looking down.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "tools/data_kit.h"

using namespace kit;

namespace {

// This goes out as the first line of a map's text, ahead of the MAPINFO section.
const char* kHeader = "Vessa3D v0.1 Alpha (DX9.2005)";
// Shared by the dome's mesh line and the SKYINFO dummy, which have to name the same spot. The
// dome's radius is 3000, so its top is at -57000, far below the lowest terrain base of -600.
const V3 kSkyPos{0, -60000, 0};

// Components are plain factors, not limited to 0..1: the baked point lights go up to 1.6, and sums
// are brought into range only where a picture is written.
struct Col {
  float r, g, b;
};
Col operator*(Col c, float s) {
  return {c.r * s, c.g * s, c.b * s};
}
Col operator+(Col a, Col b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Col Lerp(Col a, Col b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}
// Takes 0xRRGGBB. The shift binds tighter than the mask, so 0xf09050 gives 240/255, 144/255 and
// 80/255, about 0.94, 0.56 and 0.31.
Col Hex(uint32_t h) {
  return {float(h >> 16 & 255) / 255, float(h >> 8 & 255) / 255, float(h & 255) / 255};
}
std::array<float, 4> Px(Col c) {
  return {c.r, c.g, c.b, 1};
}

// ------------------------------------------------------------------ skies

struct SkyStyle {
  // Names both output files, the jpg and the vtx that points to it. The levels refer to the vtx by
  // this name, so a rename has to be made there too.
  std::string Name;
  // Upper is reached at 60% of the way from the zenith down to the horizon, and Below fills the
  // lower half of the dome.
  Col Zenith, Upper, Horizon, Below;
  float Stars = 0, Clouds = 0;
  Col CloudCol{1, 1, 1};
  // A negative SunU leaves the disc out. SunV is on the picture's scale, so 0.47 is a sun just
  // above the horizon at 0.5.
  float SunU = -1, SunV = 0.45f; // a sun or moon disc in the sky picture
  Col SunCol{1, 1, 1};
  float SunSize = 0.02f;
};

// The dome's v runs from the zenith (0) to the nadir (1); the horizon is at 0.5.
void MakeSky(const fs::path& data, const SkyStyle& st) {
  // Twice as wide as high, because u covers the full turn and v only half a turn.
  Image img(512, 256, 3);
  Noise clouds(8), stars(64);
  img.Fill([&](float u, float v, int, int) {
    Col c;
    if (v < 0.5f) {
      float h = v / 0.5f; // 0 zenith .. 1 horizon
      // The exponent holds the horizon colour back: at h 0.8 the blend is 0.5 to the power 1.5,
      // about 0.35, so the glow stays close to the horizon.
      c = h < 0.6f ? Lerp(st.Zenith, st.Upper, h / 0.6f)
                   : Lerp(st.Upper, st.Horizon, std::pow((h - 0.6f) / 0.4f, 1.5f));
      // A bell curve centred a little above the horizon: 1 at h 0.85 and about 0.1 at h 0.6.
      // Clouds keep 30% of their strength outside this band.
      float band = std::exp(-std::pow((h - 0.85f) * 6, 2.0f));
      float n = clouds.Fbm(u, v * 2, 5);
      float cl = Smooth(0.52f, 0.75f, n) * st.Clouds * (0.3f + 0.7f * band);
      c = Lerp(c, st.CloudCol * (0.7f + 0.5f * n), cl);
      // Stars are the peaks of a fine noise. With Stars at 1 the threshold is 0.975, where the
      // added light is 0.005 * 30 = 0.15, and at s = 1 it is 0.9. The factor 1 - h fades them out
      // toward the horizon.
      float s = stars.At(u * 256, v * 128);
      if (st.Stars > 0 && s > 0.985f - 0.01f * st.Stars)
        c = c + Col{1, 1, 1} * ((s - 0.97f) * 30 * st.Stars * (1 - h));
      if (st.SunU >= 0) {
        // u is doubled so that both axes measure the same angle and the disc comes out round. The
        // distance does not wrap around the seam, so SunU has to stay clear of 0 and 1 by the
        // width of the glow.
        float du = (u - st.SunU) * 2, dv = v - st.SunV, d = std::sqrt(du * du + dv * dv);
        // The disc has a soft rim from 70% of SunSize to SunSize. A halo of 0.35 is added and
        // falls to about a third of that at three times SunSize.
        c = c + st.SunCol * (Smooth(st.SunSize, st.SunSize * 0.7f, d) +
                             0.35f * std::exp(-d / (st.SunSize * 3)));
      }
    } else {
      // Starting at 60% of the horizon colour makes a visible step at v 0.5, which draws the
      // horizon line. By v 0.6 the colour is Below alone.
      c = Lerp(st.Horizon * 0.6f, st.Below, Smooth(0.5f, 0.6f, v));
    }
    return Px(c);
  });
  WriteJPG(data / "Textures" / "Sky" / (st.Name + ".jpg"), img, 90);
  // Unlit: the sky pass keeps the lighting of the frame before, so the colour is the
  // texture's alone.
  WriteVtx(data / "Textures" / "Sky" / (st.Name + ".vtx"),
           "[Global]\nBlendMode=0\nZWrite=0\nAlphaTest=0\n\n[Stage0]\nEnabled=1\n"
           "Texture=Textures\\Sky\\" +
               st.Name + ".jpg\nBlendMode=0\nTextureCoor=0\n");
}

// Builds a sphere of radius 3000 from 13 profile points and 24 segments, and writes it as text.
// Texture coordinates are worked out from the corner positions, so they depend on the order in
// which the lathe emits its quads.
void MakeSkyDome(const fs::path& data) {
  Soup s;
  std::vector<std::array<float, 2>> prof;
  for (int i = 0; i <= 12; ++i) {
    float a = kPi * float(i) / 12; // from the nadir to the zenith
    // Step 0 gives radius 0 at height -3000, step 6 gives radius 3000 at height 0, and step 12
    // closes the sphere at the top.
    prof.push_back({3000 * std::sin(a), -3000 * std::cos(a)});
  }
  Lathe(s, AxisY({0, 0, 0}), prof, 24, Planar);
  // Seen from inside: the texture runs around once, top to bottom.
  std::string out = "distance=" + Fixed(0) + "\r\n{?MESH\r\nobject=SkyDome\r\ncull=1\r\n";
  // Points go out four to a line, and the inner limit keeps the last line short when fewer are
  // left.
  for (size_t i = 0; i < s.P.size(); i += 4) {
    out += "vector=";
    for (size_t k = i; k < std::min(s.P.size(), i + 4); ++k) out += Vec(s.P[k]) + ";";
    out += "\r\n";
  }
  for (size_t t = 0; t < s.T.size(); ++t) {
    // The lathe makes four corners per quad in order; the seam needs u = 1 on its far side.
    int q = int(t / 2) % 24;
    // Coordinates belong to the triangle's corner, not to the point, so a point on the seam can
    // have u = 1 in one triangle and u = 0 in its neighbour.
    out += "vertex=";
    for (int k = 0; k < 3; ++k) {
      V3 p = s.P[size_t(s.T[t].I[k])];
      // atan2 covers -pi to pi, so u covers 0 to 1. The two ends meet where x is 0 and z is
      // negative, and rounding there can give either end.
      float u = 0.5f + std::atan2(p.x, p.z) / (2 * kPi);
      // In the last quad of a ring u runs from 23/24 to 1. If its far edge came out as 0, the quad
      // would run backwards through the whole picture, so a turn is added; the next line does the
      // reverse for the first quad.
      if (q == 23 && u < 0.5f) u += 1;
      if (q == 0 && u > 0.99f) u = 0;
      // Rounding can push the ratio slightly past 1, where acos gives no number, hence the clamp.
      // The top of the dome gives v = 0, its equator 0.5 and its bottom 1.
      float v = std::acos(std::max(-1.0f, std::min(1.0f, p.y / 3000))) / kPi;
      out += "V" + std::to_string(s.T[t].I[k]) + "(" + Fixed(u) + "," + Fixed(v) + ");";
    }
    out += "\r\n";
  }
  WriteText(data / "meshes" / "Sky" / "Dome.mesh", out + "END}\r\n");
}

// ------------------------------------------------------------------ ground textures

void MakeGroundTextures(const fs::path& data) {
  const fs::path dir = data / "Textures" / "Levels";
  // These three noises are shared by the textures below: a for broad shading, b mostly for fine
  // grain, c for large patches, cracks and molten veins.
  Noise a(8), b(32), c(4);
  Image grass(256, 256, 3);
  grass.Fill([&](float u, float v, int, int) {
    float n = a.Fbm(u, v, 5), f = b.At(u * 32, v * 32), big = c.Fbm(u, v, 2);
    Col base = Lerp(Hex(0x2c4a22), Hex(0x4a6a2a), n);
    base = Lerp(base, Hex(0x5a5a34), Smooth(0.6f, 0.8f, big) * 0.6f); // dry patches
    return Px(base * (0.85f + 0.3f * f));
  });
  WriteJPG(dir / "CoastGrass.jpg", grass);
  Image sand(256, 256, 3);
  sand.Fill([&](float u, float v, int, int) {
    float n = a.Fbm(u, v, 4), f = b.At(u * 32, v * 32);
    // Twelve ripples from top to bottom, bent by the noise. The count has to be a whole number, or
    // the sine would not meet itself where the texture repeats.
    float ripple = 0.5f + 0.5f * std::sin((v * 12 + n * 2) * 2 * kPi);
    return Px(Lerp(Hex(0x8a7a58), Hex(0xa8966a), n) * (0.9f + 0.08f * ripple + 0.1f * f));
  });
  WriteJPG(dir / "Sand.jpg", sand);
  // Basalt with glowing cracks: the volcanic field.
  Image basalt(256, 256, 3);
  basalt.Fill([&](float u, float v, int, int) {
    float n = a.Fbm(u, v, 5), f = b.At(u * 32, v * 32), w = c.Fbm(u * 2, v * 2, 3);
    Col rock = Lerp(Hex(0x1c1818), Hex(0x3a322e), n) * (0.85f + 0.3f * f);
    // A crack follows the line along which the noise passes through 0.5. It is brightest at 0.5
    // itself and gone once the noise is 0.03 away, so the second edge sets the width of the
    // cracks.
    float crack = Smooth(0.03f, 0.0f, std::fabs(w - 0.5f));
    return Px(Lerp(rock, Hex(0xd05010), crack * 0.55f));
  });
  WriteJPG(dir / "Basalt.jpg", basalt);
  // Island rock for the night sea's horizon.
  Image isle(256, 256, 3);
  isle.Fill([&](float u, float v, int, int) {
    float n = a.Fbm(u, v, 5), f = b.At(u * 32, v * 32);
    return Px(Lerp(Hex(0x1a2420), Hex(0x34403a), n) * (0.85f + 0.3f * f));
  });
  WriteJPG(dir / "Island.jpg", isle);
  // Water: tiling waves, dusk teal and night blue.
  auto water = [&](Col deep, Col crest, const std::string& file) {
    Image w(256, 256, 3);
    w.Fill([&](float u, float v, int, int) {
      float n = a.Fbm(u, v, 4), f = b.Fbm(u * 2, v, 3);
      // The sixth power narrows the crests: a wave value of 0.5 drops to about 0.016, while 0.9
      // keeps about 0.53. Six waves across u is a whole number, so the picture repeats without a
      // break.
      float wave = std::pow(0.5f + 0.5f * std::sin((u * 6 + n * 1.5f + f) * 2 * kPi), 6.0f);
      return Px(Lerp(deep * (0.85f + 0.3f * n), crest, wave * 0.3f));
    });
    WriteJPG(dir / file, w);
  };
  water(Hex(0x1c3a4a), Hex(0x7aa0a8), "SeaDusk.jpg");
  water(Hex(0x0a1628), Hex(0x3a5a80), "SeaNight.jpg");
  // Lava: bright, drawn with a bright lightmap so it glows.
  Image lava(256, 256, 3);
  lava.Fill([&](float u, float v, int, int) {
    float n = a.Fbm(u, v, 5), w = c.Fbm(u * 2, v * 2, 4);
    Col crust = Hex(0x3a1008) * (0.6f + 0.6f * n);
    // Two thresholds on the same noise: from 0.35 the crust gives way to orange, and from 0.55 the
    // orange turns yellow, so the yellow lies in the middle of the hot veins.
    float hot = Smooth(0.35f, 0.6f, w);
    return Px(Lerp(crust, Lerp(Hex(0xff5000), Hex(0xffd040), Smooth(0.55f, 0.8f, w)), hot));
  });
  WriteJPG(dir / "Lava.jpg", lava);
  // Painted structures: a lighthouse's red and white bands, a rig's rusty metal.
  Image tower(128, 128, 3);
  tower.Fill([&](float u, float v, int, int) {
    float f = b.At(u * 16, v * 16);
    // Four bands per repeat, red first. StaticObject maps upright faces by height over the tile
    // size, so with the lighthouses' tile of 100 a band is 25 units high. An even count keeps the
    // colours alternating across repeats.
    bool red = int(v * 4) % 2 == 0;
    return Px((red ? Hex(0xb02020) : Hex(0xe8e4dc)) * (0.85f + 0.2f * f));
  });
  WriteJPG(dir / "Lighthouse.jpg", tower);
  Image rig(128, 128, 3);
  rig.Fill([&](float u, float v, int, int) {
    float n = a.Fbm(u, v, 4), f = b.At(u * 16, v * 16);
    // Darkens the outer 3% on both sides of four plates. A plate is 32 texels wide, so the seam
    // comes to about two texels.
    float seam = std::fabs(std::fmod(u * 4, 1.0f) - 0.5f) > 0.47f ? 0.6f : 1.0f;
    Col c = Lerp(Hex(0x6a6a60), Hex(0x8a4a28), Smooth(0.55f, 0.75f, n)); // rust streaks
    // Diagonal warning stripes in the last 15% of v. Eight whole periods along u keep them
    // continuous from one repeat to the next.
    bool hazard = v > 0.85f && std::fmod(u * 8 + v * 8, 1.0f) < 0.5f;
    return Px((hazard ? Hex(0xd0a020) : c) * ((0.85f + 0.3f * f) * seam));
  });
  WriteJPG(dir / "Rig.jpg", rig);
}

// ------------------------------------------------------------------ map lines

std::string MapInfo(const std::string& name, const std::string& description,
                    const std::string& music) {
  // The texts are put in as they are, so a line break inside a description would cut the field in
  // two.
  return "{?MAPINFO\r\nmapname=" + name +
         "\r\nmapauthor=T.A.R.N. team\r\nmapcopyrights=Free demo data\r\nmapdescription=" +
         description + "\r\nmapmusic=" + music +
         "\r\nmapextrainfo=none\r\nmapscreenshot=\r\nEND}\r\n";
}

// A light of the map file. The channels are not held to 255: the lights far away from the scene
// use values in the tens of thousands to make up for the distance.
struct Light {
  std::string Name;
  V3 Pos;
  float Radius;
  int R, G, B;
};
std::string LightLine(const Light& l) {
  return "light=" + l.Name + ";pos=" + Vec(l.Pos) + ";radius=" + Fixed(l.Radius) +
         ";r=" + std::to_string(l.R) + ";g=" + std::to_string(l.G) + ";b=" + std::to_string(l.B) +
         ";brightness=" + Fixed(256) + ";isdynamic=False;castshadows=False;\r\n";
}
// A light straight above and very far: in the terrain's bake (which falls off with distance
// over the radius) it brightens the ground by its height alone, so hills show their relief.
// Reach is how far below height 0 it still reaches.
Light Overhead(int r, int g, int b, float reach = 450) {
  // Here k turns 0..255 into 0..60000. With reach 450 the radius is 300450, so under a linear
  // fall-off a point at height 0 keeps 450/300450 of the light, about 90 of 60000, and one at -240
  // keeps about 42.
  const float up = 300000, k = 60000.0f / 255;
  return {"Overhead",        {6500, up, 3000},  up + reach,
          int(float(r) * k), int(float(g) * k), int(float(b) * k)};
}

// The maps write this section twice, and its place in the file matters: where there is terrain,
// the lights ahead of it are meant for its bake and the later ones for the meshes.
std::string Lights(const std::vector<Light>& ls) {
  std::string s = "{?LIGHTS\r\n";
  for (const auto& l : ls) s += LightLine(l);
  return s + "END}\r\n";
}

// One scale serves all three axes. The texture can be a picture or a vtx file, as the sky mesh
// shows.
std::string MeshLine(const std::string& name, const std::string& file, const std::string& texture,
                     V3 pos, V3 rot, float scale) {
  return "mesh=" + name + ";meshfile=" + file + ";texture=" + texture + ";pos=" + Vec(pos) +
         ";rot=" + Vec(rot) + ";scale=" + Vec({scale, scale, scale}) + ";\r\n";
}

// A lighthouse tower standing at its foot.
void Lighthouse(Soup& s, V3 foot) {
  // clang-format off
  Lathe(s, AxisY(foot),
        {{70, 0}, {60, 60}, {32, 70}, {26, 330}, {34, 335}, {34, 345}, {22, 350}, {22, 380},
         {30, 385}, {0, 410}},
        10, Planar);
  // clang-format on
}

constexpr int kSlowSpin = 50000; // the levels' particles turn at half the demo's rate

// A soft glow that hangs in place (beacons, lamps, lava glow).
EmitterDef Beacon(const std::string& name, V3 pos, float size, std::array<int, 3> c) {
  // The values are positional and have to follow the field order of EmitterDef. Both velocity
  // entries are zero, so the glow stays where it is. The second colour is a quarter of the first
  // in whole numbers: 255, 220, 150 gives 63, 55, 37.
  return {name,
          pos,
          {2, 2, 2},
          0,
          6,
          1,
          0.15f,
          0.7f,
          0.9f,
          {0, 0, 0},
          {0, 0, 0},
          {size, size, 0},
          {size * 1.2f, size * 1.2f, 0},
          {-5, -5, 0},
          {5, 5, 0},
          {0, 0, 0},
          {c[0], c[1], c[2]},
          {c[0] / 4, c[1] / 4, c[2] / 4},
          "Textures\\Particles\\Flare.jpg",
          "",
          kSlowSpin};
}
// Rising sparks or smoke.
EmitterDef Plume(const std::string& name, V3 pos, float spread, bool smoke, int count) {
  // The flag picks one of two complete sets. Smoke is large, slow and long-lived with a sideways
  // push; sparks are small, quick and short-lived, with a downward pull.
  if (smoke)
    return {name,
            pos,
            {spread, 10, spread},
            0,
            count,
            1,
            0.25f,
            4,
            6,
            {-15, 40, -15},
            {15, 70, 15},
            {60, 60, 0},
            {90, 90, 0},
            {20, 20, 0},
            {40, 40, 0},
            {10, 0, 0},
            {70, 60, 55},
            {10, 10, 10},
            "Textures\\Particles\\Smoke.jpg",
            "",
            kSlowSpin};
  return {name,
          pos,
          {spread, 5, spread},
          0,
          count,
          1,
          0.12f,
          1.5f,
          2.5f,
          {-20, 60, -20},
          {20, 140, 20},
          {5, 5, 0},
          {9, 9, 0},
          {-2, -2, 0},
          {0, 0, 0},
          {0, -30, 0},
          {255, 160, 60},
          {120, 20, 0},
          "Textures\\Particles\\Flare.jpg",
          "",
          kSlowSpin};
}

// vars is a chain of key=value pairs, and the callers end each pair with a double bar, so pieces
// can be joined without a separator.
std::string Dummy(const std::string& name, V3 pos, const std::string& vars) {
  return "dummy=" + name + ";pos=" + Vec(pos) + ";type=0;vars=" + vars + ";\r\n";
}

// ------------------------------------------------------------------ terrain

struct TerrainDef {
  std::string Name, Texture;
  // X0 and Z0 are the corner with the smallest x and z; Width runs along x and Length along z.
  // Base is the world height that the stored heights are measured from.
  float X0, Z0, Width, Length, Base;
  int CellsX, CellsZ;
  float RepeatU, RepeatV;
  // Called with world coordinates, not grid ones, so neighbouring patches given the same function
  // agree along a shared edge.
  std::function<float(float x, float z)> Height; // world height at a point
};
std::string Terrain(const TerrainDef& t) {
  std::string s = "{?TERRAIN\r\nname=" + t.Name + "\r\ntexture=" + t.Texture + "\r\n";
  // The file's y count is the grid's second axis, which is depth z in the world.
  s += "totalx=" + std::to_string(t.CellsX) + "\r\ntotaly=" + std::to_string(t.CellsZ) + "\r\n";
  s += "location=" + Vec({t.X0, t.Base, t.Z0}) + "\r\nlength=" + Fixed(t.Length) +
       "\r\nwidth=" + Fixed(t.Width) + "\r\n";
  s += "heightmultiplier=1\r\ntextureu=" + Fixed(t.RepeatU) + "\r\ntexturev=" + Fixed(t.RepeatV) +
       "\r\n";
  // Points are stored with a stride of CellsX (the grid's own addressing), one more row than
  // there are cells; the patch is one unit longer and wider than given.
  s += "heightmap=H";
  // The count comes from cells + 1 both ways, but the addressing below uses a stride of CellsX.
  // For 160 by 4 cells that is 805 values: rows 0 to 4 take 800, and the last 5 begin row 5.
  const int points = (t.CellsX + 1) * (t.CellsZ + 1);
  for (int k = 0; k < points; ++k) {
    int i = k % t.CellsX, j = k / t.CellsX;
    // Sampling uses the enlarged size, so that a height belongs to the place where its point will
    // stand. For a width of 14500 and 160 cells the step is 14501 / 160, about 90.6.
    float x = t.X0 + float(i) * (t.Width + 1) / float(t.CellsX);
    float z = t.Z0 + float(j) * (t.Length + 1) / float(t.CellsZ);
    // Stored relative to Base, since the location line already carries it: a world height of -240
    // over a base of -500 is written as 260.
    float h = t.Height(x, z) - t.Base;
    s += (k ? "," : "") + Fixed(std::round(h));
  }
  return s + ";\r\nEND}\r\n";
}

// ------------------------------------------------------------------ static geometry

struct BakeLight {
  V3 Pos;
  Col C; // at the light
  float Radius;
};
// The light that StaticObject works into a lightmap. A light value of 1 shows the texture in its
// own colour.
struct Bake {
  Col Ambient;
  // The length does not matter, as it is normalised when used, but it must not be zero even if Sun
  // is black.
  V3 SunDir; // toward the sun
  Col Sun;
  std::vector<BakeLight> Points;
  Col Emissive{0, 0, 0}; // added everywhere (lava)
};

// One static object: world-space triangles, a tiling texture and a lightmap page baked here,
// one square patch per triangle.
std::string StaticObject(const fs::path& data, const std::string& map, const std::string& name,
                         Soup s, const std::string& texture, float tile, const Bake& bake) {
  // Has to come first: the bake and the texture mapping both read the triangle normals. The soup
  // is passed by value, so the caller's copy keeps its order.
  s.Orient();
  // The smallest page that holds a 16-texel patch per triangle, up to 512; beyond that the
  // patches shrink.
  int page = 64, patch = 16;
  while (page < 512 && (page / patch) * (page / patch) < int(s.T.size())) page *= 2;
  while (patch > 6 && (page / patch) * (page / patch) < int(s.T.size())) patch -= 2;
  // A sheet of 16 by 4 quads has 128 triangles: a page of 64 holds 16 patches, 128 holds 64 and
  // 256 holds 256, so 256 is taken. The limit is a 512 page with 6-texel patches, 85 * 85 = 7225
  // triangles.
  const int perRow = page / patch;
  // Going on would place patches outside the page, so the run stops here. Files written before
  // this point stay on disk.
  if (int(s.T.size()) > perRow * perRow) {
    std::fprintf(stderr, "make_levels: %s has too many triangles\n", name.c_str());
    std::exit(1);
  }
  Image lm(page, page, 3);
  std::vector<std::string> lmcoor;
  for (size_t t = 0; t < s.T.size(); ++t) {
    V3 p0 = s.P[size_t(s.T[t].I[0])], p1 = s.P[size_t(s.T[t].I[1])], p2 = s.P[size_t(s.T[t].I[2])];
    // One normal for the whole triangle, so surfaces are shaded flat and neighbouring faces can
    // differ sharply.
    V3 n = Unit(Cross(p0 - p2, p1 - p2));
    // Patches fill the page row by row. With 16 patches of 16 texels per row, triangle 20 lands at
    // x 64, y 16.
    int px = int(t) % perRow * patch, py = int(t) / perRow * patch;
    // Corner 0 at the patch's top left, 1 top right, 2 bottom left, one texel in from the edge.
    auto light = [&](V3 p) {
      Col c = bake.Ambient + bake.Emissive;
      // A face turned away from the sun gets none of it, rather than a negative amount that would
      // eat into the ambient light.
      c = c + bake.Sun * std::max(0.0f, Dot(n, Unit(bake.SunDir)));
      for (const BakeLight& l : bake.Points) {
        V3 d = l.Pos - p;
        float dist = Len(d);
        // Needed for more than speed: the fall-off is squared below, so beyond the radius it would
        // start to grow again.
        if (dist >= l.Radius) continue;
        float f = (1 - dist / l.Radius);
        // A face square to the light at half the radius gets 0.25 of it. The 0.7 and 0.3 let light
        // wrap around, so an edge-on face still gets 30% and some faces turned slightly away are
        // lit as well.
        c = c + l.C * (f * f * std::max(0.0f, Dot(n, Unit(d)) * 0.7f + 0.3f));
      }
      return c;
    };
    for (int y = 0; y < patch; ++y)
      for (int x = 0; x < patch; ++x) {
        // With a 16-texel patch, x 1 gives 0 and x 14 gives 1. The clamp makes the outermost
        // texels repeat the edge, so filtering at the triangle's border does not pick up the
        // neighbouring patch.
        float a = Clamp01((float(x) - 1) / float(patch - 3)),
              b = Clamp01((float(y) - 1) / float(patch - 3));
        if (a + b > 1) { // the other half of the square: mirror back into the triangle
          // Dividing by the sum moves the point toward corner 0 until it lies on the edge
          // opposite: 0.8 and 0.6 become about 0.57 and 0.43. Texels past the diagonal so carry
          // the light of that edge, which filtering along it needs.
          float k = a + b;
          a /= k;
          b /= k;
        }
        V3 p = p0 + (p1 - p0) * a + (p2 - p0) * b;
        // Halving leaves headroom: light of 2 still fits as full white, and anything brighter is
        // beyond what the page can hold.
        Col c = light(p) * 0.5f; // drawn doubled: 0.5 is the texture's own colour
        lm.Set(px + x, py + y, c.r, c.g, c.b);
      }
    auto uv = [&](float x, float y) {
      return "(" + Fixed(x / float(page)) + "," + Fixed(y / float(page)) + ")";
    };
    // 1.5 is the centre of texel 1, and adding patch - 3 gives the centre of the last inner texel,
    // 14.5 for a patch of 16. These are the texels where the bake above has a or b at 0 and 1;
    // change both together.
    float x0 = float(px) + 1.5f, y0 = float(py) + 1.5f, w = float(patch) - 3;
    // V0 to V2 here are the triangle's corners in order, unlike the vertex line, where the number
    // after V is an index into the point list.
    lmcoor.push_back("lmcoor=V0" + uv(x0, y0) + ";V1" + uv(x0 + w, y0) + ";V2" + uv(x0, y0 + w) +
                     ";");
  }
  // The map's name is part of the file name because several maps have an object called Sea, and
  // their pages would otherwise overwrite each other.
  const std::string lmName = "Textures\\Lightmaps\\" + map + "_" + name + ".png";
  WritePNG(data / "Textures" / "Lightmaps" / (map + "_" + name + ".png"), lm);

  std::string out = "{?OBJECT\r\nobject=" + name + "\r\ntexture=" + texture +
                    "\r\nlightmap=" + lmName + "\r\ncull=1\r\n";
  for (size_t i = 0; i < s.P.size(); i += 4) {
    out += "vector=";
    for (size_t k = i; k < std::min(s.P.size(), i + 4); ++k) out += Vec(s.P[k]) + ";";
    out += "\r\n";
  }
  // Runs through the triangles in the same order as the bake, because lmcoor is looked up by the
  // same index.
  for (size_t t = 0; t < s.T.size(); ++t) {
    const Tri& tr = s.T[t];
    V3 p0 = s.P[size_t(tr.I[0])], p1 = s.P[size_t(tr.I[1])], p2 = s.P[size_t(tr.I[2])];
    // Left at its raw length, since only the sizes of the components are compared.
    V3 n = Cross(p0 - p2, p1 - p2);
    out += "vertex=";
    for (int k = 0; k < 3; ++k) {
      V3 p = s.P[size_t(tr.I[k])];
      float u, v;
      // The texture is projected along the axis the face points to most: from above for flat
      // faces, from the side for upright ones. That avoids stretching, and tile is the number of
      // world units per repeat. On upright faces v is the negative height, so pictures stand the
      // right way up.
      if (std::fabs(n.y) >= std::fabs(n.x) && std::fabs(n.y) >= std::fabs(n.z)) {
        u = p.x / tile;
        v = p.z / tile;
      } else if (std::fabs(n.x) >= std::fabs(n.z)) {
        u = p.z / tile;
        v = -p.y / tile;
      } else {
        u = p.x / tile;
        v = -p.y / tile;
      }
      out += "V" + std::to_string(tr.I[k]) + "(" + Fixed(u) + "," + Fixed(v) + ");";
    }
    out += "\r\n" + lmcoor[t] + "\r\n";
  }
  return out + "END}\r\n";
}

// A flat pool with a ragged shore: a fan around its centre.
Soup Pool(V3 c, float rx, float rz) {
  Soup s;
  const int n = 20;
  int centre = s.Add(c);
  std::vector<int> rim;
  for (int k = 0; k < n; ++k) {
    // The factor runs from 0.75 to 1.15, so a pool can reach 15% past rx and rz.
    float a = 2 * kPi * float(k) / float(n), r = 0.75f + 0.4f * Rand01();
    rim.push_back(s.Add(c + V3{std::cos(a) * rx * r, 0, std::sin(a) * rz * r}));
  }
  // The modulo closes the ring from the last rim point back to the first. The point 10 units below
  // the centre marks the inner side, which makes the faces look up.
  for (int k = 0; k < n; ++k)
    s.Face(centre, rim[size_t(k)], rim[size_t((k + 1) % n)], c - V3{0, 10, 0}, Hull);
  return s;
}

// A flat grid of quads at height y (water, lava): few triangles, each with its own patch.
Soup Sheet(float x0, float x1, float z0, float z1, float y, int nx, int nz) {
  Soup s;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < nz; ++j) {
      // Both edges are worked out from the whole span rather than by adding steps, so neighbouring
      // quads get the same coordinates even though they do not share points.
      float xa = x0 + (x1 - x0) * float(i) / float(nx),
            xb = x0 + (x1 - x0) * float(i + 1) / float(nx);
      float za = z0 + (z1 - z0) * float(j) / float(nz),
            zb = z0 + (z1 - z0) * float(j + 1) / float(nz);
      int a = s.Add({xa, y, za}), b = s.Add({xb, y, za}), c = s.Add({xb, y, zb}),
          d = s.Add({xa, y, zb});
      s.Quad(a, b, c, d, {(xa + xb) / 2, y - 10, (za + zb) / 2}, Hull);
    }
  return s;
}

// The lump is made around the origin and moved last, so that swapping its axes does not move it
// elsewhere. The swap of y and z is a mirroring and reverses the winding; StaticObject calls
// Orient before it reads normals.
Soup Rock(V3 at, float r, float squash) {
  Soup s;
  Lumpy(s, {0, 0, 0}, r, 1, 0.6f, Hull, squash);
  // Modelled z up: stand it up.
  return s.Map([at](V3 p) { return V3{p.x, p.z, p.y} + at; });
}

// ------------------------------------------------------------------ scripts

// The level script: a message window at the start that tells where the player is, gone after
// a few seconds; it is built in the first frame, after the game has made its HUD.
std::string LevelScript(const std::string& name, const std::string& line1) {
  // line1 lands inside two single-quoted script strings, so an apostrophe in it would end them
  // early. RUN returns 1 while the window is up and adds up the frame times; in the call that
  // takes the sum past 5 it deletes the window and returns 0.
  return "{?SCRIPT\r\n" + name +
         "\r\nlevelscript\r\n"
         "var\r\n"
         "  Shown: Single;\r\n"
         "  Built: Boolean;\r\n"
         "\r\n"
         "function RUN(DeltaTime: Single): Integer;\r\n"
         "begin\r\n"
         "  if not Built then\r\n"
         "  begin\r\n"
         "    GUIAddWindow('LevelTitle', 'Textures\\GUI\\WindowSmall.tga', 25, 14, 50, 10, "
         "False);\r\n"
         // Components are placed from the window's corner in screen percent.
         "    GUIAddButton('LevelTitle', 'Caption', 'Textures\\GUI\\Button.tga', 2, 2, 46, 6);\r\n"
         "    GUISetText('LevelTitle', 'Caption', '" +
         line1 +
         "');\r\n"
         "    Built := True;\r\n"
         "  end;\r\n"
         "  Shown := Shown + DeltaTime;\r\n"
         "  if Shown > 5 then\r\n"
         "  begin\r\n"
         "    GUIDeleteWindow('LevelTitle');\r\n"
         "    Log('Level title closed');\r\n"
         "    Result := 0;\r\n"
         "  end\r\n"
         "  else\r\n"
         "    Result := 1;\r\n"
         "end;\r\n"
         "\r\n"
         "begin\r\n"
         "  Shown := 0;\r\n"
         "  Built := False;\r\n"
         "  Log('" +
         line1 +
         "');\r\n"
         "end.\r\n"
         "\r\n" // the section reader drops the line before END}
         "END}\r\n";
}

// ------------------------------------------------------------------ enemy markers

struct Wave {
  // Collects finished dummy lines; the level puts them into its DUMMYS section after the markers.
  std::string Out;
  // Numbers the markers E001, E002 and so on. One Wave per map keeps the names unique within it.
  int Count = 0;
  void Enemy(const std::string& kind, V3 pos, const std::string& movement = "",
             const std::string& pickup = "") {
    // Optional pairs are left out when empty, so no key is written without a value.
    std::string vars = "TARN_Enemy=true||Enemy_Kind=" + kind + "||";
    if (!movement.empty()) vars += "movement=" + movement + "||";
    if (!pickup.empty()) vars += "Pickup=" + pickup + "||";
    char name[16];
    std::snprintf(name, sizeof name, "E%03d", ++Count);
    Out += Dummy(name, pos, vars);
  }
  // Formations in the side view (y up the screen) or the top-down view (z across it).
  void Line(const std::string& kind, float x, float a0, float a1, int n, float dx, bool top,
            const std::string& movement = "", const std::string& lastPickup = "") {
    // Spreads n enemies evenly from a0 to a1 while x grows by dx. From x 700, 120 to -120, n 4 and
    // dx 90 come (700, 120), (790, 40), (880, -40) and (970, -120). A single enemy takes a0, as
    // the division would be by zero. The pickup goes to the last one.
    for (int i = 0; i < n; ++i) {
      float a = n == 1 ? a0 : a0 + (a1 - a0) * float(i) / float(n - 1);
      V3 p = top ? V3{x + dx * float(i), 0, a} : V3{x + dx * float(i), a, 0};
      Enemy(kind, p, movement, i == n - 1 ? lastPickup : "");
    }
  }
  void Vee(const std::string& kind, float x, float centre, float spread, int n, bool top,
           const std::string& pickup = "") {
    // The middle enemy is the tip and arrives first; the others trail by 60 units per place.
    // Centre 0, spread 90 and n 3 at x 2100 give (2160, -90), (2100, 0) and (2160, 90). Use an odd
    // n: with 4 the places would be -2 to 1, and lopsided. The tip carries the pickup.
    for (int i = 0; i < n; ++i) {
      int k = i - n / 2;
      float a = centre + spread * float(k);
      float xx = x + 60 * float(std::abs(k));
      Enemy(kind, top ? V3{xx, 0, a} : V3{xx, a, 0}, "", i == n / 2 ? pickup : "");
    }
  }
};

// ------------------------------------------------------------------ levels

struct Level {
  std::string Map;
  std::string Text;
  // Sections end up in the file in the order they are added here.
  void Add(const std::string& s) { Text += s; }
};

const std::string kSky = "meshes\\Sky\\Dome.mesh";

std::string SkyMesh(const std::string& vtx) {
  return MeshLine("SkyDome", kSky, vtx, kSkyPos, {0, 0, 0}, 1);
}
// The radius of 5000 encloses the whole dome of 3000, which stands at the same position.
std::string SkyDummy() {
  return Dummy("SKYINFO", kSkyPos, "Radius=5000||");
}

// Green coast at dusk: sea in front, a beach and hills behind, a lighthouse on the point.
// The shore (height -240, the sea's level) runs at about z 650.
float CoastHeight(float x, float z, const Noise& n) {
  // Rises from the sea bed at -330 between z 200 and 1000. Without dunes the sea level of -240
  // needs 90 of the 150, so land has to be 0.6, which is near z 650; dunes move that line seaward.
  float land = Smooth(200, 1000, z);
  // Hills start behind z 1300, clear of the beach. The exponent lowers middling noise values more
  // than high ones, which leaves valleys between the peaks.
  float hills = 1200 * Smooth(1300, 5000, z) * std::pow(n.Fbm(x / 7000, z / 7000, 4), 1.5f);
  float dunes = 60 * n.At(x / 300, z / 300);
  return -330 + land * (150 + dunes) + hills;
}

void Level1(const fs::path& data) {
  Level L{"Level1", ""};
  L.Add(std::string(kHeader) + "\r\n" +
        MapInfo("Level1", "The coast at dusk: six kinds of raiders, then the saucer.",
                "Music\\Level1.ogg"));
  // Lights baked into the terrain: a low warm sun far to the west and the lighthouse's lamp.
  L.Add(Lights({{"Dusk", {14000, 2500, 9000}, 30000, 200, 140, 100}, Overhead(255, 210, 170)}));
  // Both patches below sample this one noise, so the beach runs into the coast without a step.
  Noise hn(4);
  L.Add(Terrain({"Coast", "Textures\\Levels\\CoastGrass.jpg", -1500, 900, 14500, 5100, -500, 160,
                 40, 60, 22, [&](float x, float z) { return CoastHeight(x, z, hn); }}));
  // The length is 449 because a patch comes out one unit longer: 450 + 450 = 900, where the coast
  // patch starts. The same x range, 160 cells and base make the points on that edge coincide too.
  L.Add(Terrain({"Beach", "Textures\\Levels\\Sand.jpg", -1500, 450, 14500, 449, -500, 160, 4, 80, 2,
                 [&](float x, float z) { return CoastHeight(x, z, hn); }}));
  // The meshes' light: the sun from far away (so it is even along the level), and a cool fill.
  L.Add(Lights({{"SunMesh", {12000, 14000, -16000}, 200000, 22000, 16500, 12000},
                {"Fill", {0, -6000, -9000}, 200000, 3000, 3200, 4200}}));
  // The baked sun comes from the viewer's side, negative z and positive x, in keeping with the
  // SunMesh light above.
  Bake sea{{0.35f, 0.3f, 0.35f}, {0.4f, 0.5f, -0.7f}, {0.9f, 0.6f, 0.4f}, {}};
  // Level with the shoreline height used in CoastHeight. It runs on to z 750, under the rising
  // sand, so no gap opens at the water's edge.
  L.Add(StaticObject(data, "Level1", "Sea", Sheet(-1500, 13000, -1500, 750, -240, 16, 4),
                     "Textures\\Levels\\SeaDusk.jpg", 400, sea));
  // Rocks along the waterline and the lighthouse on a headland.
  Soup rocks;
  for (int i = 0; i < 10; ++i) {
    // x, z and then the radius draw their random numbers in a fixed order, as they sit in separate
    // statements.
    float x = -600 + 1300 * float(i) + 400 * Rand01();
    float z = 560 + 200 * Rand01();
    rocks.Append(Rock({x, -250, z}, 60 + 60 * Rand01(), 0.8f));
  }
  Soup tower;
  for (float tx : {2400.0f, 9800.0f}) {
    // The tower is 410 high, so from a foot at -250 its tip is at 160. The baked lamps at height
    // 140 and the beacons at 145 belong near the top; move them together with the tower.
    Lighthouse(tower, {tx, -250, 950});
  }
  Bake land{
      {0.3f, 0.28f, 0.32f},
      {0.5f, 0.35f, -0.6f},
      {0.9f, 0.62f, 0.42f},
      {{{2400, 140, 950}, {1.2f, 1.0f, 0.7f}, 500}, {{9800, 140, 950}, {1.2f, 1.0f, 0.7f}, 500}}};
  L.Add(StaticObject(data, "Level1", "Rocks", rocks, "Textures\\Terrain\\Ground.jpg", 150, land));
  L.Add(StaticObject(data, "Level1", "Lighthouses", tower, "Textures\\Levels\\Lighthouse.jpg", 100,
                     land));
  L.Add("{?MESHLIST\r\n" + SkyMesh("Textures\\Sky\\Dusk.vtx") + "END}\r\n");
  L.Add("{?EMITTERS\r\n" + EmitterLine(Beacon("Beacon1", {2400, 145, 950}, 90, {255, 220, 150})) +
        EmitterLine(Beacon("Beacon2", {9800, 145, 950}, 90, {255, 220, 150})) + "END}\r\n");

  // Enemies are listed by x, the scroll direction, so x also sets the time: at 75 units per second
  // x 1300 is reached after about 17 seconds.
  Wave w;
  // Waves: drones first, then jets, rocks, sea raiders; pickups after the hard waves.
  w.Line("drone", 700, 120, -120, 4, 90, false);
  // A step of 0 makes an upright column, here at y -60, 0 and 60. Equal ends, as in the drones at
  // x 2700, make a level row instead.
  w.Line("drone", 1300, -60, 60, 3, 0, false, "up");
  w.Vee("jetfighter", 2100, 0, 90, 3, false, "puhealth");
  w.Line("drone", 2700, 160, 160, 4, 80, false, "down");
  w.Enemy("astroid", {3300, 120, 0});
  w.Enemy("astroid", {3550, -110, 0});
  w.Enemy("astroid", {3800, 40, 0});
  w.Line("drone", 3700, -150, 150, 2, 0, false, "", "pumoney");
  // Ships ride just above the water, which is at -240 in this map. In top-down waves they stand at
  // height 0 like everything else.
  w.Enemy("destroyer", {4500, -225, 0});
  w.Line("sharkfighter", 4700, 100, 150, 2, 150, false);
  w.Line("jetfighter", 5300, 150, -150, 4, 120, false, "", "purockets");
  w.Enemy("armydestroyer", {5900, -222, 0});
  w.Line("sharkfighter", 6000, 80, -80, 3, 140, false, "down");
  w.Line("drone", 6500, 180, 180, 3, 70, false, "down", "puhealth");
  w.Line("drone", 6650, -180, -180, 3, 70, false, "up", "pumoney");
  w.Enemy("astroid", {7100, 0, 0});
  w.Vee("jetfighter", 7400, 0, 80, 5, false, "purockets");
  // Top-down from here on: the camera climbs over the sea.
  std::string markers = Dummy("ToTopDown", {7900, 0, 0}, "TARN_Game=camera||Switch=vstopdown||");
  // The waves from here on lie behind the camera marker at x 7900 and so pass true, spreading
  // across z instead of y. Moving the marker means changing that flag for the waves it passes.
  w.Line("drone", 8400, -200, 200, 5, 0, true);
  w.Line("sharkfighter", 8900, 150, -150, 3, 100, true, "left");
  w.Vee("jetfighter", 9300, 0, 100, 3, true, "puhealth");
  // A calm, then the saucer.
  w.Enemy("bossufo", {10300, 0, 0});
  markers += Dummy("Exit", {11200, 0, 0}, "TARN_Game=exit||NextMap=Level2||");
  markers += Dummy("Ambient", {0, 0, 0}, "TARN_Game=ambient||Red=150||Green=120||Blue=130||");
  L.Add("{?DUMMYS\r\n" + SkyDummy() + markers + w.Out + "END}\r\n");
  L.Add(LevelScript("Level1Intro", "LEVEL 1 - THE COAST AT DUSK"));
  WriteText(data / "Maps" / "Level1.map", L.Text);
}

void Level2(const fs::path& data) {
  Level L{"Level2", ""};
  L.Add(std::string(kHeader) + "\r\n" +
        MapInfo("Level2", "Open sea at night: the raiders' fleet and its submarine.",
                "Music\\Level2.ogg"));
  L.Add(Lights({{"Moon", {6000, 6000, 12000}, 30000, 60, 70, 110}, Overhead(120, 140, 200)}));
  Noise hn(4);
  // Islands on the horizon, seen when the fight turns to the side.
  L.Add(Terrain({"Islands", "Textures\\Levels\\Island.jpg", -1500, 2500, 15000, 4000, -600, 120, 20,
                 40, 10, [&](float x, float z) {
                   // The sea lies 350 below zero and the islands' bed at -600, so land shows only
                   // where the two factors multiply to more than 250/900, about 0.28. The highest
                   // peaks are at 300.
                   float isl = hn.Fbm(x / 6000, z / 6000, 3);
                   return -600 + Smooth(3000, 4500, z) * 900 * Smooth(0.45f, 0.7f, isl);
                 }}));
  L.Add(Lights({{"MoonMesh", {6000, 16000, 14000}, 200000, 12000, 14000, 21000},
                {"Fill", {6000, -3000, -12000}, 200000, 2000, 2200, 3200}}));
  Bake sea{{0.22f, 0.26f, 0.4f}, {0.3f, 0.6f, 0.75f}, {0.4f, 0.5f, 0.7f}, {}};
  // Warm pools of light on the water at the rigs' x positions, 100 units above the surface. The
  // same three positions are repeated for the rigs, their lamps and their emitters, and have to
  // stay in step.
  for (float rx : {3000.0f, 8200.0f, 12500.0f})
    sea.Points.push_back({{rx, -250, 0}, {1.4f, 0.8f, 0.4f}, 700});
  L.Add(StaticObject(data, "Level2", "Sea", Sheet(-1500, 15000, -1500, 3000, -350, 18, 5),
                     "Textures\\Levels\\SeaNight.jpg", 400, sea));
  // Oil rigs standing out of the sea: legs, a deck, a derrick and a flare boom.
  Soup rigs;
  for (float rx : {3000.0f, 8200.0f, 12500.0f}) {
    // The middle rig stands on the near side at z -600 and the other two at 700. The exact
    // comparison works because the loop holds the same literal. This rule is repeated in the two
    // loops below.
    float rz = rx == 8200.0f ? -600 : 700;
    // Legs start at the sea level of -350 and are 230 high, ending at -120. That is inside the
    // deck, which reaches 14 units to either side of -110, so no gap shows.
    for (float lx : {-90.0f, 90.0f})
      for (float lz : {-90.0f, 90.0f})
        Lathe(rigs, AxisY({rx + lx, -350, rz + lz}), {{14, 0}, {12, 230}, {0, 230}}, 6, Planar);
    Soup deck;
    Loft(deck, {{-130, 0, 0, 130, 14, 14, 8}, {130, 0, 0, 130, 14, 14, 8}}, 8);
    // The loft runs along x with its z as height, so y and z are swapped to lay the deck flat. Its
    // top comes to -96, the height at which the derrick and the hut start.
    rigs.Append(deck.Map([rx, rz](V3 p) { return V3{p.x + rx, p.z - 110, p.y + rz}; }));
    Lathe(rigs, AxisY({rx + 40, -96, rz}), {{40, 0}, {8, 260}, {0, 262}}, 4, Planar);
    Soup hut;
    Loft(hut, {{-80, 0, 0, 50, 35, 0.1f, 8}, {-10, 0, 0, 50, 35, 0.1f, 8}}, 8);
    rigs.Append(hut.Map([rx, rz](V3 p) { return V3{p.x + rx, p.z - 96, p.y + rz}; }));
  }
  Bake rigLight{{0.2f, 0.22f, 0.32f}, {0.3f, 0.6f, 0.75f}, {0.35f, 0.42f, 0.6f}, {}};
  for (float rx : {3000.0f, 8200.0f, 12500.0f}) {
    float rz = rx == 8200.0f ? -600 : 700;
    rigLight.Points.push_back({{rx - 60, -40, rz - 60}, {1.6f, 1.2f, 0.6f}, 420});
  }
  L.Add(StaticObject(data, "Level2", "Rigs", rigs, "Textures\\Levels\\Rig.jpg", 120, rigLight));
  L.Add("{?MESHLIST\r\n" + SkyMesh("Textures\\Sky\\Night.vtx") + "END}\r\n");
  std::string em = "{?EMITTERS\r\n";
  int k = 0;
  for (float rx : {3000.0f, 8200.0f, 12500.0f}) {
    float rz = rx == 8200.0f ? -600 : 700;
    // The number goes up here and is reused for the lamp, so a rig's fire and lamp share it. The
    // fire at 170 sits just above the derrick's tip at -96 + 262 = 166.
    em += EmitterLine(Plume("RigFire" + std::to_string(++k), {rx + 40, 170, rz}, 6, false, 30));
    em += EmitterLine(
        Beacon("RigLamp" + std::to_string(k), {rx - 60, -60, rz - 60}, 60, {255, 200, 120}));
  }
  L.Add(em + "END}\r\n");

  Wave w;
  // Top-down all the way: z runs across the screen.
  w.Line("drone", 700, -200, 200, 5, 40, true);
  w.Vee("jetfighter", 1400, 0, 110, 3, true);
  w.Enemy("destroyer", {2000, 0, 150});
  w.Enemy("destroyer", {2300, 0, -180});
  w.Line("sharkfighter", 2700, -150, 150, 3, 60, true, "", "puhealth");
  w.Line("drone", 3300, 220, 220, 4, 70, true, "right");
  w.Line("drone", 3500, -220, -220, 4, 70, true, "left", "pumoney");
  w.Enemy("armydestroyer", {4200, 0, 0});
  w.Line("jetfighter", 4500, -200, 200, 4, 50, true, "", "purockets");
  w.Enemy("astroid", {5100, 0, 180});
  w.Enemy("astroid", {5350, 0, -120});
  w.Line("sharkfighter", 5700, 200, -200, 5, 80, true);
  w.Enemy("destroyer", {6300, 0, -100});
  w.Enemy("armydestroyer", {6700, 0, 160});
  w.Vee("drone", 7000, 0, 70, 5, true, "puhealth");
  w.Line("jetfighter", 7700, 180, -180, 3, 120, true, "", "pumoney");
  w.Line("sharkfighter", 8300, -200, 200, 4, 60, true, "", "purockets");
  w.Vee("jetfighter", 9000, 0, 90, 5, true);
  // The calm before the submarine.
  w.Enemy("bossuboot", {10500, 0, 0});
  // The marker lies behind the starting point at x 0, so this level is meant to be seen from above
  // from the beginning; its waves all pass true.
  std::string markers = Dummy("ToTopDown", {-100, 0, 0}, "TARN_Game=camera||Switch=vstopdown||");
  markers += Dummy("Exit", {11500, 0, 0}, "TARN_Game=exit||NextMap=Level3||");
  markers += Dummy("Ambient", {0, 0, 0}, "TARN_Game=ambient||Red=90||Green=105||Blue=150||");
  L.Add("{?DUMMYS\r\n" + SkyDummy() + markers + w.Out + "END}\r\n");
  L.Add(LevelScript("Level2Intro", "LEVEL 2 - OPEN SEA BY NIGHT"));
  WriteText(data / "Maps" / "Level2.map", L.Text);
}

float VolcanoHeight(float x, float z, const Noise& n) {
  float ground = -380 + 70 * n.At(x / 400, z / 400);
  float ridge = 900 * Smooth(1800, 4500, z) * n.Fbm(x / 7000, z / 7000, 4);
  float cones = 0;
  for (float cx : {1500.0f, 6000.0f, 10500.0f}) {
    // Distance from the cone's axis as a share of its 1400 foot radius. The cones are 4500 apart,
    // so they do not overlap, and the maximum below simply picks the one the point lies on.
    float d = std::hypot(x - cx, z - 3600) / 1400;
    float cone = std::max(0.0f, 1 - d);
    // The last factor sinks a crater into the top. At the centre it leaves 1500 * 0.45 = 675,
    // while at d 0.12 the rim stands at 1500 * 0.88 * 0.88, about 1162.
    cones = std::max(cones, 1500 * cone * cone * (1 - 0.55f * Smooth(0.12f, 0.0f, d)));
  }
  return ground + ridge + cones;
}

void Level3(const fs::path& data) {
  Level L{"Level3", ""};
  L.Add(std::string(kHeader) + "\r\n" +
        MapInfo("Level3", "The volcanic field: lava rivers and the robot.", "Music\\Level3.ogg"));
  // Few lights (the device has eight, and the game adds its own): two wide lava glows and
  // the ash-dimmed sky for the terrain.
  std::vector<Light> glow = {{"Lava1", {2500, -250, 900}, 4200, 255, 90, 20},
                             {"Lava2", {9400, -250, 900}, 4200, 255, 90, 20},
                             Overhead(200, 120, 100, 700)};
  L.Add(Lights(glow));
  Noise hn(4);
  // A single patch from z -1500 to about 6100 carries both the field under the ship and the
  // volcanoes behind it.
  L.Add(Terrain({"Field", "Textures\\Levels\\Basalt.jpg", -1500, -1500, 15000, 7600, -500, 160, 56,
                 70, 34, [&](float x, float z) { return VolcanoHeight(x, z, hn); }}));
  L.Add(Lights({{"SunMesh", {6000, 14000, -14000}, 200000, 16000, 12000, 10000},
                {"LavaMesh", {6000, -5000, 4000}, 200000, 6000, 1800, 500}}));
  // No sun, so its direction is just a valid unit vector. Ambient and emissive light sum to 1.2 in
  // red, stored as 0.6 and drawn at 1.2 times the texture, which makes the lava glow.
  Bake lava{{0.2f, 0.1f, 0.08f}, {0, 1, 0}, {0, 0, 0}, {}, {1.0f, 0.75f, 0.6f}};
  Soup pools;
  // The ground starts at -380 and reaches the pools' height of -320 where its noise is 60/70,
  // about 0.86; higher spots stand out of the lava. The four x positions return for the baked
  // lights and the embers.
  for (float px : {800.0f, 4200.0f, 7800.0f, 11000.0f})
    pools.Append(Pool({px, -320, 850}, 700, 420));
  L.Add(StaticObject(data, "Level3", "Lava", pools, "Textures\\Levels\\Lava.jpg", 300, lava));
  // Basalt columns in clusters and black rocks, lit red from the lava below.
  Soup cols;
  for (int c = 0; c < 9; ++c) {
    float cx = 300 + 1450 * float(c) + 200 * Rand01(), cz = 250 + 500 * Rand01();
    for (int i = 0; i < 5; ++i) {
      float h = 80 + 220 * Rand01();
      // Whole-number division puts the five columns in two rows: three at -60, 0 and 60, then two
      // at -60 and 0, set back by 50.
      float ox = cx + 60 * float(i % 3) - 60, oz = cz + 50 * float(i / 3);
      // Columns stand at -380, the lowest height of the ground, so none of them floats; where the
      // ground is higher, the foot is buried.
      Lathe(cols, AxisY({ox, -380, oz}), {{28, 0}, {26, h}, {0, h + 4}}, 6, Hull, {}, 0.5f);
    }
  }
  for (int i = 0; i < 10; ++i)
    cols.Append(Rock({-400 + 1400 * float(i) + 300 * Rand01(), -370, 200 + 400 * Rand01()},
                     50 + 50 * Rand01(), 0.7f));
  Bake rock{{0.22f, 0.16f, 0.15f}, {0.3f, 0.6f, -0.7f}, {0.45f, 0.38f, 0.35f}, {}};
  for (float px : {800.0f, 4200.0f, 7800.0f, 11000.0f})
    rock.Points.push_back({{px, -300, 850}, {1.6f, 0.6f, 0.15f}, 1100});
  L.Add(StaticObject(data, "Level3", "Columns", cols, "Textures\\Terrain\\Ground.jpg", 120, rock));
  L.Add("{?MESHLIST\r\n" + SkyMesh("Textures\\Sky\\Volcano.vtx") + "END}\r\n");
  std::string em = "{?EMITTERS\r\n";
  // Runs on through both loops, so the names are Embers1 to Embers4 and Smoke5 to Smoke7.
  int k = 0;
  for (float px : {800.0f, 4200.0f, 7800.0f, 11000.0f})
    em += EmitterLine(Plume("Embers" + std::to_string(++k), {px, -320, 850}, 500, false, 40));
  // These are the cone centres from VolcanoHeight, at its z of 3600; the smoke drifts off if only
  // one of the two is moved.
  for (float cx : {1500.0f, 6000.0f, 10500.0f})
    em += EmitterLine(Plume("Smoke" + std::to_string(++k), {cx, 1100, 3600}, 120, true, 24));
  L.Add(em + "END}\r\n");

  // Side view throughout, with no camera marker, so the waves spread over y. The boss comes last,
  // 900 units before the exit.
  Wave w;
  w.Line("drone", 700, 150, -150, 4, 80, false);
  w.Enemy("astroid", {1300, 100, 0});
  w.Enemy("astroid", {1500, -140, 0});
  w.Line("sharkfighter", 1900, -100, 100, 3, 120, false, "up");
  w.Vee("jetfighter", 2600, 0, 90, 5, false, "puhealth");
  w.Enemy("destroyer", {3300, -210, 0});
  w.Line("drone", 3600, 200, 200, 5, 60, false, "down", "pumoney");
  w.Enemy("astroid", {4200, 0, 0});
  w.Enemy("astroid", {4450, 160, 0});
  w.Enemy("astroid", {4700, -150, 0});
  w.Line("jetfighter", 5100, -160, 160, 4, 100, false, "", "purockets");
  w.Enemy("armydestroyer", {5800, -200, 0});
  w.Line("sharkfighter", 6000, 150, -150, 4, 110, false);
  w.Vee("drone", 6800, 0, 80, 7, false, "puhealth");
  w.Line("jetfighter", 7500, 180, -180, 5, 90, false, "", "pumoney");
  w.Enemy("armydestroyer", {8100, -190, 0});
  w.Line("sharkfighter", 8300, -120, 120, 3, 90, false, "", "purockets");
  w.Enemy("destroyer", {8900, -210, 0});
  w.Vee("jetfighter", 9300, 0, 100, 5, false);
  // The robot waits at the end of the field.
  w.Enemy("bossrobot", {10400, -100, 0});
  std::string markers = Dummy("Exit", {11300, 0, 0}, "TARN_Game=exit||NextMap=success||");
  markers += Dummy("Ambient", {0, 0, 0}, "TARN_Game=ambient||Red=150||Green=100||Blue=90||");
  L.Add("{?DUMMYS\r\n" + SkyDummy() + markers + w.Out + "END}\r\n");
  L.Add(LevelScript("Level3Intro", "LEVEL 3 - THE VOLCANIC FIELD"));
  WriteText(data / "Maps" / "Level3.map", L.Text);
}

// The success screen's motion: the ship flies slow banked laps over the coast at dawn, its
// engine glowing behind it, while the camera drifts.
std::string VictoryLap() {
  // The lap is an ellipse around z 330, 130 wide and 100 deep to either side, taking 2 pi / 0.35,
  // about 18 seconds, with two climbs per lap. The engine glow trails 47 units against the
  // heading, from 26 * 1.8. The names Ship and Engine have to match the map's mesh and emitter; if
  // one is not found, the index check skips it.
  return "{?SCRIPT\r\nVictoryLap\r\nlevelscript\r\n"
         "var\r\n"
         "  T: Single;\r\n"
         "  Ship, Engine: Integer;\r\n"
         "\r\n"
         "function RUN(DeltaTime: Single): Integer;\r\n"
         "var\r\n"
         "  a, x, y, z: Single;\r\n"
         "begin\r\n"
         "  T := T + DeltaTime;\r\n"
         "  a := 0.35 * T;\r\n"
         "  x := 130 * sin(a);\r\n"
         "  y := 45 + 20 * sin(2 * a);\r\n"
         "  z := 330 + 100 * cos(a);\r\n"
         "  if Ship >= 0 then\r\n"
         "  begin\r\n"
         "    MeshInfoSetPos(Ship, x, y, z);\r\n"
         "    MeshInfoSetRot(Ship, a, -1.55 - 0.2 * cos(2 * a), -0.45);\r\n"
         "  end;\r\n"
         // The nozzles sit 26 model units behind the nose, the ship drawn 1.8 times as large.
         "  if Engine >= 0 then\r\n"
         "    EmitterSetPos(Engine, x - 47 * cos(a), y, z + 47 * sin(a));\r\n"
         "  CameraSetPosition(40 * sin(0.2 * T), 15 + 8 * sin(0.3 * T), 20 * sin(0.15 * T));\r\n"
         "  Result := 1;\r\n"
         "end;\r\n"
         "\r\n"
         "begin\r\n"
         "  T := 0;\r\n"
         "  Ship := MeshInfoGetIndex('Ship');\r\n"
         "  Engine := EmitterGetIndex('Engine');\r\n"
         "end.\r\n"
         "\r\n"
         "END}\r\n";
}

// The scenes the menus are drawn over: a short stretch of coast, a field of wreckage, dawn.
void Backdrops(const fs::path& data) {
  Noise hn(4);
  {
    Level L{"Menu",
            std::string(kHeader) + "\r\n" +
                MapInfo("Menu", "The menu backdrop: the coast at dusk.", "Music\\Menu.ogg")};
    L.Add(Lights({{"Dusk", {14000, 2500, 9000}, 30000, 200, 140, 100}, Overhead(255, 210, 170)}));
    // Cells and texture repeats are cut down along with the width, so the coast keeps about the
    // same grain as in the first level.
    L.Add(Terrain({"Coast", "Textures\\Levels\\CoastGrass.jpg", -1500, 900, 6000, 5100, -500, 60,
                   30, 24, 22, [&](float x, float z) { return CoastHeight(x, z, hn); }}));
    L.Add(Terrain({"Beach", "Textures\\Levels\\Sand.jpg", -1500, 450, 6000, 449, -500, 60, 4, 32, 2,
                   [&](float x, float z) { return CoastHeight(x, z, hn); }}));
    L.Add(Lights({{"SunMesh", {12000, 14000, -16000}, 200000, 22000, 16500, 12000},
                  {"Fill", {-3000, 2000, -9000}, 200000, 5000, 5000, 6000}}));
    Bake sea{{0.35f, 0.3f, 0.35f}, {0.4f, 0.5f, -0.7f}, {0.9f, 0.6f, 0.4f}, {}};
    L.Add(StaticObject(data, "Menu", "Sea", Sheet(-1500, 4500, -1500, 750, -240, 6, 4),
                       "Textures\\Levels\\SeaDusk.jpg", 400, sea));
    Soup tower;
    Lighthouse(tower, {900, -250, 950});
    Bake land{{0.3f, 0.28f, 0.32f}, {0.5f, 0.35f, -0.6f}, {0.9f, 0.62f, 0.42f}, {}};
    L.Add(StaticObject(data, "Menu", "Lighthouse", tower, "Textures\\Levels\\Lighthouse.jpg", 100,
                       land));
    L.Add("{?MESHLIST\r\n" + SkyMesh("Textures\\Sky\\Dusk.vtx") +
          MeshLine("Ship", "meshes\\Player.mesh", "Textures\\Ships\\Player.jpg", {130, 10, 330},
                   {-0.55f, -1.85f, 0.1f}, 1.6f) +
          "END}\r\n");
    L.Add("{?EMITTERS\r\n" + EmitterLine(Beacon("Beacon", {900, 145, 950}, 90, {255, 220, 150})) +
          "END}\r\n");
    L.Add("{?DUMMYS\r\n" + SkyDummy() + "END}\r\n");
    WriteText(data / "Maps" / "Menu.map", L.Text);
  }
  {
    // No terrain here: the sea sheet reaches from z -1000 to 4000 and fills the view by itself.
    Level L{"Gameover", std::string(kHeader) + "\r\n" +
                            MapInfo("Gameover", "Game over: wreckage burning on the water.",
                                    "Music\\Menu.ogg")};
    L.Add(Lights({{"Fire", {300, 0, 400}, 3000, 255, 80, 30}}));
    L.Add(Lights({{"Glow", {200, 200, -300}, 200000, 700, 260, 160}}));
    Bake sea{{0.2f, 0.12f, 0.12f},
             {0, 1, 0},
             {0.1f, 0.05f, 0.05f},
             {{{300, -250, 400}, {1.5f, 0.5f, 0.2f}, 900}}};
    L.Add(StaticObject(data, "Gameover", "Sea", Sheet(-2500, 3500, -1000, 4000, -300, 6, 5),
                       "Textures\\Levels\\SeaNight.jpg", 400, sea));
    std::string meshes = "{?MESHLIST\r\n" + SkyMesh("Textures\\Sky\\Ashes.vtx");
    // Pieces are 120 apart along x and lie 20 to 40 units above the sea at -300, turned at random.
    for (int i = 0; i < 7; ++i)
      meshes += MeshLine("Wreck" + std::to_string(i), "Meshes\\Derbis.mesh",
                         "Textures\\Ships\\Player.jpg",
                         {-300 + 120 * float(i), -280 + 20 * Rand01(), 300 + 200 * Rand01()},
                         {Rand01() * 6, Rand01() * 6, Rand01() * 6}, 3 + 2 * Rand01());
    L.Add(meshes + "END}\r\n");
    L.Add("{?EMITTERS\r\n" + EmitterLine(Plume("Smoke", {150, -280, 450}, 150, true, 30)) +
          EmitterLine(Plume("Sparks", {150, -280, 450}, 120, false, 30)) + "END}\r\n");
    L.Add("{?DUMMYS\r\n" + SkyDummy() + "END}\r\n");
    WriteText(data / "Maps" / "Gameover.map", L.Text);
  }
  {
    Level L{"Success",
            std::string(kHeader) + "\r\n" +
                MapInfo("Success", "Victory: dawn over the coast.", "Music\\Success.ogg")};
    L.Add(Lights({{"Dawn", {-9000, 2500, 9000}, 30000, 170, 150, 130}, Overhead(230, 230, 220)}));
    L.Add(Terrain({"Coast", "Textures\\Levels\\CoastGrass.jpg", -1500, 900, 6000, 5100, -500, 60,
                   30, 24, 22, [&](float x, float z) { return CoastHeight(x, z, hn); }}));
    L.Add(Lights({{"SunMesh", {-12000, 12000, -16000}, 200000, 23000, 21000, 18000}}));
    Bake sea{{0.4f, 0.42f, 0.48f}, {-0.4f, 0.5f, -0.7f}, {0.9f, 0.8f, 0.6f}, {}};
    L.Add(StaticObject(data, "Success", "Sea", Sheet(-1500, 4500, -1500, 750, -240, 6, 4),
                       "Textures\\Levels\\SeaDusk.jpg", 400, sea));
    // The pose given here lasts until the script first moves the ship. The scale of 1.8 is built
    // into the script's engine offset, so the two change together.
    L.Add("{?MESHLIST\r\n" + SkyMesh("Textures\\Sky\\Dawn.vtx") +
          MeshLine("Ship", "meshes\\Player.mesh", "Textures\\Ships\\Player.jpg", {-60, 5, 300},
                   {0.35f, -1.85f, -0.15f}, 1.8f) +
          "END}\r\n");
    L.Add("{?EMITTERS\r\n" + EmitterLine(Beacon("Engine", {-100, 5, 300}, 14, {255, 170, 70})) +
          "END}\r\n");
    L.Add("{?DUMMYS\r\n" + SkyDummy() + "END}\r\n");
    L.Add(VictoryLap());
    WriteText(data / "Maps" / "Success.map", L.Text);
  }
}

} // namespace

int main(int argc, char** argv) {
  int exit = 0;
  auto folder = OutputFolder(argc, argv, "make_levels",
                             "the game's maps with their skies, terrain and lightmaps", exit);
  // No folder means there is nothing to write; the exit code was filled in by OutputFolder.
  if (!folder) return exit;
  const fs::path data = *folder;
  // Seeded once, before anything draws a random number. The steps below share one sequence, so
  // reordering them or adding a draw to one changes the shapes made by those after it.
  rtl::RandSeed(20261220);
  MakeSkyDome(data);
  MakeSky(data, {"Dusk", Hex(0x1a2450), Hex(0x6a4a78), Hex(0xf09050), Hex(0x302028), 0.3f, 0.8f,
                 Hex(0xe08870), 0.78f, 0.47f, Hex(0xffb060), 0.03f});
  MakeSky(data, {"Night", Hex(0x02040c), Hex(0x0a1630), Hex(0x1c3050), Hex(0x050810), 1.0f, 0.25f,
                 Hex(0x405070), 0.3f, 0.3f, Hex(0xe0e8ff), 0.018f});
  // With SunU at -1 the disc is skipped and the values after it have no effect; they are given
  // just to complete the list.
  MakeSky(data, {"Volcano",
                 Hex(0x100808),
                 Hex(0x3a1410),
                 Hex(0xc04a18),
                 Hex(0x200806),
                 0.2f,
                 0.9f,
                 Hex(0x502820),
                 -1,
                 0,
                 {1, 1, 1},
                 0});
  MakeSky(data, {"Ashes",
                 Hex(0x0c0808),
                 Hex(0x2a1414),
                 Hex(0x6a2a1a),
                 Hex(0x100606),
                 0,
                 0.9f,
                 Hex(0x302020),
                 -1,
                 0,
                 {1, 1, 1},
                 0});
  // The intro's: night above, the last of the dusk along the horizon.
  MakeSky(data, {"Twilight",
                 Hex(0x0a1440),
                 Hex(0x1c3070),
                 Hex(0xd08058),
                 Hex(0x201820),
                 0.8f,
                 0.5f,
                 Hex(0x8070a0),
                 -1,
                 0,
                 {1, 1, 1},
                 0});
  MakeSky(data, {"Dawn", Hex(0x2a4a8a), Hex(0x7a9ac8), Hex(0xffd0a0), Hex(0x404850), 0, 0.6f,
                 Hex(0xffe0d0), 0.22f, 0.46f, Hex(0xfff0c0), 0.035f});
  MakeGroundTextures(data);
  Level1(data);
  Level2(data);
  Level3(data);
  Backdrops(data);
  return 0;
}

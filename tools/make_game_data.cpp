// Writes the game's meshes, skins, multi-textures and particle sprites into the data folder.
// The output is the same on every run. Usage: make_game_data <data folder>
//
// Meshes are modelled with the nose along +x, up along +z and the wings along y; each mesh is
// then turned into the axes its placed rotation in the game expects, so that every craft flies
// nose first and shows its top to the top-down camera.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "tools/data_kit.h"

using namespace kit;

namespace {

struct Col {
  float r, g, b;
};
Col operator*(Col c, float s) {
  return {c.r * s, c.g * s, c.b * s};
}
Col Lerp(Col a, Col b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}
Col Hex(uint32_t h) {
  return {float(h >> 16 & 255) / 255, float(h >> 8 & 255) / 255, float(h & 255) / 255};
}

// ------------------------------------------------------------------ skins

// The regions of the atlas (see kit::CornerUV): 0 top, 1 belly, 2 side, 3 swatch.
struct SkinStyle {
  Col Top, Side, Belly;
  Col Accent;
  std::array<Col, 4> Swatch;
  float Panels = 8; // panel lines across the length
  float Grime = 0.12f;
  // Accent weight 0..1 at a point of a region (fx along the nose, fy across or up).
  std::function<float(int region, float fx, float fy)> Accent01 = nullptr;
};

Image PaintSkin(const SkinStyle& st, int size = 256) {
  Image img(size, size, 3);
  Noise grime(8), fine(32);
  img.Fill([&](float u, float v, int, int) -> std::array<float, 4> {
    int region;
    float fx, fy;
    if (u < 0.5f) {
      region = v < 0.5f ? 0 : 1;
      fx = u / 0.5f;
      fy = (v < 0.5f ? v : v - 0.5f) / 0.5f;
    } else if (v < 0.75f) {
      region = 2;
      fx = (u - 0.5f) / 0.5f;
      fy = 1 - v / 0.75f;
    } else {
      region = 3;
      int i = std::min(3, int((u - 0.5f) / 0.125f));
      float sv = (v - 0.75f) / 0.25f, su = (u - 0.5f - 0.125f * float(i)) / 0.125f;
      Col c = st.Swatch[size_t(i)] * (1.15f - 0.35f * sv);
      // A highlight streak, for glass and glow alike.
      float hl = std::exp(-std::pow((su - sv * 0.6f - 0.2f) * 6, 2.0f)) * 0.25f;
      return {c.r + hl, c.g + hl, c.b + hl, 1};
    }
    Col c = region == 0   ? st.Top
            : region == 1 ? st.Belly
                          : Lerp(st.Belly, st.Side, Smooth(0.2f, 0.55f, fy));
    if (region == 2) c = c * (0.85f + 0.25f * fy); // lighter toward the top
    if (st.Accent01) c = Lerp(c, st.Accent, Clamp01(st.Accent01(region, fx, fy)));
    float g = grime.Fbm(u, v, 3), f = fine.At(u * 64, v * 64);
    float shade = 1 - st.Grime + st.Grime * 1.6f * g + 0.05f * (f - 0.5f);
    // Panel seams across the length and one along the middle, with rivets beside them.
    float px = fx * st.Panels, seam = std::fabs(px - std::round(px));
    float along = std::fabs(fy - 0.5f);
    float line = seam < 0.04f ? 0.72f : 1;
    if (region != 2 && along < 0.012f) line = 0.78f;
    if (region == 2 && std::fabs(fy - 0.5f) < 0.01f) line = 0.8f;
    if (seam > 0.08f && seam < 0.11f && int(fy * 24) % 2 == 0 &&
        std::fabs(fy * 24 - std::round(fy * 24)) < 0.2f)
      line = 1.12f;
    c = c * (shade * line);
    return {c.r, c.g, c.b, 1};
  });
  return img;
}

// A soft round sprite with alpha: value falls to 0 at the edge so no square shows.
Image Sprite(int size, const std::function<std::array<float, 4>(float dx, float dy, float r)>& f) {
  Image img(size, size, 4);
  img.Fill([&](float u, float v, int, int) {
    float dx = u * 2 - 1, dy = v * 2 - 1;
    return f(dx, dy, std::sqrt(dx * dx + dy * dy));
  });
  return img;
}

// Additive sprites are drawn ONE/ONE: colour itself must fade to black at the edge.
std::array<float, 4> Glow(Col c, float a) {
  return {c.r * a, c.g * a, c.b * a, a};
}

// How much light one smoke puff and one ring ribbon add: low, since they pile up additively.
constexpr float kSmokeLight = 0.35f;
constexpr float kRingLight = 0.45f;

void MakeSprites(const fs::path& data) {
  const fs::path dir = data / "Textures" / "Particles";
  Noise n1(6), n2(12);
  // Flare: a hot white core in an orange-white halo; the engine and most effects use it.
  WriteJPG(dir / "Flare.jpg", Sprite(64, [](float, float, float r) {
             float core = std::exp(-r * r * 18), halo = std::pow(Clamp01(1 - r), 2.2f);
             float a = Clamp01(core + 0.7f * halo);
             Col c = Lerp(Col{1, 0.75f, 0.45f}, Col{1, 1, 1}, Clamp01(core * 1.4f));
             return Glow(c, a);
           }));
  // Smoke: a noisy puff of dim wisps with a few bright curls. Explosions are drawn
  // additively, a boss's death with dozens of them over the whole screen, so a puff adds
  // little light on the whole; the curls keep its texture (debris is drawn with its middle).
  WriteJPG(dir / "Smoke.jpg", Sprite(64, [&](float dx, float dy, float r) {
             float u = dx * 0.5f + 0.5f, v = dy * 0.5f + 0.5f;
             float n = 0.6f * n1.Fbm(u * 0.5f, v * 0.5f, 3) + 0.4f * n2.At(u * 12, v * 12);
             float a = Clamp01((1 - r * (1.1f - 0.4f * n)) * 1.4f) * (0.5f + 0.6f * n);
             a = Clamp01(a * a * Clamp01(1 - r) * 1.5f);
             float curls = 0.2f + 0.8f * Smooth(0.45f, 0.7f, n);
             return Glow(Col{0.55f, 0.53f, 0.5f}, a * curls * kSmokeLight);
           }));
  // Spawn: a thin bright ring (the bomb's wave and the pickup burst).
  WriteJPG(dir / "Spawn.jpg", Sprite(128, [](float, float, float r) {
             float ring = std::exp(-std::pow((r - 0.78f) * 14, 2.0f));
             float inner = 0.18f * std::exp(-std::pow((r - 0.62f) * 6, 2.0f));
             float a = Clamp01(ring + inner) * Clamp01((1 - r) * 12);
             return Glow(Lerp(Col{0.5f, 0.85f, 1}, Col{1, 1, 1}, ring), a);
           }));
  // Trail: drawn as a ribbon, one band per segment from u 1 to u 0, so it is the same all
  // along u (the bands join without a seam) and falls to black across v.
  WriteJPG(dir / "Trail.jpg", Sprite(64, [](float, float dy, float) {
             float across = std::exp(-dy * dy * 6) * Clamp01((1 - std::fabs(dy)) * 4);
             return Glow(Lerp(Col{0.7f, 0.8f, 1}, Col{1, 1, 1}, across), across);
           }));
  // Theepot bomb's blast: drawn as wide additive ribbons over the whole screen, so only a thin
  // bright band near the rim with a faint glow inside it; the rest stays black.
  WriteJPG(dir / "TheepotFX.jpg", Sprite(128, [&](float dx, float dy, float r) {
             float u = dx * 0.5f + 0.5f, v = dy * 0.5f + 0.5f;
             float n = n1.Fbm(u, v, 4);
             float band = std::exp(-std::pow((r - 0.82f) * 28, 2.0f)) * (0.7f + 0.5f * n);
             float inner = 0.05f * Smooth(0.3f, 0.8f, r) * n;
             float a = Clamp01(band + inner) * Clamp01((1 - r) * 10) * kRingLight;
             Col c = Lerp(Col{1, 0.3f, 0.05f}, Col{1, 0.6f, 0.2f}, Clamp01(band));
             return Glow(c, a);
           }));
}

void MakeWeaponTextures(const fs::path& data) {
  const fs::path dir = data / "Textures" / "Weapons";
  // Bolt textures: drawn additively over every sky, so the colour is saturated (the weak
  // channels near zero, so that no sky turns it white) with a thin white core only.
  auto bolt = [](Col edge) {
    Image img(64, 32, 3);
    img.Fill([&](float u, float v, int, int) -> std::array<float, 4> {
      float across = std::fabs(v * 2 - 1), along = std::fabs(u * 2 - 1);
      float core = std::exp(-across * across * 220), glow = std::pow(Clamp01(1 - across), 1.8f);
      float end = Clamp01((1 - along) * 4);
      Col c = Lerp(edge * glow, Col{1, 1, 1}, core * 0.3f) * end;
      return {c.r, c.g, c.b, 1};
    });
    return img;
  };
  WritePNG(dir / "LaserBlue.png", bolt({0.0f, 1.0f, 0.7f}));
  WritePNG(dir / "LaserRed.png", bolt({1.0f, 0.0f, 0.12f}));
  WritePNG(dir / "LaserPink.png", bolt({1.0f, 0.0f, 0.85f}));
  auto additive = [&](const std::string& file, const std::string& tex) {
    WriteVtx(dir / file, "[Global]\nBlendMode=1\nZWrite=1\nAlphaTest=0\n\n[Stage0]\nEnabled=1\n"
                         "Texture=Textures\\Weapons\\" +
                             tex + "\nBlendMode=0\nTextureCoor=0\n");
  };
  additive("Laser.vtx", "LaserBlue.png");
  additive("Laser2.vtx", "LaserRed.png");
  additive("Laser3.vtx", "LaserPink.png");
  // Lava: two frames of glowing cracks that swap, drawn opaque and unlit.
  Noise ln(6);
  for (int f = 0; f < 2; ++f) {
    Image img(64, 64, 3);
    img.Fill([&](float u, float v, int, int) -> std::array<float, 4> {
      float n = ln.Fbm(u + 0.37f * float(f), v + 0.21f * float(f), 4);
      float crack = Smooth(0.08f, 0.0f, std::fabs(n - 0.5f));
      Col rock{0.35f, 0.08f, 0.02f};
      Col c = Lerp(rock * (0.8f + 0.6f * n), Col{1, 0.85f, 0.3f}, crack);
      return {c.r, c.g, c.b, 1};
    });
    WritePNG(dir / (f ? "LavaBall2.png" : "LavaBall1.png"), img);
  }
  WriteVtx(dir / "LavaBall.vtx",
           "[Global]\nBlendMode=0\nZWrite=0\nAlphaTest=0\nUseAnimation=1\n\n[Stage0]\nEnabled=1\n"
           "Texture=Textures\\Weapons\\LavaBall1.png\nBlendMode=0\nTextureCoor=0\n\n"
           "[Animation0]\nTexture=Textures\\Weapons\\LavaBall1.png\nTimeToShow=120\n\n"
           "[Animation1]\nTexture=Textures\\Weapons\\LavaBall2.png\nTimeToShow=120\n");

  SkinStyle rocket{Hex(0xe8e8e0),
                   Hex(0xd8d8d0),
                   Hex(0xa8a8a0),
                   Hex(0x2a8cff),
                   {Hex(0x404040), Hex(0xffa030), Hex(0x2a8cff), Hex(0x303030)}};
  rocket.Panels = 4;
  rocket.Accent01 = [](int, float fx, float) { return fx > 0.78f && fx < 0.86f ? 1.0f : 0.0f; };
  WriteJPG(dir / "Rocket.jpg", PaintSkin(rocket, 128));
  SkinStyle rocket2 = rocket;
  rocket2.Top = rocket2.Side = Hex(0x505a50);
  rocket2.Belly = Hex(0x3a403a);
  rocket2.Accent = Hex(0xff3020);
  rocket2.Accent01 = [](int, float fx, float) {
    return (fx > 0.72f && fx < 0.8f) || fx > 0.9f ? 1.0f : 0.0f;
  };
  WriteJPG(dir / "Rocket2.jpg", PaintSkin(rocket2, 128));
  SkinStyle pod{Hex(0xd040d0),
                Hex(0xb030c0),
                Hex(0x702080),
                Hex(0xffe040),
                {Hex(0xff60ff), Hex(0xffe040), Hex(0xff60ff), Hex(0x401040)}};
  pod.Panels = 3;
  pod.Accent01 = [](int, float fx, float) { return std::fmod(fx * 6, 1.0f) < 0.3f ? 1.0f : 0.0f; };
  WriteJPG(dir / "DrunkenPod.jpg", PaintSkin(pod, 128));
  // The theepot: glazed porcelain with a blue band.
  SkinStyle pot{Hex(0xf0ece0),
                Hex(0xf0ece0),
                Hex(0xd0c8b8),
                Hex(0x2050c0),
                {Hex(0xf0ece0), Hex(0xffc040), Hex(0x2050c0), Hex(0x202020)}};
  pot.Panels = 1;
  pot.Grime = 0.05f;
  pot.Accent01 = [](int region, float, float fy) {
    return region == 2 && std::fabs(fy - 0.5f) < 0.08f ? 1.0f : 0.0f;
  };
  WriteJPG(dir / "TheepotBomb.jpg", PaintSkin(pot, 128));
}

// ------------------------------------------------------------------ meshes

// Game axes for the placed rotations (rotation x is the yaw, y the pitch, z the roll):
// (0, -pi/2, 0) and (0, -pi/2, pi) both show modelling +z as world up, so those meshes keep
// the modelling axes. The shark fighter's (-pi/2, -pi/2, 0) wants its nose along -y.
V3 SharkAxes(V3 p) {
  return V3{p.y, -p.x, p.z} * 2.5f;
}
// Placed without rotation: y is up, the nose (+x) stays.
V3 YUp(V3 p) {
  return {p.x, p.z, -p.y};
}

Soup PlayerShip() {
  Soup s;
  // Fuselage: a flattened dart from the nozzles (x -26) to the nose (x 33).
  Loft(s,
       {{-26, 0, 0.2f, 6.8f, 3.0f, 2.6f, 3},
        {-20, 0, 0.4f, 7.2f, 3.6f, 2.8f, 3},
        {-8, 0, 0.6f, 6.2f, 4.2f, 2.8f, 2.6f},
        {6, 0, 0.4f, 4.4f, 3.4f, 2.4f, 2.4f},
        {20, 0, 0, 2.4f, 2.0f, 1.6f, 2},
        {33, 0, -0.4f, 0.15f, 0.15f, 0.15f, 2}},
       8);
  // Canopy: raised glass bubble.
  Loft(s,
       {{-9, 0, 3.6f, 0.4f, 0.3f, 0.3f, 2},
        {-4, 0, 3.8f, 2.4f, 2.6f, 0.6f, 2},
        {4, 0, 3.4f, 2.1f, 2.0f, 0.6f, 2},
        {13, 0, 2.4f, 0.3f, 0.3f, 0.3f, 2}},
       8, Swatch0);
  Soup half;
  // Swept wings with a slight dihedral; thin at the tip.
  Plate(half, {{6, 5, -0.6f}, {-15, 22, 0.6f}, {-21, 22, 0.6f}, {-19, 5, -0.6f}}, {0, 0, 1}, 1.8f,
        Hull, {1, 0.5f, 0.5f, 1});
  // Canards.
  Plate(half, {{17, 3.2f, 0}, {11, 8.5f, 0.3f}, {8.5f, 8.5f, 0.3f}, {9, 3.2f, 0}}, {0, 0, 1}, 1.0f);
  // Twin canted tail fins.
  Plate(half, {{-12, 4.2f, 3.0f}, {-23, 6.5f, 11.5f}, {-26.5f, 6.5f, 11.5f}, {-24, 4.2f, 2.6f}},
        {0, 1, -0.25f}, 1.0f);
  // Engine nozzles with glowing cores at the back: mesh x -26 is the exhaust point.
  Lathe(half, AxisX({0, 3.4f, 0.2f}),
        {{0, -27.2f}, {1.9f, -27.0f}, {2.7f, -27.6f}, {3.0f, -25.5f}, {2.8f, -19}}, 10, Swatch3,
        {Swatch1, Swatch3, Swatch3, Hull});
  s.AddMirrored(half);
  return s;
}

// White and red from every angle: a white top, a darker belly (never a plain grey one, which
// reads as an enemy jet) with red panels, and a red stripe that the blue night ambient of the
// second level still shows.
SkinStyle PlayerSkin() {
  SkinStyle st{Hex(0xf6f4f2),
               Hex(0xeeeaea),
               Hex(0x584450),
               Hex(0xe4141a),
               {Hex(0x10306a), Hex(0xffa020), Hex(0xe4141a), Hex(0x383c44)}};
  st.Panels = 9;
  st.Grime = 0.08f;
  st.Accent01 = [](int region, float fx, float fy) {
    float across = std::fabs(fy - 0.5f);
    if (region == 0) { // wing tips, a spine stripe and a chevron behind the nose
      float tip = across > 0.36f ? 1.0f : 0.0f;
      float spine = across < 0.035f && fx > 0.2f && fx < 0.8f ? 1.0f : 0.0f;
      float chev = std::fabs(fx - 0.62f - across * 0.5f) < 0.035f ? 1.0f : 0.0f;
      return std::max({tip, spine, chev});
    }
    if (region == 1) { // belly: red wing panels and a red keel, dark plates between
      float panel = across > 0.2f && across < 0.42f && std::fmod(fx * 5, 1.0f) > 0.25f;
      float keel = across < 0.06f && fx > 0.1f ? 1.0f : 0.0f;
      return std::max(panel, keel);
    }
    if (region == 2) return std::fabs(fy - 0.5f) < 0.09f && fx > 0.12f ? 1.0f : 0.0f;
    return 0.0f;
  };
  return st;
}

Soup Pickup(int n) {
  Soup s;
  // A gold crystal: two pyramids, and a ring around its middle.
  Lathe(s, AxisZ({0, 0, 0}), {{0, -13}, {8, -2}, {8, 2}, {0, 13}}, n, Hull);
  Lathe(s, AxisZ({0, 0, 0}), {{10, -1.2f}, {13, -0.8f}, {13, 0.8f}, {10, 1.2f}, {10, -1.2f}},
        n * 3 / 2, Swatch1);
  return s;
}

Soup Debris() {
  Soup s;
  // Three jagged shards of hull: thin bent plates. The game draws them with the smoke sprite,
  // so they map onto its grey middle and read as charred metal.
  Plate(s, {{-8, -2, 0}, {2, -6, 1}, {9, -1, 0}, {3, 5, -1}, {-5, 4, 0}}, {0.2f, 0, 1}, 1.5f,
        Middle);
  Plate(s, {{-3, 6, 3}, {4, 9, 5}, {2, 14, 4}}, {0, -0.3f, 1}, 1.2f, Middle);
  Plate(s, {{-10, -5, -3}, {-6, -10, -2}, {-2, -7, -5}}, {0.4f, 0, 1}, 1.0f, Middle);
  return s;
}

Soup Laser() {
  Soup s;
  // A thin bolt along x, diamond in section, so it reads from the side and from above.
  Loft(s,
       {{-14, 0, 0, 0.1f, 0.1f, 0.1f, 1},
        {-9, 0, 0, 1.3f, 1.3f, 1.3f, 1},
        {9, 0, 0, 1.3f, 1.3f, 1.3f, 1},
        {14, 0, 0, 0.1f, 0.1f, 0.1f, 1}},
       4, Planar, true, 0);
  // A crossed flat pair for the glow to spread across.
  Plate(s, {{-14, 0, 0}, {0, 3, 0}, {14, 0, 0}, {0, -3, 0}}, {0, 0, 1}, 0.05f, Planar);
  Plate(s, {{-14, 0, 0}, {0, 0, 3}, {14, 0, 0}, {0, 0, -3}}, {0, 1, 0}, 0.05f, Planar);
  return s;
}

Soup LavaBall() {
  Soup s;
  Lumpy(s, {0, 0, 0}, 5, 1, 0.25f, Sphere);
  return s;
}

Soup Rocket(bool mini) {
  Soup s;
  if (!mini) {
    Loft(s,
         {{-9, 0, 0, 1.3f, 1.3f, 1.3f, 2},
          {-7, 0, 0, 1.6f, 1.6f, 1.6f, 2},
          {5, 0, 0, 1.6f, 1.6f, 1.6f, 2},
          {8, 0, 0, 1.1f, 1.1f, 1.1f, 2},
          {11, 0, 0, 0.1f, 0.1f, 0.1f, 2}},
         8);
    Lathe(s, AxisX({0, 0, 0}), {{0, -9.6f}, {1.1f, -9.3f}}, 8, Swatch1);
    for (int k = 0; k < 4; ++k) {
      float a = kPi / 4 + kPi / 2 * float(k);
      V3 d{0, std::cos(a), std::sin(a)}, n{0, -std::sin(a), std::cos(a)};
      Plate(s,
            {V3{-3, 0, 0} + d * 1.4f, V3{-8, 0, 0} + d * 4.5f, V3{-9.5f, 0, 0} + d * 4.5f,
             V3{-9, 0, 0} + d * 1.4f},
            n, 0.5f, Swatch2);
    }
  } else {
    // The drunken pod: a fat bulb with a striped tail.
    Loft(s,
         {{-6, 0, 0, 1.5f, 1.5f, 1.5f, 2},
          {-3, 0, 0, 3.2f, 3.2f, 3.2f, 2},
          {2, 0, 0, 3.6f, 3.6f, 3.6f, 2},
          {5, 0, 0, 2.5f, 2.5f, 2.5f, 2},
          {7, 0, 0, 0.2f, 0.2f, 0.2f, 2}},
         8);
    for (int k = 0; k < 3; ++k) {
      float a = 2 * kPi / 3 * float(k);
      V3 d{0, std::cos(a), std::sin(a)}, n{0, -std::sin(a), std::cos(a)};
      Plate(s,
            {V3{-2, 0, 0} + d * 2.5f, V3{-7, 0, 0} + d * 5, V3{-8, 0, 0} + d * 5,
             V3{-6, 0, 0} + d * 1.4f},
            n, 0.6f, Swatch1);
    }
  }
  return s;
}

Soup Theepot() {
  Soup s;
  // Modelled with y up (placed without rotation): body, lid, knob, spout and handle.
  Soup m;
  Lathe(m, AxisZ({0, 0, 0}),
        {{0, -6}, {5.5f, -6}, {8.5f, -3}, {9, 1}, {7, 4.5f}, {4.5f, 5.5f}, {0, 5.6f}}, 12, Hull);
  Lathe(m, AxisZ({0, 0, 0}), {{4.8f, 5.4f}, {4.2f, 6.6f}, {1.2f, 7.4f}, {1.6f, 8.6f}, {0, 9.2f}},
        12, Swatch2);
  Loft(m,
       {{7.5f, 0, -1, 2.2f, 2.4f, 2.4f, 2},
        {11, 0, 1.5f, 1.3f, 1.4f, 1.4f, 2},
        {14, 0, 5, 0.9f, 1.0f, 1.0f, 2}},
       8);
  Loft(m,
       {{-7.5f, 0, 3.5f, 0.9f, 0.9f, 0.9f, 2},
        {-11.5f, 0, 2, 0.9f, 1.1f, 1.1f, 2},
        {-12, 0, -1.5f, 0.9f, 1.1f, 1.1f, 2},
        {-8, 0, -3.5f, 0.9f, 0.9f, 0.9f, 2}},
       6);
  return m;
}

Soup Drone(int n) {
  Soup s;
  // Pod: nearly a sphere, a little longer than tall, with the eye at the nose.
  Lathe(s, AxisX({0, 0, 0}),
        {{0, -15}, {7, -13}, {11.5f, -7}, {13, 0}, {12, 5}, {10, 9}, {7.5f, 12}}, n, Hull,
        {Hull, Hull, Hull, Hull, Swatch3, Swatch1}, 0.5f);
  // The eye: a glowing lens set into a dark rim.
  Lathe(s, AxisX({0, 0, 0}), {{7.5f, 12}, {6, 12.5f}, {3.5f, 14.5f}, {0, 15}}, n, Swatch1,
        {Swatch3, Swatch1, Swatch1}, 0.5f);
  // Two stub fins in a shallow V, swept back.
  Soup half;
  Plate(half, {{4, 10, 3}, {-8, 20, 9}, {-14, 20, 9}, {-10, 9, 3}}, {0, -0.45f, 1}, 1.6f, Hull,
        {1, 0.6f, 0.6f, 1});
  s.AddMirrored(half);
  // A short tail spike.
  Lathe(s, AxisX({0, 0, 0}), {{0, -20}, {2.5f, -14}}, 6, Swatch2);
  return s;
}

Soup JetFighter() {
  Soup s;
  // A long needle nose, a slim body with side intakes and forward-swept wings.
  Loft(s,
       {{-22, 0, 0.5f, 3.5f, 3.2f, 2.6f, 3},
        {-12, 0, 0.5f, 4.6f, 3.6f, 3.0f, 3},
        {0, 0, 0.5f, 4.2f, 3.8f, 3.0f, 2.6f},
        {12, 0, 0.3f, 2.6f, 2.8f, 2.2f, 2.2f},
        {24, 0, 0, 1.2f, 1.2f, 1.0f, 2},
        {34, 0, 0, 0.1f, 0.1f, 0.1f, 2}},
       8);
  Loft(s,
       {{2, 0, 3.0f, 0.3f, 0.3f, 0.3f, 2},
        {7, 0, 3.0f, 1.8f, 2.0f, 0.4f, 2},
        {14, 0, 2.2f, 0.3f, 0.3f, 0.3f, 2}},
       6, Swatch0);
  Soup half;
  // Forward-swept wing: the tip sits ahead of the root.
  Plate(half, {{-6, 4, 0}, {4, 19, 0.8f}, {-1, 19, 0.8f}, {-16, 4, 0}}, {0, 0, 1}, 1.6f, Hull,
        {1, 0.5f, 0.5f, 1});
  // Tail planes swept back and twin fins leaning out.
  Plate(half, {{-15, 3.5f, 0.5f}, {-22, 10, 0.5f}, {-25, 10, 0.5f}, {-23, 3.5f, 0.5f}}, {0, 0, 1},
        1.0f);
  Plate(half, {{-13, 2.5f, 3.2f}, {-21, 5, 10}, {-24, 5, 10}, {-23, 2.5f, 3}}, {0, 1, -0.3f}, 0.9f,
        Swatch2);
  // Intake under each wing root.
  Loft(half, {{-8, 5, -1.2f, 1.8f, 1.8f, 1.8f, 4}, {4, 5, -1.2f, 1.8f, 1.8f, 1.8f, 4}}, 6, Swatch3);
  s.AddMirrored(half);
  Lathe(s, AxisX({0, 0, 0.5f}), {{0, -23}, {2.6f, -22.5f}}, 8, Swatch1);
  return s;
}

Soup SharkFighter() {
  Soup s;
  // A fat fish body: blunt head with a wide mouth, a tall dorsal fin and a forked tail.
  Loft(s,
       {{-28, 0, 2, 2, 2.5f, 2.5f, 2},
        {-18, 0, 1, 7, 7, 6, 2.2f},
        {-4, 0, 0, 13, 12, 9, 2.4f},
        {10, 0, -1, 14, 12, 10, 2.4f},
        {20, 0, -1, 12, 9, 9, 2.6f},
        {25, 0, -2, 9, 6, 6, 3}},
       10);
  // The mouth: a dark intake across the blunt nose, teeth around it.
  Loft(s, {{24.5f, 0, -3, 8, 3.5f, 3.5f, 4}, {27, 0, -3, 8, 3.2f, 3.2f, 4}}, 10, Swatch3, true);
  for (int k = -3; k <= 3; ++k) {
    float y = float(k) * 2.2f;
    Plate(s, {{27.2f, y - 0.9f, 0.3f}, {27.2f, y + 0.9f, 0.3f}, {27.4f, y, -1.8f}}, {1, 0, 0}, 0.4f,
          Swatch2);
    Plate(s, {{27.2f, y - 0.9f, -6.3f}, {27.2f, y + 0.9f, -6.3f}, {27.4f, y, -4.2f}}, {1, 0, 0},
          0.4f, Swatch2);
  }
  // Eyes.
  Soup half;
  Lathe(half, {{18, 9.5f, 3}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{2, -0.5f}, {1.2f, 0.8f}, {0, 1}},
        8, Swatch1);
  // Pectoral fins, swept back and drooping.
  Plate(half, {{6, 11, -3}, {-8, 27, -7}, {-13, 27, -7}, {-8, 11, -3}}, {0, 0.2f, 1}, 2.0f, Hull,
        {1, 0.5f, 0.5f, 1});
  // Tail fluke halves.
  Plate(half, {{-24, 1, 2}, {-36, 3, 10}, {-39, 3, 10}, {-33, 1, 2}}, {0, 1, 0}, 1.5f);
  s.AddMirrored(half);
  // Dorsal fin, tall and swept.
  Plate(s, {{6, 0, 10}, {-10, 0, 28}, {-15, 0, 28}, {-12, 0, 9}}, {0, 1, 0}, 2.0f, Hull,
        {1, 0.5f, 0.5f, 1});
  Plate(s, {{-24, 0, 1}, {-38, 0, -8}, {-40, 0, -8}, {-32, 0, 1}}, {0, 1, 0}, 1.5f);
  return s;
}

Soup Asteroid() {
  Soup s;
  Lumpy(s, {0, 0, 0}, 52, 2, 0.55f, Sphere, 0.85f);
  return s;
}

// A turret: a low round base and one or two barrels along +x.
void Turret(Soup& s, V3 at, float r, int barrels, float length) {
  Lathe(s, AxisZ(at), {{r, 0}, {r * 1.05f, r * 0.25f}, {r * 0.8f, r * 0.6f}, {0, r * 0.65f}}, 8);
  for (int b = 0; b < barrels; ++b) {
    float y = barrels == 1 ? 0 : (float(b) - 0.5f) * r * 0.7f;
    Lathe(s, AxisX(at + V3{0, y, r * 0.35f}),
          {{r * 0.16f, r * 0.3f}, {r * 0.14f, length}, {0, length}}, 6, Swatch3);
  }
}

Soup Destroyer(bool army) {
  Soup s;
  float L = army ? 100 : 80, B = army ? 30 : 24;
  // Long low hull: sharp bow at +x, a flat transom at the stern, deck at z 8.
  Loft(s,
       {{-L, 0, -2, B * 0.8f, 9, 7, 5},
        {-L * 0.6f, 0, -2, B, 10, 9, 5},
        {L * 0.3f, 0, -2, B, 10, 9, 4},
        {L * 0.75f, 0, -1, B * 0.55f, 10.5f, 7, 2.5f},
        {L * 1.05f, 0, 1, 0.5f, 9, 1.5f, 2}},
       10);
  // Bridge tower(s): stepped lofted blocks.
  auto tower = [&](float x, float h) {
    Loft(s,
         {{x - 14, 0, 8, B * 0.5f, h * 0.5f, 0.1f, 5},
          {x + 10, 0, 8, B * 0.45f, h * 0.5f, 0.1f, 5},
          {x + 14, 0, 8, B * 0.3f, h * 0.3f, 0.1f, 4}},
         8);
    Loft(s,
         {{x - 8, 0, 8 + h * 0.45f, B * 0.3f, h * 0.5f, 0.1f, 4},
          {x + 6, 0, 8 + h * 0.45f, B * 0.28f, h * 0.45f, 0.1f, 4}},
         8);
    // A band of lit windows.
    Loft(s,
         {{x + 5.9f, 0, 8 + h * 0.75f, B * 0.25f, 1.6f, 1.6f, 6},
          {x + 6.6f, 0, 8 + h * 0.75f, B * 0.22f, 1.4f, 1.4f, 6}},
         8, Swatch1);
    // Mast and a raked funnel behind the bridge.
    Lathe(s, AxisZ({x - 2, 0, 8 + h * 0.9f}), {{1, 0}, {0.6f, h * 0.8f}, {0, h * 0.8f}}, 6,
          Swatch3);
    Loft(s,
         {{x - 22, 0, 8, 4, 0.1f, 0.1f, 2},
          {x - 24, 0, 8 + h * 0.5f, 4.5f, 3, 3, 2},
          {x - 27, 0, 8 + h * 0.85f, 4, 3, 3, 2}},
         8, Swatch3);
  };
  if (army) {
    tower(-20, 32);
    tower(34, 24);
    Turret(s, {62, 0, 8}, 9, 2, 24);
    Turret(s, {-55, 0, 8}, 9, 2, 24);
    Turret(s, {8, 0, 8}, 7, 2, 20);
    Turret(s, {-78, 0, 8}, 7, 1, 18);
  } else {
    tower(-5, 30);
    Turret(s, {46, 0, 8}, 8, 1, 22);
    Turret(s, {-45, 0, 8}, 7, 1, 18);
    // Rocket pods on both sides: the rockets leave at lateral 37 and 32.
    Soup half;
    Loft(half, {{-10, 30, 0, 4, 4, 4, 4}, {12, 30, 0, 4, 4, 4, 4}}, 6, Swatch2);
    Loft(half, {{-10, 28, -9, 3.5f, 3.5f, 3.5f, 4}, {10, 28, -9, 3.5f, 3.5f, 3.5f, 4}}, 6, Swatch2);
    s.AddMirrored(half);
  }
  // Waterline stripe comes from the skin; a dark wake block under the stern.
  return s;
}

SkinStyle ShipSkin(Col top, Col side, Col belly, Col accent, Col glow) {
  SkinStyle st{top, side, belly, accent, {Hex(0x203040), glow, accent, Hex(0x2a2a2a)}};
  st.Panels = 10;
  // The side picture spans keel to mast top: the hull is its lower third. A red boot top
  // under a pale line along the waterline.
  st.Accent01 = [](int region, float, float fy) {
    if (region == 2) return fy < 0.09f ? 1.0f : std::fabs(fy - 0.11f) < 0.012f ? 0.6f : 0.0f;
    if (region == 0) return std::fabs(fy - 0.5f) > 0.42f ? 0.5f : 0.0f;
    return 0.0f;
  };
  return st;
}

// ------------------------------------------------------------------ bosses

Soup UfoBody() {
  Soup s;
  // Saucer (up +z): a wide rim, an upper hull rising to a glass dome, a shallow belly.
  Lathe(s, AxisZ({0, 0, 0}),
        {{0, -22}, {34, -21}, {80, -14}, {108, -3}, {112, 0}, {106, 4}, {70, 16}, {42, 26}}, 24,
        Hull, {Swatch3, Hull, Hull, Swatch1, Swatch1, Hull, Hull});
  Lathe(s, AxisZ({0, 0, 0}), {{42, 26}, {38, 36}, {26, 44}, {0, 48}}, 16, Swatch0);
  // Lights around the rim come from the glow swatch rows above.
  return s;
}

Soup UfoRing(bool up) {
  Soup s;
  // Modelled y up (its placed rotation starts at zero and only turns about the vertical).
  float r0 = up ? 116 : 110, r1 = up ? 132 : 126, h0 = up ? -1 : -8, h1 = up ? 6 : -2;
  Soup m;
  Lathe(m, AxisZ({0, 0, 0}), {{r0, h0}, {r1, h0 + 1}, {r1, h1 - 1}, {r0, h1}, {r0, h0}}, 24, Hull,
        {Hull, Swatch1, Hull, Swatch3});
  // Pods around the ring so that its turning shows.
  for (int k = 0; k < 6; ++k) {
    float a = 2 * kPi * float(k) / 6 + (up ? 0 : kPi / 6);
    V3 c{std::cos(a) * (r1 + 4), std::sin(a) * (r1 + 4), (h0 + h1) / 2};
    Lathe(m, {c, {std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}},
          {{0, -6}, {5, -4}, {5, 4}, {0, 8}}, 6, Swatch2);
  }
  return m;
}

Soup UfoGun() {
  Soup s;
  // A twin cannon in a ball mount under the front of the saucer, barrels toward +x.
  Lathe(s, AxisZ({30, 0, -22}), {{14, 0}, {12, -6}, {6, -11}, {0, -12}}, 10, Hull);
  for (float y : {-5.0f, 5.0f})
    Lathe(s, AxisX({30, y, -28}), {{0, 0}, {3, 2}, {2.4f, 40}, {3.2f, 41}, {3.2f, 46}, {0, 46}}, 8,
          Swatch3);
  return s;
}

Soup UfoRayGun() {
  Soup s;
  // Drawn rolled by pi: its muzzle at (25, 28) ends up below and in front of the saucer.
  Lathe(s, AxisZ({0, 0, 0}), {{0, -9}, {9, -7}, {11, 0}, {9, 7}, {0, 9}}, 10, Hull);
  V3 dir = Unit({25, 28, 0});
  Frame f{{0, 0, 0}, dir, {0, 0, 1}, Cross(dir, {0, 0, 1})};
  Lathe(s, f, {{0, 0}, {6, 4}, {5, 26}, {8, 30}, {8, 36}, {4, 37.5f}, {0, 37.7f}}, 10, Hull,
        {Hull, Hull, Swatch2, Swatch2, Swatch1, Swatch1});
  return s;
}

// The submarine: origin on top of the sail, the deck at about z -47, the bow at -x.
Soup UBootBody() {
  Soup s;
  Loft(s,
       {{42, 0, -60, 1, 1, 1, 2},
        {30, 0, -60, 8, 8, 8, 2},
        {0, 0, -61, 15, 14, 14, 2.4f},
        {-150, 0, -63, 15, 13, 14, 2.4f},
        {-220, 0, -64, 12, 11, 12, 2.2f},
        {-250, 0, -64, 5, 5, 6, 2},
        {-258, 0, -64, 0.5f, 0.5f, 0.5f, 2}},
       12);
  // Deck strip the hatches sit in.
  Loft(s, {{-35, 0, -48.5f, 9, 1.5f, 1.5f, 6}, {-205, 0, -51.5f, 9, 1.5f, 1.5f, 6}}, 8, Swatch3);
  // Sail.
  Loft(s,
       {{12, 0, -47, 3, 0.1f, 0.1f, 4},
        {8, 0, -25, 6, 22, 0.1f, 4},
        {-22, 0, -25, 7, 22, 0.1f, 4},
        {-32, 0, -47, 4, 0.1f, 0.1f, 4}},
       8);
  Loft(s, {{-31, 0, -12, 5, 1.2f, 1.2f, 6}, {-31.8f, 0, -12, 4.5f, 1, 1, 6}}, 8, Swatch1);
  // Stern planes and rudder, propeller hub.
  Soup half;
  Plate(half, {{30, 6, -60}, {44, 22, -60}, {50, 22, -60}, {44, 6, -60}}, {0, 0, 1}, 1.5f);
  Plate(half, {{-10, 5, -28}, {-16, 16, -28}, {-22, 16, -28}, {-22, 5, -28}}, {0, 0, 1}, 1.2f);
  s.AddMirrored(half);
  Plate(s, {{30, 0, -52}, {44, 0, -40}, {50, 0, -40}, {46, 0, -60}, {50, 0, -78}, {44, 0, -78}},
        {0, 1, 0}, 1.5f);
  Lathe(s, AxisX({0, 0, -60}), {{1.5f, 42}, {4, 44}, {4, 47}, {0, 49}}, 8, Swatch2);
  return s;
}

Soup UBootGuns() {
  Soup s;
  // Twin turret on top of the sail, barrels toward the bow (-x).
  Lathe(s, AxisZ({-8, 0, -3}), {{9, 0}, {9, 2}, {7, 5}, {0, 6}}, 10);
  for (float y : {-3.0f, 3.0f})
    Lathe(s, {{-8, y, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
          {{0, 0}, {1.6f, 0}, {1.3f, 24}, {1.8f, 25}, {1.8f, 28}, {0, 28}}, 6, Swatch3);
  return s;
}

Soup UBootHatch() {
  Soup s;
  // A lid hinged along its +y edge (the pivot), reaching across the deck to -17.
  Plate(s, {{-14, -0.5f, 0.6f}, {14, -0.5f, 0.6f}, {13, -16.5f, 0.6f}, {-13, -16.5f, 0.6f}},
        {0, 0, 1}, 1.6f, Hull);
  Plate(s, {{-10, -4, 1.6f}, {10, -4, 1.6f}, {10, -13, 1.6f}, {-10, -13, 1.6f}}, {0, 0, 1}, 0.6f,
        Swatch2);
  Lathe(s, AxisX({0, -0.5f, 0}), {{1.2f, -12}, {1.2f, 12}}, 6, Swatch3);
  return s;
}

// The robot: squat body on tracks; origin at its middle, shoulders at z 34, front at -x.
Soup RobotBody() {
  Soup s;
  Loft(s,
       {{-24, 0, 4, 22, 26, 14, 5},
        {-18, 0, 4, 30, 30, 20, 5},
        {18, 0, 4, 30, 30, 20, 5},
        {22, 0, 4, 24, 24, 14, 5}},
       12);
  // A glowing core in the chest plate.
  Lathe(s, {{-25, 0, 10}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{9, -0.5f}, {7, 1.5f}, {0, 2.5f}}, 10,
        Swatch1);
  // Tracks on both sides.
  Soup half;
  Loft(half, {{-34, 34, -28, 8, 12, 12, 6}, {34, 34, -28, 8, 12, 12, 6}}, 10, Swatch3);
  // Shoulder armour.
  Lathe(half, AxisY({0, 30, 26}), {{0, 0}, {12, 0}, {14, 6}, {10, 12}, {0, 13}}, 8);
  s.AddMirrored(half);
  // Neck.
  Lathe(s, AxisZ({0, 0, 32}), {{10, 0}, {7, 12}, {0, 13}}, 8, Swatch3);
  return s;
}

Soup RobotHanger() {
  // A yoke across the shoulders that the guns hang from (its origin is the guns' point).
  Soup s;
  Loft(s, {{-6, 0, 0, 44, 4, 4, 4}, {6, 0, 0, 44, 4, 4, 4}}, 8);
  Soup half;
  Lathe(half, AxisZ({0, 40, -12}), {{6, 0}, {5, 12}, {0, 12}}, 8, Swatch3);
  s.AddMirrored(half);
  return s;
}

Soup RobotGuns() {
  Soup s;
  // Two gun pods at lateral 40, each with three barrels stacked at heights -13, 0 and 13, the
  // muzzles at x -19. Modelled with z up, placed unrotated (y up).
  Soup half;
  Loft(half, {{3, 40, 0, 7, 14, 14, 5}, {-5, 40, 0, 8, 17, 17, 5}, {-9, 40, 0, 6, 15, 15, 5}}, 10);
  for (float z : {-13.0f, 0.0f, 13.0f})
    Lathe(half, {{-8, 40, z}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
          {{0, 0},
           {3.2f, 0},
           {2.6f, 9},
           {3.6f, 10},
           {3.6f, 11},
           {1.8f, 11},
           {1.8f, 10.8f},
           {0, 10.8f}},
          8, Swatch3, {Swatch3, Swatch3, Swatch3, Swatch3, Swatch1, Swatch1, Swatch1});
  s.AddMirrored(half);
  return s;
}

Soup RobotHead() {
  Soup s;
  // A wedge of a head with two glowing eyes looking toward -x and a lava chimney on top at
  // x -15 reaching z 18.5 above the head's origin (the bombs leave there).
  Loft(s,
       {{-15, 0, 0, 13, 11, 10, 5},
        {-11, 0, 0, 16, 14, 11, 5},
        {12, 0, 1, 16, 14, 11, 5},
        {15, 0, 1, 12, 11, 9, 5}},
       10);
  Soup half;
  Lathe(half, {{-15.5f, 6.5f, 2}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{4.5f, -0.5f}, {3.8f, 1}, {0, 1.8f}}, 8, Swatch1);
  // Ear vents.
  Lathe(half, AxisY({2, 15, 2}), {{6, 0}, {5, 3}, {0, 3.5f}}, 8, Swatch3);
  s.AddMirrored(half);
  Lathe(s, AxisZ({-15, 0, 8}), {{5, 0}, {4.5f, 9}, {6, 10}, {4.5f, 10.5f}, {0, 10}}, 8, Swatch2,
        {Swatch3, Swatch3, Swatch1, Swatch1});
  Lathe(s, AxisZ({8, -6, 10}), {{0.8f, 0}, {0.5f, 12}, {1.5f, 12.5f}, {0, 14}}, 6, Swatch1);
  return s;
}

void MakeMeshes(const fs::path& data) {
  const fs::path m = data / "meshes";
  WriteMesh(m / "Player.mesh", PlayerShip(), "Player");
  WriteMesh2(m / "Pickup.mesh", Pickup(8), Pickup(4), 1500, "Pickup");
  WriteMesh(m / "Derbis.mesh", Debris(), "Derbis");
  WriteMesh(m / "Laser.mesh", Laser(), "Laser");
  WriteMesh(m / "LavaBall.mesh", LavaBall(), "LavaBall");
  WriteMesh(m / "Rocket.mesh", Rocket(false), "Rocket");
  WriteMesh(m / "MiniRocket.mesh", Rocket(true), "MiniRocket");
  WriteMesh(m / "TheepotBomb.mesh", Theepot(), "TheepotBomb", YUp);
  WriteMesh2(m / "Drone.mesh", Drone(10), Drone(6), 1500, "Drone");
  WriteMesh(m / "Enemy1.mesh", JetFighter(), "Enemy1");
  WriteMesh(m / "Sharkfighter.mesh", SharkFighter(), "Sharkfighter", SharkAxes);
  WriteMesh(m / "Astroid.mesh", Asteroid(), "Astroid");
  WriteMesh(m / "Destroyer.mesh", Destroyer(false), "Destroyer");
  WriteMesh(m / "ArmyDestroyer.mesh", Destroyer(true), "ArmyDestroyer");
  WriteMesh(m / "BossUfo" / "Body.mesh", UfoBody(), "UfoBody");
  WriteMesh(m / "BossUfo" / "RingUp.mesh", UfoRing(true), "RingUp", YUp);
  WriteMesh(m / "BossUfo" / "RingDown.mesh", UfoRing(false), "RingDown", YUp);
  WriteMesh(m / "BossUfo" / "Gun.mesh", UfoGun(), "Gun");
  WriteMesh(m / "BossUfo" / "RayGun.mesh", UfoRayGun(), "RayGun");
  WriteMesh(m / "BossUBoot" / "Body.mesh", UBootBody(), "UBoot");
  WriteMesh(m / "BossUBoot" / "Guns.mesh", UBootGuns(), "Guns");
  WriteMesh(m / "BossUBoot" / "Hatch.mesh", UBootHatch(), "Hatch");
  WriteMesh(m / "BossRobot" / "Body.mesh", RobotBody(), "RobotBody");
  WriteMesh(m / "BossRobot" / "GunsHangup.mesh", RobotHanger(), "GunsHangup");
  WriteMesh(m / "BossRobot" / "Guns.mesh", RobotGuns(), "Guns", YUp);
  WriteMesh(m / "BossRobot" / "Head.mesh", RobotHead(), "Head");
}

void MakeSkins(const fs::path& data) {
  const fs::path e = data / "Textures" / "Enemys";
  WriteJPG(data / "Textures" / "Ships" / "Player.jpg", PaintSkin(PlayerSkin()));

  // Pickup: gold, through a multi-texture that doubles the lit colour.
  SkinStyle gold{Hex(0xffc83a),
                 Hex(0xf0b030),
                 Hex(0xb07818),
                 Hex(0xfff0a0),
                 {Hex(0xfff0a0), Hex(0xfff4c0), Hex(0xffd040), Hex(0xa06010)}};
  gold.Panels = 2;
  gold.Grime = 0.06f;
  gold.Accent01 = [](int, float fx, float fy) {
    return std::fabs(fx - fy) < 0.05f || std::fabs(fx + fy - 1) < 0.05f ? 0.8f : 0.0f;
  };
  WriteJPG(data / "Textures" / "Meshes" / "PickupGold.jpg", PaintSkin(gold, 128));
  WriteVtx(data / "Textures" / "Meshes" / "Pickup.vtx",
           "[Global]\nBlendMode=0\nZWrite=0\nAlphaTest=0\n\n[Stage0]\nEnabled=1\n"
           "Texture=Textures\\Meshes\\PickupGold.jpg\nBlendMode=2\nTextureCoor=0\n");

  SkinStyle drone{Hex(0x5a5e6a),
                  Hex(0x4e525e),
                  Hex(0x30323a),
                  Hex(0xe0b020),
                  {Hex(0x202020), Hex(0xff2010), Hex(0xe0b020), Hex(0x1a1a1e)}};
  drone.Accent01 = [](int region, float fx, float fy) {
    if (region == 0) return std::fabs(fy - 0.5f) > 0.4f ? 1.0f : 0.0f;
    return region == 2 && std::fmod(fx * 10, 1.0f) < 0.5f && std::fabs(fy - 0.5f) < 0.05f ? 1.0f
                                                                                          : 0.0f;
  };
  WriteJPG(e / "Drone.jpg", PaintSkin(drone));

  SkinStyle jet{Hex(0x6e7462),
                Hex(0x62685a),
                Hex(0x9aa2a8),
                Hex(0xf0c020),
                {Hex(0xff6a10), Hex(0xffa040), Hex(0x202020), Hex(0x181818)}};
  jet.Accent01 = [](int region, float fx, float fy) {
    if (region == 0) { // hazard stripes on the wing tips and a nose band
      float tip = std::fabs(fy - 0.5f) > 0.36f && std::fmod(fx * 14 + fy * 6, 1.0f) < 0.5f;
      return tip || (fx > 0.7f && fx < 0.76f) ? 1.0f : 0.0f;
    }
    return region == 2 && fx > 0.7f && fx < 0.76f ? 1.0f : 0.0f;
  };
  WriteJPG(e / "Enemy1.jpg", PaintSkin(jet));

  SkinStyle shark{Hex(0x4f6a86),
                  Hex(0x5a7896),
                  Hex(0xd8dde2),
                  Hex(0x2a3a50),
                  {Hex(0x101010), Hex(0xffe030), Hex(0xf4f4f0), Hex(0x120808)}};
  shark.Panels = 5;
  shark.Accent01 = [](int region, float fx, float fy) { // dark tiger stripes on the back
    if (region == 0) return std::fmod(fx * 7 + std::fabs(fy - 0.5f) * 2, 1.0f) < 0.2f ? 0.7f : 0.0f;
    return region == 2 && fy > 0.6f && std::fmod(fx * 7 + fy, 1.0f) < 0.2f ? 0.7f : 0.0f;
  };
  WriteJPG(e / "sharkfighterskin.jpg", PaintSkin(shark));

  WriteJPG(e / "Destroyer.jpg", PaintSkin(ShipSkin(Hex(0x8a9098), Hex(0x7a828a), Hex(0x5a6068),
                                                   Hex(0x8a2a22), Hex(0xffd060))));
  WriteJPG(e / "ArmyDestroyer.jpg", PaintSkin(ShipSkin(Hex(0x4a5040), Hex(0x444a3c), Hex(0x30342c),
                                                       Hex(0x5a1a14), Hex(0xff5020))));

  SkinStyle ufo{Hex(0xb8bcc8),
                Hex(0xa0a6b4),
                Hex(0x505668),
                Hex(0x40e0ff),
                {Hex(0x50ff80), Hex(0x40e0ff), Hex(0xff40c0), Hex(0x282c36)}};
  ufo.Panels = 16;
  ufo.Accent01 = [](int region, float fx, float fy) { // rings of light, seen from above
    if (region != 0) return 0.0f;
    float r = std::hypot(fx - 0.5f, fy - 0.5f);
    return std::fabs(r - 0.36f) < 0.012f || std::fabs(r - 0.28f) < 0.006f ? 1.0f : 0.0f;
  };
  WriteJPG(e / "UfoBossBody.jpg", PaintSkin(ufo));
  SkinStyle ring = ufo;
  ring.Top = ring.Side = Hex(0x8a6ad0);
  ring.Belly = Hex(0x4a3a78);
  ring.Swatch = {Hex(0x40e0ff), Hex(0x40e0ff), Hex(0xff60d0), Hex(0x2a2040)};
  ring.Accent01 = [](int region, float fx, float fy) {
    if (region != 0) return 0.0f;
    float a = std::atan2(fy - 0.5f, fx - 0.5f);
    return std::fmod(a * 6 / kPi + 12, 1.0f) < 0.15f ? 1.0f : 0.0f;
  };
  WriteJPG(e / "UfoBossRing.jpg", PaintSkin(ring));
  SkinStyle gun = ufo;
  gun.Top = gun.Side = Hex(0x707884);
  gun.Belly = Hex(0x404650);
  gun.Accent01 = nullptr;
  gun.Swatch = {Hex(0x303030), Hex(0xff3030), Hex(0x505058), Hex(0x202024)};
  WriteJPG(e / "UfoBossGun.jpg", PaintSkin(gun, 128));
  SkinStyle ray = gun;
  ray.Swatch = {Hex(0x303030), Hex(0xff50ff), Hex(0xb040ff), Hex(0x202024)};
  WriteJPG(e / "UfoBossRayGun.jpg", PaintSkin(ray, 128));

  SkinStyle sub{Hex(0x3a4048),
                Hex(0x30363e),
                Hex(0x5a2020),
                Hex(0xe0e0e0),
                {Hex(0x202428), Hex(0xffd060), Hex(0xc04020), Hex(0x1e2226)}};
  sub.Panels = 24;
  sub.Accent01 = [](int region, float fx, float fy) {
    if (region == 2) return std::fabs(fy - 0.3f) < 0.02f ? 1.0f : 0.0f;
    return region == 0 && fx > 0.05f && fx < 0.12f ? 0.8f : 0.0f;
  };
  WriteJPG(e / "UBootBoss.jpg", PaintSkin(sub, 512));

  SkinStyle robot{Hex(0xc07a20),
                  Hex(0xa86418),
                  Hex(0x3a3a40),
                  Hex(0x202020),
                  {Hex(0x303036), Hex(0xff3010), Hex(0xff8020), Hex(0x26262a)}};
  robot.Panels = 6;
  robot.Accent01 = [](int region, float fx, float fy) { // hazard chevrons
    if (region == 1) return 0.0f;
    return std::fmod(fx * 10 + fy * 6, 1.0f) < 0.25f && (fy < 0.15f || fy > 0.85f) ? 1.0f : 0.0f;
  };
  WriteJPG(e / "RobotBossBody.jpg", PaintSkin(robot));
  SkinStyle robotGuns = robot;
  robotGuns.Top = robotGuns.Side = Hex(0x5c6068);
  robotGuns.Belly = Hex(0x34363c);
  WriteJPG(e / "RobotBossGuns.jpg", PaintSkin(robotGuns, 128));
  // The glow stage: black everywhere but the glowing swatch, added on top of the lit skin so
  // the eyes and core burn even in shadow.
  Image glow(64, 64, 3);
  glow.Fill([](float u, float v, int, int) -> std::array<float, 4> {
    bool lit = u >= 0.625f && u < 0.75f && v >= 0.75f;
    return {lit ? 1.0f : 0, lit ? 0.35f : 0, lit ? 0.1f : 0, 1};
  });
  WritePNG(e / "RobotBossGlow.png", glow);
  for (const char* name : {"RobotBossBody", "RobotBossGuns"})
    WriteVtx(e / (std::string(name) + ".vtx"),
             std::string("[Global]\nBlendMode=0\nZWrite=0\nAlphaTest=0\n\n[Stage0]\nEnabled=1\n"
                         "Texture=Textures\\Enemys\\") +
                 name +
                 ".jpg\nBlendMode=1\nTextureCoor=0\n\n[Stage1]\nEnabled=1\n"
                 "Texture=Textures\\Enemys\\RobotBossGlow.png\nBlendMode=4\nTextureCoor=0\n");

  // Rock for the asteroid (and the terrain's stony parts).
  Noise a(4), b(16);
  Image rock(256, 256, 3);
  rock.Fill([&](float u, float v, int, int) -> std::array<float, 4> {
    float n = a.Fbm(u, v, 5), d = b.Fbm(u, v, 3);
    float crater = Smooth(0.12f, 0.0f, std::fabs(d - 0.62f)) * 0.25f;
    float val = 0.3f + 0.45f * n - crater;
    return {val * 0.95f, val * 0.85f, val * 0.75f, 1};
  });
  WriteJPG(data / "Textures" / "Terrain" / "Ground.jpg", rock);
}

} // namespace

int main(int argc, char** argv) {
  int exit = 0;
  auto folder =
      OutputFolder(argc, argv, "make_game_data",
                   "the game's meshes, skins, weapon textures and particle sprites", exit);
  if (!folder) return exit;
  const fs::path data = *folder;
  rtl::RandSeed(20261219);
  MakeMeshes(data);
  MakeSkins(data);
  MakeSprites(data);
  MakeWeaponTextures(data);
  return 0;
}

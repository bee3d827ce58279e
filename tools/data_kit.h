#pragma once
// Small kit shared by the data generators: vectors, a triangle soup that builds lofted,
// lathed and plated parts, an image with value noise, and writers for meshes, object blocks,
// PNG, JPG and TGA files. Everything is deterministic: the random numbers come from the one
// seeded generator of the run time library.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "engine/Vessa3DUtils.h"
#include "platform/rtl/random.h"
#include "tools/tool_args.h"
#include "tools/value_noise.h"

namespace kit {

namespace fs = std::filesystem;
constexpr float kPi = 3.14159265358979f;

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Len(V3 a) {
  return std::sqrt(Dot(a, a));
}
inline V3 Unit(V3 a) {
  float l = Len(a);
  return l > 0 ? a * (1 / l) : a;
}
inline float Clamp01(float v) {
  return std::max(0.0f, std::min(1.0f, v));
}
inline float Mix(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline float Rand01() {
  return float(rtl::RandomReal());
}

inline std::string Fixed(float v) {
  return FixedToText(v);
}
inline std::string Vec(V3 v) {
  return "(" + Fixed(v.x) + "," + Fixed(v.y) + "," + Fixed(v.z) + ")";
}

// One line of a map's {?EMITTERS section: the emitter's place, spawn, motion and colours.
struct EmitterDef {
  std::string Name;
  V3 Pos, Offset;
  int PT, Max, Blend;
  float Interval, MinLife, MaxLife;
  V3 MinVel, MaxVel, MinScale, MaxScale, MinScaleVel, MaxScaleVel, Gravity;
  int Begin[3], End[3];
  std::string Texture; // as the map names it
  std::string Mesh;    // a mesh particle's mesh, or none
  int Spin = 100000;   // the fastest turn either way
};

inline std::string EmitterLine(const EmitterDef& e) {
  std::string s =
      "emitter=" + e.Name + ";pos=" + Vec(e.Pos) + ";rot=(0,0,0);scale=(100000,100000,100000);";
  s += "enabled=1;offset=" + Vec(e.Offset) + ";maxlifetime=" + Fixed(e.MaxLife) +
       ";minlifetime=" + Fixed(e.MinLife) + ";";
  s += "minscale=" + Vec(e.MinScale) + ";maxscale=" + Vec(e.MaxScale) + ";";
  s += "minrotation=(0,0,0);maxrotation=(0,0,628318);";
  s += "maxvelocity=" + Vec(e.MaxVel) + ";minvelocity=" + Vec(e.MinVel) + ";";
  s += "maxrotvelocity=(0,0," + std::to_string(e.Spin) + ");minrotvelocity=(0,0,-" +
       std::to_string(e.Spin) + ");";
  s += "minscalevelocity=" + Vec(e.MinScaleVel) + ";maxscalevelocity=" + Vec(e.MaxScaleVel) + ";";
  s += "gravity=" + Vec(e.Gravity) + ";";
  s += "br=" + std::to_string(e.Begin[0]) + ";bg=" + std::to_string(e.Begin[1]) +
       ";bb=" + std::to_string(e.Begin[2]) + ";";
  s += "er=" + std::to_string(e.End[0]) + ";eg=" + std::to_string(e.End[1]) +
       ";eb=" + std::to_string(e.End[2]) + ";";
  s += "maxparticles=" + std::to_string(e.Max) + ";texturename=" + e.Texture +
       ";texturecolums=1;texturerows=1;blendmode=" + std::to_string(e.Blend) + ";";
  if (!e.Mesh.empty()) s += "meshname=" + e.Mesh + ";";
  s += "spawninterval=" + Fixed(e.Interval) + ";pt=" + std::to_string(e.PT) + ";\r\n";
  return s;
}

inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  std::printf("%s\n", path.string().c_str());
}

// ------------------------------------------------------------------ triangle soup

// Materials pick where a triangle's texture coordinates land in the skin atlas: the hull is
// projected (top, belly or side by the face's direction); a swatch maps into one of the four
// small squares along the bottom right, which carry glass, glow and trim colours.
enum Mat { Hull = 0, Swatch0 = 1, Swatch1, Swatch2, Swatch3, Sphere = 8, Planar = 9, Middle = 10 };

struct Tri {
  int I[3];
  V3 Ref; // a point inside the part: the winding makes the normal point away from it
  int M;
};

struct Soup {
  std::vector<V3> P;
  std::vector<Tri> T;

  int Add(V3 p) {
    P.push_back(p);
    return int(P.size()) - 1;
  }
  void Face(int a, int b, int c, V3 ref, int m) {
    V3 n = Cross(P[size_t(b)] - P[size_t(a)], P[size_t(c)] - P[size_t(a)]);
    if (Len(n) < 1e-6f) return; // degenerate (a pointed end)
    T.push_back({{a, b, c}, ref, m});
  }
  void Quad(int a, int b, int c, int d, V3 ref, int m) {
    Face(a, b, c, ref, m);
    Face(a, c, d, ref, m);
  }
  void Append(const Soup& o) {
    int base = int(P.size());
    P.insert(P.end(), o.P.begin(), o.P.end());
    for (Tri t : o.T) {
      for (int& i : t.I) i += base;
      T.push_back(t);
    }
  }
  Soup Map(const std::function<V3(V3)>& f) const {
    Soup s = *this;
    for (V3& p : s.P) p = f(p);
    for (Tri& t : s.T) t.Ref = f(t.Ref);
    return s;
  }
  Soup Moved(V3 d) const {
    return Map([d](V3 p) { return p + d; });
  }
  Soup MirrorY() const {
    return Map([](V3 p) { return V3{p.x, -p.y, p.z}; });
  }
  void AddMirrored(const Soup& half) {
    Append(half);
    Append(half.MirrorY());
  }
  // Winds every triangle so that the engine's face normal, (P0 - P2) x (P1 - P2), points away
  // from the triangle's inside point.
  void Orient() {
    for (Tri& t : T) {
      V3 p0 = P[size_t(t.I[0])], p1 = P[size_t(t.I[1])], p2 = P[size_t(t.I[2])];
      V3 n = Cross(p0 - p2, p1 - p2);
      V3 mid = (p0 + p1 + p2) * (1.0f / 3) - t.Ref;
      if (Dot(n, mid) < 0) std::swap(t.I[1], t.I[2]);
    }
  }
  V3 Min() const {
    V3 m{1e9f, 1e9f, 1e9f};
    for (V3 p : P) m = {std::min(m.x, p.x), std::min(m.y, p.y), std::min(m.z, p.z)};
    return m;
  }
  V3 Max() const {
    V3 m{-1e9f, -1e9f, -1e9f};
    for (V3 p : P) m = {std::max(m.x, p.x), std::max(m.y, p.y), std::max(m.z, p.z)};
    return m;
  }
};

// A section of a lofted body, across the x axis: centre (y, z), half width, half heights
// above and below the centre, and a superellipse exponent (2 round, 4 a rounded box, 1 a
// diamond).
struct Section {
  float X, CY, CZ, W, HTop, HBot, E = 2;
};

// A body lofted through sections along x. Flat panels: each quad has its own corners, so the
// normals stay per face and the hull reads as faceted plates.
inline void Loft(Soup& s, const std::vector<Section>& secs, int n, int m = Hull, bool caps = true,
                 float twist = 0) {
  auto ring = [&](const Section& c, int k) {
    float a = 2 * kPi * (float(k) + twist) / float(n);
    float ca = std::cos(a), sa = std::sin(a);
    float e = 2 / c.E;
    float y = c.W * (ca < 0 ? -1 : 1) * std::pow(std::fabs(ca), e);
    float zz = (sa < 0 ? -1 : 1) * std::pow(std::fabs(sa), e);
    float z = zz * (zz > 0 ? c.HTop : c.HBot);
    return V3{c.X, c.CY + y, c.CZ + z};
  };
  for (size_t i = 0; i + 1 < secs.size(); ++i) {
    const Section &a = secs[i], &b = secs[i + 1];
    V3 ref{(a.X + b.X) / 2, (a.CY + b.CY) / 2, (a.CZ + b.CZ) / 2};
    for (int k = 0; k < n; ++k) {
      int p0 = s.Add(ring(a, k)), p1 = s.Add(ring(a, k + 1)), p2 = s.Add(ring(b, k + 1)),
          p3 = s.Add(ring(b, k));
      s.Quad(p0, p1, p2, p3, ref, m);
    }
  }
  if (!caps) return;
  for (int end = 0; end < 2; ++end) {
    const Section& c = end ? secs.back() : secs.front();
    const Section& nb = end ? secs[secs.size() - 2] : secs[1];
    if (c.W < 1e-4f && c.HTop < 1e-4f) continue;
    int centre = s.Add({c.X, c.CY, c.CZ});
    V3 ref{(c.X + nb.X) / 2, (c.CY + nb.CY) / 2, (c.CZ + nb.CZ) / 2};
    for (int k = 0; k < n; ++k) s.Face(centre, s.Add(ring(c, k)), s.Add(ring(c, k + 1)), ref, m);
  }
}

// A solid of revolution: profile points (radius, height) around an axis through O along A,
// with U and W completing the frame. Points of radius 0 close the ends.
struct Frame {
  V3 O, A, U, W;
};
inline Frame AxisX(V3 o) {
  return {o, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}
inline Frame AxisY(V3 o) {
  return {o, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
}
inline Frame AxisZ(V3 o) {
  return {o, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
}
inline void Lathe(Soup& s, const Frame& f, const std::vector<std::array<float, 2>>& prof, int n,
                  int m = Hull, const std::vector<int>& mats = {}, float phase = 0,
                  float squashW = 1) {
  auto at = [&](float r, float h, int k) {
    float a = 2 * kPi * (float(k) + phase) / float(n);
    return f.O + f.A * h + f.U * (r * std::cos(a)) + f.W * (r * squashW * std::sin(a));
  };
  // The inside point of each face: the profile's centroid turned to the face's angle, which
  // lies inside closed profiles, rings included.
  float rc = 0, hc = 0;
  for (const auto& q : prof) {
    rc += q[0] / float(prof.size());
    hc += q[1] / float(prof.size());
  }
  for (size_t i = 0; i + 1 < prof.size(); ++i) {
    float r0 = prof[i][0], h0 = prof[i][1], r1 = prof[i + 1][0], h1 = prof[i + 1][1];
    int mm = i < mats.size() ? mats[i] : m;
    for (int k = 0; k < n; ++k) {
      V3 ref = at(rc, hc, k);
      ref = (ref + at(rc, hc, k + 1)) * 0.5f;
      int p0 = s.Add(at(r0, h0, k)), p1 = s.Add(at(r0, h0, k + 1)), p2 = s.Add(at(r1, h1, k + 1)),
          p3 = s.Add(at(r1, h1, k));
      s.Quad(p0, p1, p2, p3, ref, mm);
    }
  }
}

// A plate: a convex outline (in order around its edge) thickened by T along the direction N;
// the tip edge may be thinner (Taper scales the thickness at points flagged by thin).
inline void Plate(Soup& s, const std::vector<V3>& outline, V3 n, float t, int m = Hull,
                  const std::vector<float>& thick = {}) {
  n = Unit(n);
  V3 c{0, 0, 0};
  for (V3 p : outline) c = c + p;
  c = c * (1.0f / float(outline.size()));
  std::vector<int> top, bot;
  for (size_t i = 0; i < outline.size(); ++i) {
    float ti = (i < thick.size() ? thick[i] : 1.0f) * t / 2;
    top.push_back(s.Add(outline[i] + n * ti));
    bot.push_back(s.Add(outline[i] - n * ti));
  }
  int ct = s.Add(c + n * (t / 2)), cb = s.Add(c - n * (t / 2));
  size_t k = outline.size();
  for (size_t i = 0; i < k; ++i) {
    size_t j = (i + 1) % k;
    s.Face(ct, top[i], top[j], c, m);
    s.Face(cb, bot[j], bot[i], c, m);
    // Edge faces: copies of the corners, so the rim gets normals of its own.
    int a = s.Add(s.P[size_t(top[i])]), b = s.Add(s.P[size_t(top[j])]),
        d = s.Add(s.P[size_t(bot[j])]), e = s.Add(s.P[size_t(bot[i])]);
    s.Quad(a, b, d, e, c, m);
  }
}

// A lumpy sphere: an icosphere pushed in and out by noise (rocks, asteroids, lava).
inline void Lumpy(Soup& s, V3 centre, float radius, int subdivisions, float rough, int m,
                  float squash = 1) {
  const float t = (1 + std::sqrt(5.0f)) / 2;
  std::vector<V3> p = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                       {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int d = 0; d < subdivisions; ++d) {
    std::vector<std::array<int, 3>> next;
    std::vector<std::pair<std::pair<int, int>, int>> cache;
    auto mid = [&](int a, int b) {
      auto key = std::make_pair(std::min(a, b), std::max(a, b));
      for (auto& e : cache)
        if (e.first == key) return e.second;
      p.push_back(Unit(p[size_t(a)] + p[size_t(b)]));
      cache.push_back({key, int(p.size()) - 1});
      return int(p.size()) - 1;
    };
    for (auto& tri : f) {
      int a = mid(tri[0], tri[1]), b = mid(tri[1], tri[2]), c = mid(tri[2], tri[0]);
      next.push_back({tri[0], a, c});
      next.push_back({tri[1], b, a});
      next.push_back({tri[2], c, b});
      next.push_back({a, b, c});
    }
    f = next;
  }
  // Three random bumps plus fine jitter, on shared vertices so the rock stays closed.
  std::vector<V3> bumps;
  for (int i = 0; i < 5; ++i)
    bumps.push_back(Unit({Rand01() - 0.5f, Rand01() - 0.5f, Rand01() - 0.5f}));
  std::vector<int> idx;
  for (V3 q : p) {
    V3 d = Unit(q);
    float r = 1;
    for (size_t i = 0; i < bumps.size(); ++i)
      r += (i % 2 ? -0.5f : 0.6f) * rough * std::pow(std::max(0.0f, Dot(d, bumps[i])), 3.0f);
    r += rough * 0.35f * (Rand01() - 0.5f);
    idx.push_back(
        s.Add(centre + V3{d.x * radius * r, d.y * radius * r, d.z * radius * r * squash}));
  }
  for (auto& tri : f)
    s.Face(idx[size_t(tri[0])], idx[size_t(tri[1])], idx[size_t(tri[2])], centre, m);
}

// ------------------------------------------------------------------ mesh files

// Texture coordinates of a corner by the triangle's material and facing.
struct UVBox {
  V3 Lo, Hi;
};
inline void CornerUV(const Soup& s, const Tri& t, int k, const UVBox& b, float& u, float& v) {
  V3 p = s.P[size_t(t.I[k])];
  V3 p0 = s.P[size_t(t.I[0])], p1 = s.P[size_t(t.I[1])], p2 = s.P[size_t(t.I[2])];
  V3 n = Cross(p0 - p2, p1 - p2);
  auto nx = [&](float a, float lo, float hi) {
    return Clamp01((a - lo) / std::max(1e-3f, hi - lo));
  };
  float fx = nx(p.x, b.Lo.x, b.Hi.x), fy = nx(p.y, b.Lo.y, b.Hi.y), fz = nx(p.z, b.Lo.z, b.Hi.z);
  if (t.M == Sphere) {
    V3 d = Unit(p - (b.Lo + b.Hi) * 0.5f);
    u = 0.5f + std::atan2(d.y, d.x) / (2 * kPi);
    v = std::acos(std::max(-1.0f, std::min(1.0f, d.z))) / kPi;
    return;
  }
  if (t.M == Middle) { // the middle of a round sprite (debris drawn with the smoke texture)
    u = 0.3f + 0.4f * (0.5f * fx + 0.5f * fz);
    v = 0.3f + 0.4f * fy;
    return;
  }
  if (t.M == Planar) { // one picture along the object, across its height or its width
    u = fx;
    v = std::fabs(n.z) > std::fabs(n.y) ? fy : 1 - fz;
    return;
  }
  if (t.M >= Swatch0 && t.M <= Swatch3) {
    float x0 = 0.5f + 0.125f * float(t.M - Swatch0);
    u = x0 + 0.01f + 0.105f * (0.5f * fx + 0.5f * fy);
    v = 0.76f + 0.23f * (1 - fz);
    return;
  }
  float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (az >= ax && az >= ay) { // seen from above or below
    u = 0.5f * (0.01f + 0.98f * fx);
    v = (n.z > 0 ? 0 : 0.5f) + 0.5f * (0.01f + 0.98f * fy);
  } else if (ay >= ax) { // the side
    u = 0.5f + 0.5f * (0.01f + 0.98f * fx);
    v = 0.75f * (0.01f + 0.98f * (1 - fz));
  } else { // front or back faces: the side picture across the width
    u = 0.5f + 0.5f * (0.01f + 0.98f * fy);
    v = 0.75f * (0.01f + 0.98f * (1 - fz));
  }
}

// An object block. Positions may come from another soup of the same triangles (the mesh moved
// into the game's axes) while the texture coordinates follow the modelling coordinates.
inline std::string ObjectBlock(const Soup& s, const std::string& header, const std::string& name,
                               const UVBox& box, const std::vector<std::string>& extra = {},
                               const std::vector<std::string>& lmcoor = {},
                               const Soup* placed = nullptr) {
  std::string out = header + "\r\nobject=" + name + "\r\n";
  for (const auto& e : extra) out += e + "\r\n";
  out += "cull=1\r\n";
  // Only used corners are written; indexes renumbered in order of first use.
  std::vector<int> remap(s.P.size(), -1);
  std::vector<V3> used;
  for (const Tri& t : s.T)
    for (int i : t.I)
      if (remap[size_t(i)] < 0) {
        remap[size_t(i)] = int(used.size());
        used.push_back((placed ? placed : &s)->P[size_t(i)]);
      }
  for (size_t i = 0; i < used.size(); i += 4) {
    out += "vector=";
    for (size_t k = i; k < std::min(used.size(), i + 4); ++k) out += Vec(used[k]) + ";";
    out += "\r\n";
  }
  for (size_t i = 0; i < s.T.size(); ++i) {
    out += "vertex=";
    for (int k = 0; k < 3; ++k) {
      float u, v;
      CornerUV(s, s.T[i], k, box, u, v);
      out +=
          "V" + std::to_string(remap[size_t(s.T[i].I[k])]) + "(" + Fixed(u) + "," + Fixed(v) + ");";
    }
    out += "\r\n";
    if (i < lmcoor.size()) out += lmcoor[i] + "\r\n";
  }
  return out + "END}\r\n";
}

// A mesh file of one level of detail. Frame turns the modelling axes (nose +x, up +z) into the
// ones the game's rotation of that object expects; the winding is fixed before, since a proper
// rotation keeps it.
inline std::string MeshLevel(float distance, Soup s, const std::string& name,
                             const std::function<V3(V3)>& frame) {
  s.Orient();
  UVBox box{s.Min(), s.Max()};
  Soup placed = frame ? s.Map(frame) : s;
  return "distance=" + Fixed(distance) + "\r\n" +
         ObjectBlock(s, "{?MESH", name, box, {}, {}, &placed);
}
inline void WriteMesh(const fs::path& path, const Soup& s, const std::string& name,
                      const std::function<V3(V3)>& frame = nullptr) {
  WriteText(path, MeshLevel(0, s, name, frame));
}
// A near and a far level: the far one, with fewer sides, from the given distance on.
inline void WriteMesh2(const fs::path& path, const Soup& near, const Soup& far, float distance,
                       const std::string& name) {
  WriteText(path,
            MeshLevel(0, near, name, nullptr) + MeshLevel(distance, far, name + "Far", nullptr));
}

// ------------------------------------------------------------------ images

struct Image {
  int W, H, N;
  std::vector<float> Px; // linear 0..1 per channel
  Image(int w, int h, int n) : W(w), H(h), N(n), Px(size_t(w * h * n), 0.0f) {}
  float* At(int x, int y) { return &Px[size_t((y * W + x) * N)]; }
  void Set(int x, int y, float r, float g, float b, float a = 1) {
    float* p = At(x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    if (N == 4) p[3] = a;
  }
  // Every pixel from a function of its centre in 0..1.
  void Fill(const std::function<std::array<float, 4>(float u, float v, int x, int y)>& f) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        auto c = f((float(x) + 0.5f) / float(W), (float(y) + 0.5f) / float(H), x, y);
        Set(x, y, c[0], c[1], c[2], c[3]);
      }
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b(Px.size());
    for (size_t i = 0; i < Px.size(); ++i) b[i] = uint8_t(std::lround(Clamp01(Px[i]) * 255));
    return b;
  }
};

inline void WritePNG(const fs::path& path, const Image& img) {
  fs::create_directories(path.parent_path());
  auto b = img.Bytes();
  stbi_write_png(path.string().c_str(), img.W, img.H, img.N, b.data(), img.W * img.N);
  std::printf("%s\n", path.string().c_str());
}
inline void WriteJPG(const fs::path& path, const Image& img, int quality = 88) {
  fs::create_directories(path.parent_path());
  auto b = img.Bytes();
  stbi_write_jpg(path.string().c_str(), img.W, img.H, img.N, b.data(), quality);
  std::printf("%s\n", path.string().c_str());
}

inline void WriteVtx(const fs::path& path, const std::string& body) {
  std::string crlf;
  for (char c : body) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  WriteText(path, crlf);
}

} // namespace kit

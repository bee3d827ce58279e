/*
 * Bakes the light reaching each level triangle into texture pages, one page per object. For an
 * object, Generate sizes the page with FitAtlas, then takes its triangles in order: Project
 * flattens one onto two axes, FillPatch colours its square patch through LightAt and RayBlocked,
 * and the corners get their page coordinates. Mipmaps and object buffers follow once all patches
 * are done. Init must supply geometry and textures first, or Generate returns at once.
 */
#include "engine/Vessa3DLightmapper.h"

#include <cmath>
#include <memory>

#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLight.h"
#include "engine/Vessa3DObject.h"
#include "engine/Vessa3DTexture.h"
#include "engine/Vessa3DTextures.h"
#include "kit/DravoPrimitives.h"
#include "platform/app/app.h"

namespace {

TVec3 Sub(const TVec3& a, const TVec3& b) {
  TVec3 r;
  Vec3Sub(a, b, r);
  return r;
}

TVec3 Normalized(const TVec3& v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero, infinite or NaN length gives the zero vector instead of dividing by it; callers see a
  // degenerate triangle as a zero normal.
  if (!(len > 0) || !std::isfinite(len)) return TVec3{};
  return MakeVec3(v.x / len, v.y / len, v.z / len);
}

TVec3 CrossOf(const TVec3& a, const TVec3& b) {
  TVec3 r;
  Vec3Cross(a, b, r);
  return r;
}

// The projected (u, v) of a point on the axis.
void UV(const TVec3& p, int32_t axis, float& u, float& v) {
  // Drops the coordinate of the projection axis and keeps the other two in x, y, z order.
  // FillPatch puts the dropped one back, so its cases must match these.
  switch (axis) {
  case 1:
    u = p.y;
    v = p.z;
    break;
  case 2:
    u = p.x;
    v = p.z;
    break;
  default:
    u = p.x;
    v = p.y;
    break;
  }
}

uint8_t Channel(float v) {
  if (!(v > 0)) return 0; // also NaN
  if (v > 255) v = 255;
  return uint8_t(std::nearbyint(v)); // halves to even
}

} // namespace

TVessa3D_Lightmapper::TVessa3D_Lightmapper(app::Component* owner) {
  Primitives = new TDravoPrimitives(owner);
  // With an owner the component belongs to it, and holding it here as well would delete it twice.
  if (!owner) ownPrimitives_.reset(Primitives);
}

TVessa3D_Lightmapper::~TVessa3D_Lightmapper() = default;

void TVessa3D_Lightmapper::Init(TVessa3D_Lights* lights, TVessa3D_Geometry* geometry,
                                TVessa3D_Textures* textures, TDravoScreen* screen) {
  Lights = lights;
  Geometry = geometry;
  Textures = textures;
  Screen = screen;
  if (Primitives) Primitives->SetDravoScreen(screen);
}

bool TVessa3D_Lightmapper::FitAtlas(int32_t& w, int32_t& h, int32_t count) const {
  w = 1;
  h = 1;
  if (PatchSize <= 0) return false;
  // The limit is in patches per side: a PatchSize of 16 gives 64, so a page holds up to 64 * 64 =
  // 4096 triangles.
  const int32_t limit = int32_t(std::nearbyint(1024.0 / PatchSize));
  // The width doubles first and starts again at 1 when the height doubles. With a limit of 64, 5
  // triangles get 8 x 1 and 65 get 64 x 2; none at all get 1 x 1. The product is taken in 64 bits
  // so that it cannot overflow.
  while (int64_t(w) * h < count) {
    w *= 2;
    if (w > limit) {
      w = 1;
      h *= 2;
      if (h > limit) return false;
    }
  }
  return true;
}

void TVessa3D_Lightmapper::Project(TVessa3D_LightmapTriangle& rec) {
  rec.Normal = Normalized(CrossOf(Sub(rec.P1, rec.P2), Sub(rec.P3, rec.P2)));
  const float ax = std::fabs(rec.Normal.x), ay = std::fabs(rec.Normal.y),
              az = std::fabs(rec.Normal.z);
  // The axis where the normal is largest is dropped, which keeps the projected triangle as large
  // as possible. A normal of (0.2, 0.9, 0.3) gives axis 2, so u is x and v is z.
  if (ax > ay && ax > az)
    rec.Axis = 1;
  else if (ay > ax && ay > az)
    rec.Axis = 2;
  else
    rec.Axis = 3;
  const TVec3* p[3] = {&rec.P1, &rec.P2, &rec.P3};
  for (int i = 0; i < 3; ++i) UV(*p[i], rec.Axis, rec.U[i], rec.V[i]);
  // The bounds stay in world units, because FillPatch rebuilds world points from them; only U and
  // V are scaled below. Corners at u 10, 30 and 20 become 0, 1 and 0.5.
  rec.MinU = std::min({rec.U[0], rec.U[1], rec.U[2]});
  rec.MaxU = std::max({rec.U[0], rec.U[1], rec.U[2]});
  rec.MinV = std::min({rec.V[0], rec.V[1], rec.V[2]});
  rec.MaxV = std::max({rec.V[0], rec.V[1], rec.V[2]});
  // A triangle without extent on an axis has no spread to normalise: its corners sit mid-patch.
  const float du = rec.MaxU - rec.MinU, dv = rec.MaxV - rec.MinV;
  for (int i = 0; i < 3; ++i) {
    rec.U[i] = du > 0 && std::isfinite(du) ? (rec.U[i] - rec.MinU) / du : 0.5f;
    rec.V[i] = dv > 0 && std::isfinite(dv) ? (rec.V[i] - rec.MinV) / dv : 0.5f;
  }
}

// Tests the segment against every triangle of every object until the first hit. It runs per lumel
// and per shadow-casting light in range, so its cost dominates a large bake.
bool TVessa3D_Lightmapper::RayBlocked(const TVec3& lightPos, const TVec3& point,
                                      int32_t objectIndex, int32_t triangleIndex) const {
  if (!Geometry) return false;
  const std::vector<TVec3> segment = {lightPos, point};
  std::vector<TVec3> polygon(3);
  for (int32_t i = 0; i < Geometry->ObjectCount(); ++i) {
    const TVessa3D_Object& o = *Geometry->Objects[size_t(i)];
    for (int32_t j = 0; j < int32_t(o.Triangles.size()); ++j) {
      // The lumel lies in the plane of its own triangle, which would otherwise be able to shadow
      // itself.
      if (i == objectIndex && j == triangleIndex) continue;
      const TVessa3D_Triangle& t = o.Triangles[size_t(j)];
      // Must come before the vertex look-up below, which uses the indexes unchecked.
      if (!o.ValidTriangle(t)) continue;
      for (int k = 0; k < 3; ++k) polygon[size_t(k)] = o.Vertices[size_t(t[size_t(k)].VertexIndex)];
      if (SegmentHitsPolygon(polygon, segment, 3)) return true;
    }
  }
  return false;
}

TColor4 TVessa3D_Lightmapper::LightAt(const TVec3& lumel, int32_t objectIndex,
                                      int32_t triangleIndex) const {
  TColor4 c{0, 0, 0, 255};
  if (!Lights) return c;
  for (const auto& light : Lights->Items) {
    const float d = Vec3Distance(lumel, light->Pos);
    // The second test keeps a radius of 0 at distance 0 from reaching the division below as 0/0.
    if (!(light->Radius >= d) || !(light->Radius > 0)) continue;
    // Tested last, since the shadow ray is far more costly than the range check.
    if (light->CastShadows && CastShadows &&
        RayBlocked(light->Pos, lumel, objectIndex, triangleIndex))
      continue;
    // Brightness 256 means full strength, and the light fades linearly to nothing at its radius.
    // Red 200 with radius 100 at distance 25 adds 200 * 1 * 0.75 = 150. Sums of several lights may
    // pass 255; Channel caps them when the pixel is written.
    const float k = light->Brightness / 256.0f, f = d / light->Radius;
    c.r += light->GetR() * k * (1 - f);
    c.g += light->GetG() * k * (1 - f);
    c.b += light->GetB() * k * (1 - f);
  }
  return c;
}

void TVessa3D_Lightmapper::FillPatch(const TVessa3D_LightmapTriangle& rec,
                                     TVessa3D_StaticTexture& page, int32_t x, int32_t y) {
  // The corner order differs from Project's, so this normal points the opposite way. That is
  // harmless: dist changes sign with it, and the solved points stay the same.
  const TVec3 n = Normalized(CrossOf(Sub(rec.P2, rec.P1), Sub(rec.P3, rec.P1)));
  const float dist = Vec3Dot(n, rec.P1);
  const float na = rec.Axis == 1 ? n.x : rec.Axis == 2 ? n.y : n.z;
  // The plane point with the given coordinates on the record's axes. A plane that does not
  // cross its axis (a degenerate triangle) gives one constant point: its first corner.
  auto q = [&](float u, float v) {
    if (na == 0 || !std::isfinite(na)) return rec.P1;
    // Each case solves the plane equation n * p = dist for the coordinate that the projection
    // dropped.
    switch (rec.Axis) {
    case 1:
      return MakeVec3((dist - n.y * u - n.z * v) / n.x, u, v);
    case 2:
      return MakeVec3(u, (dist - n.x * u - n.z * v) / n.y, v);
    default:
      return MakeVec3(u, v, (dist - n.x * u - n.y * v) / n.z);
    }
  };
  // Three corners of the bounding rectangle, lifted onto the plane, span the whole patch. It
  // therefore also covers lumels outside the triangle itself.
  const TVec3 origin = q(rec.MinU, rec.MinV);
  const TVec3 edgeU = Sub(q(rec.MaxU, rec.MinV), origin);
  const TVec3 edgeV = Sub(q(rec.MinU, rec.MaxV), origin);
  for (int32_t a = 0; a < PatchSize; ++a)
    for (int32_t b = 0; b < PatchSize; ++b) {
      // The fractions run from 0 to (PatchSize - 1) / PatchSize, so 0 to 15/16 at size 16; the far
      // edge is not sampled.
      const float fa = float(a) / float(PatchSize), fb = float(b) / float(PatchSize);
      const TVec3 lumel =
          MakeVec3(origin.x + edgeU.x * fa + edgeV.x * fb, origin.y + edgeU.y * fa + edgeV.y * fb,
                   origin.z + edgeU.z * fa + edgeV.z * fb);
      const TColor4 c = LightAt(lumel, rec.ObjectIndex, rec.TriangleIndex);
      page.SetPixel(x + a, y + b, Channel(c.r), Channel(c.g), Channel(c.b), 255);
    }
}

void TVessa3D_Lightmapper::Generate() {
  Progress = 0;
  if (!Geometry || !Textures) return;
  const int32_t count = Geometry->ObjectCount();
  int32_t page = 0;
  for (int32_t o = 0; o < count; ++o) {
    Progress = float(o) / float(count) * 100;
    app::App().ProcessMessages();
    if (o >= Geometry->ObjectCount()) break; // a handler emptied the level
    // Taken only after the messages are handled, since a handler may change the object list and
    // leave an earlier reference dangling.
    TVessa3D_Object& obj = *Geometry->Objects[size_t(o)];
    int32_t w = 0, h = 0;
    if (!FitAtlas(w, h, int32_t(obj.Triangles.size()))) {
      // Too many triangles for one page: the object is detached from any page of an earlier run
      // and takes no page number.
      obj.LightmapIndex = -1;
      obj.LightmapName.clear();
      continue;
    }
    const std::string name = "*LightMaps\\" + std::to_string(page);
    int32_t index = Textures->IndexOf(name);
    // A page left by an earlier run is reused under its name. An entry of another kind is
    // replaced, so that the cast below succeeds.
    if (index >= 0) {
      Textures->Items[size_t(index)]->Release();
      if (Textures->Items[size_t(index)]->Kind != tkStatic)
        Textures->Items[size_t(index)] = std::make_unique<TVessa3D_StaticTexture>();
    } else {
      index = Textures->Add(tkStatic);
    }
    auto* tex = dynamic_cast<TVessa3D_StaticTexture*>(Textures->Get(index));
    if (!tex) continue;
    tex->CreateBlank(Screen, w * PatchSize, h * PatchSize, name);
    tex->Name = name; // found again by a later run even when the device refused the page
    obj.LightmapIndex = index;
    obj.LightmapName = name;
    ++page;
    int32_t x = 0, y = 0;
    for (int32_t t = 0; t < int32_t(obj.Triangles.size()); ++t) {
      TVessa3D_Triangle& tri = obj.Triangles[size_t(t)];
      if (obj.ValidTriangle(tri)) {
        TVessa3D_LightmapTriangle rec;
        rec.ObjectIndex = o;
        rec.TriangleIndex = t;
        rec.P1 = obj.Vertices[size_t(tri[0].VertexIndex)];
        rec.P2 = obj.Vertices[size_t(tri[1].VertexIndex)];
        rec.P3 = obj.Vertices[size_t(tri[2].VertexIndex)];
        Project(rec);
        FillPatch(rec, *tex, x, y);
        // Corners are pulled slightly inward to keep filtering off the neighbouring patch. With
        // PatchSize 16, w 4 and x 16, a corner at u 1 becomes 1 - 1/64, and LmU is 0.25 + 0.984 /
        // 4 = 0.496, just short of the next patch at 0.5.
        const float stepU = 1.0f / float(PatchSize * w), stepV = 1.0f / float(PatchSize * h);
        for (int i = 0; i < 3; ++i) {
          float u = rec.U[i], v = rec.V[i];
          u += u >= 0.5f ? -stepU : stepU;
          v += v >= 0.5f ? -stepV : stepV;
          tri[size_t(i)].LmU = float(x) / float(w * PatchSize) + u / float(w);
          tri[size_t(i)].LmV = float(y) / float(h * PatchSize) + v / float(h);
        }
        Records.push_back(rec);
      }
      // Advances for invalid triangles too, so patch t belongs to triangle t and the count given
      // to FitAtlas matches.
      x += PatchSize;
      if (x >= w * PatchSize) {
        x = 0;
        y += PatchSize;
      }
    }
    // Both calls wait for the whole object: the mipmaps need the finished pixels, and the loop has
    // changed the corners' lightmap coordinates.
    tex->UpdateMipmaps();
    obj.BuildBuffers(Screen);
  }
}

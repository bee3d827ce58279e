/*
 * Parses text blocks into vertices and triangles, and packs them into one vertex buffer without an
 * index buffer, three full vertices per triangle. LoadFromText only fills the lists; BuildBuffers
 * must follow before CanRender can be true, and again after the lists change. SkinObject later
 * rewrites the same buffer in place, so it has to walk the triangles with the same validity test
 * and order as the build. The object remembers the device that made the buffer and releases it
 * there, so that device has to outlive the object.
 */
#include "engine/Vessa3DObject.h"

#include <climits>
#include <cstring>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DVertexDefs.h"
#include "kit/DravoScreen.h"
#include "platform/rtl/strconv.h"
#include "platform/rtl/strings.h"

namespace {

// Calls piece(k, text) for each ";"-ended piece of a value; text after the last ";" is dropped.
template <typename F> void ForEachPiece(const std::string& value, F&& piece) {
  // "a;b;c" calls piece(0, "a") and piece(1, "b"); "c" has no closing ";" and is dropped. Two
  // adjacent ";" give an empty piece, which still takes a number.
  std::string cur;
  int k = 0;
  for (char c : value) {
    if (c != ';') {
      cur += c;
      continue;
    }
    piece(k++, cur);
    cur.clear();
  }
}

} // namespace

TVessa3D_Object::TVessa3D_Object(int32_t id, bool lightmapped) : ID(id), Lightmapped(lightmapped) {
  // Reset does not touch these three, so they are set here; they also keep their values through
  // Clear.
  Renderable = true;
  Collidable = true;
  LightmapIndex = -1;
  Reset();
}

TVessa3D_Object::~TVessa3D_Object() {
  ReleaseBuffer();
}

void TVessa3D_Object::Reset() {
  Built = false;
  TriangleCount = 0;
  Cull = gfx::cull::CW;
  TextureIndex = -1;
  TextureName.clear();
  Color = 0xFFFFFFFF;
}

void TVessa3D_Object::ReleaseBuffer() {
  // The handle 0 means no buffer, which makes a second release harmless.
  if (VertexBuffer && device_) device_->ReleaseVertexBuffer(VertexBuffer);
  VertexBuffer = 0;
}

void TVessa3D_Object::Clear() {
  Vertices.clear();
  Triangles.clear();
  Reset();
  ReleaseBuffer();
}

void TVessa3D_Object::AddVertex(float x, float y, float z) {
  Vertices.push_back(MakeVec3(x, y, z));
}

void TVessa3D_Object::AddTriangle(const TVessa3D_TriangleCorner& c0,
                                  const TVessa3D_TriangleCorner& c1,
                                  const TVessa3D_TriangleCorner& c2) {
  Triangles.push_back({c0, c1, c2});
}

bool TVessa3D_Object::ValidTriangle(const TVessa3D_Triangle& t) const {
  // The negative test comes first, because a negative index cast to size_t would become a huge
  // number.
  for (const TVessa3D_TriangleCorner& c : t)
    if (c.VertexIndex < 0 || size_t(c.VertexIndex) >= Vertices.size()) return false;
  return true;
}

// Adds to what the object already holds, so several blocks can be read into one object; vertex
// indices then count from the first vertex of the first block. Lines before the header are
// ignored, and reading stops at a line without "=" or at "END}".
void TVessa3D_Object::LoadFromText(const std::string& text, const std::string& header) {
  bool reading = false;
  // The working corners live for the whole block: a short vertex line keeps earlier corners.
  TVessa3D_TriangleCorner work[3];
  for (const std::string& line : rtl::SplitLines(text)) {
    if (reading && !line.empty()) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) {
        reading = false;
      } else {
        std::string key = rtl::LowerCase(line.substr(0, eq));
        std::string value = line.substr(eq + 1);
        if (key == "object") {
          Name = value;
        } else if (key == "texture") {
          TextureName = value;
        } else if (key == "lightmap") {
          LightmapName = value;
        } else if (key == "renderable") {
          Renderable = rtl::StrToInt(value) == 1;
        } else if (key == "cull") {
          Cull = rtl::StrToInt(value);
        } else if (key == "vector") {
          // One line may carry many vertices, one per ended piece, and their order defines the
          // indices that triangles use.
          ForEachPiece(value, [&](int, const std::string& p) {
            float x = 0, y = 0, z = 0;
            TextToVec3(p, x, y, z);
            AddVertex(x, y, z);
          });
        } else if (key == "vertex") {
          ForEachPiece(value, [&](int k, const std::string& p) {
            // Pieces after the third are ignored, since a triangle has three corners.
            if (k < 3) TextToIndexedVec(p, work[k].VertexIndex, work[k].U, work[k].V);
          });
          AddTriangle(work[0], work[1], work[2]);
        } else if (key == "lmcoor") {
          int32_t unused[3] = {0, 0, 0};
          ForEachPiece(value, [&](int k, const std::string& p) {
            if (k < 3) TextToIndexedVec(p, unused[k], work[k].LmU, work[k].LmV);
          });
          // Lightmap coordinates belong to the triangle read last, so this line has to follow its
          // vertex line. They also stay in the working corners, and a later triangle without such
          // a line starts with them.
          if (!Triangles.empty())
            for (int k = 0; k < 3; ++k) {
              Triangles.back()[k].LmU = work[k].LmU;
              Triangles.back()[k].LmV = work[k].LmV;
            }
        }
      }
    }
    // Checked after the line has been parsed, so the header itself is not read as a pair. A header
    // met while reading first ends the reading and then starts it again here.
    if (line == header)
      reading = true;
    else if (line == "END}")
      reading = false;
  }
}

// Replaces the old buffer with one made from the current lists. False means there is nothing to
// draw: no valid triangle, no device, or a buffer that could not be created or locked. Built stays
// false in these cases.
bool TVessa3D_Object::BuildBuffers(TDravoScreen* screen) {
  Built = false;
  ReleaseBuffer();
  // Corners that name no vertex drop their triangle; the file is not trusted.
  std::vector<const TVessa3D_Triangle*> valid;
  valid.reserve(Triangles.size());
  for (const TVessa3D_Triangle& t : Triangles)
    if (ValidTriangle(t)) valid.push_back(&t);
  if (valid.size() != Triangles.size())
    LogError("Object " + Name + ": " + rtl::IntToStr(int64_t(Triangles.size() - valid.size())) +
             " triangle(s) with a vertex index out of range dropped");
  const int stride =
      Lightmapped ? int(sizeof(TVessa3D_LightmapVertex)) : int(sizeof(TVessa3D_MeshVertex));
  // Keeps the byte count below within an int. With a stride of 32, for example, INT_MAX / 96
  // allows 22369621 triangles, which take 2147483616 bytes.
  if (valid.size() > size_t(INT_MAX / (3 * stride))) return false;
  TriangleCount = int32_t(valid.size());
  if (TriangleCount == 0) return false;

  gfx::Device* dev = screen ? screen->Device() : nullptr;
  if (!dev) return false;

  std::vector<TVec3> normals;
  if (!Lightmapped) {
    // Each face normal is added to its three vertices, so triangles that share a vertex also share
    // a blended normal. Lightmapped vertices carry no normal and skip this.
    normals.assign(Vertices.size(), TVec3{});
    for (const TVessa3D_Triangle* t : valid) {
      const TVec3& p0 = Vertices[(*t)[0].VertexIndex];
      const TVec3& p1 = Vertices[(*t)[1].VertexIndex];
      const TVec3& p2 = Vertices[(*t)[2].VertexIndex];
      TVec3 n;
      FaceNormal(p2, p1, p0, n);
      for (const TVessa3D_TriangleCorner& c : *t)
        Vec3Add(normals[c.VertexIndex], n, normals[c.VertexIndex]);
    }
  }

  const int bytes = TriangleCount * 3 * stride;
  gfx::BufferId vb = dev->CreateVertexBuffer(
      bytes, Lightmapped ? gfx::VertexLayout::Lightmap : gfx::VertexLayout::Mesh, false,
      "object " + Name);
  if (!vb) return false;
  uint8_t* data = dev->LockVertexBuffer(vb, 0, bytes, false);
  if (!data) {
    // The new buffer is not stored in the object yet, so it has to be released here or it would be
    // lost.
    dev->ReleaseVertexBuffer(vb);
    return false;
  }
  size_t at = 0;
  for (const TVessa3D_Triangle* t : valid)
    for (const TVessa3D_TriangleCorner& c : *t) {
      const TVec3& p = Vertices[c.VertexIndex];
      if (Lightmapped) {
        TVessa3D_LightmapVertex v =
            MakeLightmapVertex(p.x, p.y, p.z, Color, c.U, c.V, c.LmU, c.LmV);
        std::memcpy(data + at, &v, sizeof v);
      } else {
        TVessa3D_MeshVertex v = MakeMeshVertex(p.x, p.y, p.z, Color, c.U, c.V);
        const TVec3& n = normals[c.VertexIndex];
        v.nx = n.x;
        v.ny = n.y;
        v.nz = n.z;
        std::memcpy(data + at, &v, sizeof v);
      }
      at += size_t(stride);
    }
  dev->UnlockVertexBuffer(vb);
  // Stored only after the data is complete, together with the device that ReleaseBuffer and
  // SkinObject will use.
  VertexBuffer = vb;
  device_ = dev;
  Built = true;
  return true;
}

// Does nothing for lightmapped objects, whose vertices have another layout, or before a buffer has
// been built.
void SkinObject(TVessa3D_Object* object, const std::vector<TVessa3D_SkinBone>* bones) {
  if (!object || !bones) return;
  if (object->Lightmapped || !object->VertexBuffer || !object->BufferDevice()) return;
  // Works on a copy, so each call starts from the unturned vertices and rotations do not pile up
  // from call to call.
  std::vector<TVec3> moved = object->Vertices;
  // Bones apply one after another: a vertex listed by two bones is turned by the second from where
  // the first left it. Vertex indices out of range are skipped.
  for (const TVessa3D_SkinBone& bone : *bones)
    for (const auto& w : bone.Weights)
      if (w.first >= 0 && size_t(w.first) < moved.size())
        RotateAroundPivot(bone.Pos, moved[w.first], bone.Rot, moved[w.first]);

  gfx::Device* dev = object->BufferDevice();
  const int bytes = object->TriangleCount * 3 * int(sizeof(TVessa3D_MeshVertex));
  uint8_t* data = dev->LockVertexBuffer(object->VertexBuffer, 0, bytes, false);
  if (!data) return;
  size_t at = 0;
  int32_t written = 0;
  // The buffer holds the valid triangles in reading order, as BuildBuffers wrote them.
  for (const TVessa3D_Triangle& t : object->Triangles) {
    // The buffer was sized for TriangleCount triangles, so writing stops there even if the list
    // has grown since the build.
    if (written >= object->TriangleCount) break;
    if (!object->ValidTriangle(t)) continue;
    const TVec3& p0 = moved[t[0].VertexIndex];
    const TVec3& p1 = moved[t[1].VertexIndex];
    const TVec3& p2 = moved[t[2].VertexIndex];
    TVec3 n;
    // All three corners get the normal of their own face, computed from the moved positions, in
    // place of the blended normals that BuildBuffers writes.
    FaceNormal(p2, p1, p0, n);
    for (const TVessa3D_TriangleCorner& c : t) {
      const TVec3& p = moved[c.VertexIndex];
      TVessa3D_MeshVertex v = MakeMeshVertex(p.x, p.y, p.z, object->Color, c.U, c.V);
      v.nx = n.x;
      v.ny = n.y;
      v.nz = n.z;
      std::memcpy(data + at, &v, sizeof v);
      at += sizeof v;
    }
    ++written;
  }
  dev->UnlockVertexBuffer(object->VertexBuffer);
}

/*
 * Stores collision geometry and bodies for a world whose update only advances a clock. Faces added
 * to a tree are copied corner by corner, and a body can be made only from a tree the world still
 * lists. World owns both kinds of object and hands out raw pointers; a body also shares ownership
 * of its tree, so the geometry outlives ReleaseCollision while a body uses it.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/vec4.hpp>

namespace physics {

void TreeCollision::BeginBuild() {
  faces_.clear();
  building_ = true;
}

void TreeCollision::AddFace(int count, const float* vertices, int strideBytes, int attribute) {
  if (!vertices || count < 3 || strideBytes < int(3 * sizeof(float))) return;
  Face face;
  face.Attribute = attribute;
  const auto* bytes = reinterpret_cast<const unsigned char*>(vertices);
  for (int i = 0; i < count; ++i) {
    float v[3];
    // Copied as bytes, since an odd stride may leave a corner unaligned for float. With a stride
    // of 24, corner 2 starts at byte 48.
    std::memcpy(v, bytes + size_t(i) * size_t(strideBytes), sizeof v);
    face.Corners.emplace_back(v[0], v[1], v[2]);
  }
  faces_.push_back(std::move(face));
}

void TreeCollision::EndBuild(bool) {
  building_ = false;
}

void TreeCollision::CalculateAABB(const glm::mat4& matrix, glm::vec3& min, glm::vec3& max) const {
  bool any = false;
  for (const Face& f : faces_)
    for (const glm::vec3& c : f.Corners) {
      glm::vec3 p = glm::vec3(matrix * glm::vec4(c, 1.0f));
      // The first corner seeds the box, so the caller's incoming min and max are never read.
      if (!any) {
        min = max = p;
        any = true;
      } else {
        min = glm::min(min, p);
        max = glm::max(max, p);
      }
    }
  if (!any) min = max = glm::vec3(matrix[3]);
}

World::World() = default;
World::~World() = default;

void World::Update(float deltaTime) {
  // Nothing is simulated yet; keep the clock sane against a bad frame time.
  if (std::isfinite(deltaTime) && deltaTime > 0) time_ += deltaTime;
}

TreeCollision* World::CreateTreeCollision() {
  collisions_.push_back(std::make_shared<TreeCollision>());
  return collisions_.back().get();
}

void World::ReleaseCollision(TreeCollision* collision) {
  auto it = std::find_if(collisions_.begin(), collisions_.end(),
                         [&](const auto& c) { return c.get() == collision; });
  // Only the world's reference goes. CreateBody finds trees through this list, so it returns null
  // for this one from now on.
  if (it != collisions_.end()) collisions_.erase(it);
}

Body* World::CreateBody(TreeCollision* collision) {
  auto it = std::find_if(collisions_.begin(), collisions_.end(),
                         [&](const auto& c) { return c.get() == collision; });
  if (it == collisions_.end()) return nullptr;
  bodies_.push_back(std::make_unique<Body>(*it));
  return bodies_.back().get();
}

void World::DestroyBody(Body* body) {
  auto it =
      std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& b) { return b.get() == body; });
  if (it != bodies_.end()) bodies_.erase(it);
}

void World::DestroyAllBodies() {
  bodies_.clear();
}

void World::SetWorldSize(const glm::vec3& min, const glm::vec3& max) {
  // Sorted per axis, so swapped corners still give an ordered box: x values of 5 and -5 are kept
  // as -5 to 5.
  min_ = glm::min(min, max);
  max_ = glm::max(min, max);
}

} // namespace physics

#pragma once
// A small rigid-body world: static bodies made from triangle collision trees, a world box and a
// fixed-rate step. The engine only builds, sizes and clears it; nothing moves yet.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace physics {

// Triangles of static geometry, built between BeginBuild and EndBuild.
class TreeCollision {
public:
  void BeginBuild();
  // count corners, each three floats, stride bytes apart; a face of fewer than 3 is ignored.
  void AddFace(int count, const float* vertices, int strideBytes, int attribute);
  void EndBuild(bool optimize);
  // Box of every corner under the matrix; an empty tree gives a zero box at the matrix origin.
  void CalculateAABB(const glm::mat4& matrix, glm::vec3& min, glm::vec3& max) const;
  int FaceCount() const { return int(faces_.size()); }
  bool Building() const { return building_; }

  struct Face {
    std::vector<glm::vec3> Corners;
    int Attribute = 0;
  };
  const std::vector<Face>& Faces() const { return faces_; }

private:
  std::vector<Face> faces_;
  bool building_ = false;
};

class Body {
public:
  explicit Body(std::shared_ptr<TreeCollision> collision) : collision_(std::move(collision)) {}
  void SetMatrix(const glm::mat4& m) { matrix_ = m; }
  const glm::mat4& Matrix() const { return matrix_; }
  const TreeCollision* Collision() const { return collision_.get(); }

private:
  std::shared_ptr<TreeCollision> collision_; // a body keeps its collision alive
  glm::mat4 matrix_{1.0f};
};

class World {
public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Version as major * 100 + minor.
  static int Version() { return 100; }

  void Update(float deltaTime);
  double Time() const { return time_; }

  TreeCollision* CreateTreeCollision();
  // Drops the caller's reference; bodies made from it keep it alive.
  void ReleaseCollision(TreeCollision* collision);
  int CollisionCount() const { return int(collisions_.size()); }

  Body* CreateBody(TreeCollision* collision); // none when the collision is not the world's
  void DestroyBody(Body* body);               // an unknown body is ignored
  void DestroyAllBodies();
  int BodyCount() const { return int(bodies_.size()); }

  void SetWorldSize(const glm::vec3& min, const glm::vec3& max);
  const glm::vec3& WorldMin() const { return min_; }
  const glm::vec3& WorldMax() const { return max_; }

private:
  std::vector<std::shared_ptr<TreeCollision>> collisions_;
  std::vector<std::unique_ptr<Body>> bodies_;
  glm::vec3 min_{-100.0f}, max_{100.0f};
  double time_ = 0;
};

} // namespace physics

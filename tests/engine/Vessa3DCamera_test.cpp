/*
 * Checks the camera's view and projection matrices and the culling planes taken from them against
 * values worked out independently in the tests. The expected matrices use the row-vector layout,
 * while points are transformed with glm's matrix times column vector. Position, rotation or target
 * feed the view, the lens fields feed the projection, and applying the view builds the frustum
 * from both. That gives the order the later tests depend on: a changed lens reaches culling only
 * after the projection is applied and then the view. Tests that apply matrices to a device use a
 * null screen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "engine/Vessa3DCamera.h"
#include "tests/engine/scene_support.h"

namespace {

using Mat = float[4][4]; // row-vector matrix, [row][column]

// Each element is summed in double and rounded to float once, which keeps the expected values
// tighter than the tolerances. The result must not be one of the inputs, because it is written
// while they are still being read.
void Mul(const Mat& a, const Mat& b, Mat& r) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(a[i][k]) * b[k][j];
      r[i][j] = float(s);
    }
}

// The row-vector yaw/pitch/roll rotation: roll about z, then pitch about x, then yaw about y.
void YawPitchRoll(float yaw, float pitch, float roll, Mat& r) {
  const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch),
              cr = std::cos(roll), sr = std::sin(roll);
  // With row vectors the leftmost factor acts first, so z * x * y rolls, then pitches, then yaws.
  // Swapping factors would only show in cases that turn about more than one axis.
  const Mat z = {{cr, sr, 0, 0}, {-sr, cr, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const Mat x = {{1, 0, 0, 0}, {0, cp, sp, 0}, {0, -sp, cp, 0}, {0, 0, 0, 1}};
  const Mat y = {{cy, 0, -sy, 0}, {0, 1, 0, 0}, {sy, 0, cy, 0}, {0, 0, 0, 1}};
  Mat zx;
  Mul(z, x, zx);
  Mul(zx, y, r);
}

// Indexing a glm matrix gives a column first. A glm column holds what the row-vector layout calls
// a row, so the same [r][c] addresses matching elements and no transpose is needed.
void ExpectMatrix(const glm::mat4& m, const Mat& want, float eps = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(m[r][c], want[r][c], eps) << "row " << r << " col " << c;
}

} // namespace

// Width and height are checked only as a ratio. The all-zero projection is the state a camera has
// until a projection is applied, and the frustum must cope with it.
TEST(CameraTest, Defaults) {
  TVessa3D_Camera cam;
  EXPECT_EQ(cam.FOV, 90);
  EXPECT_EQ(cam.Near, 1);
  EXPECT_EQ(cam.Far, 50000);
  EXPECT_EQ(cam.Width / cam.Height, 800.0f / 600.0f);
  EXPECT_EQ(cam.Mode, 0);
  EXPECT_EQ(cam.Projection, glm::mat4(0.0f));
  ASSERT_NE(cam.Frustum, nullptr);
}

TEST(CameraTest, ViewIsTheInverseOfRotationThenTranslation) {
  struct Case {
    TVec3 pos, rot;
  } cases[] = {
      {{1, 2, 3}, {0, 0, 0}},
      {{0, 0, 0}, {1.5707964f, 0, 0}},
      {{5, -7, 2}, {0.3f, 0.2f, 0.1f}},
      {{-100, 40, 900}, {-2.5f, 1.0f, -0.7f}},
  };
  for (const Case& c : cases) {
    TVessa3D_Camera cam;
    cam.Position = c.pos;
    cam.Rotation = c.rot;
    // Inverse of R x T: the transposed rotation, and -pos times it in the fourth row.
    Mat r, want = {};
    // The rotation vector holds yaw in x, pitch in y and roll in z, not angles about the axes of
    // those names.
    YawPitchRoll(c.rot.x, c.rot.y, c.rot.z, r);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) want[i][j] = r[j][i];
    // Without rotation, position (1, 2, 3) gives the fourth row (-1, -2, -3, 1).
    for (int j = 0; j < 3; ++j)
      want[3][j] = -(c.pos.x * want[0][j] + c.pos.y * want[1][j] + c.pos.z * want[2][j]);
    want[3][3] = 1;
    SCOPED_TRACE(c.rot.x);
    // The tolerance is wider than the default because the last case has translations above 512,
    // where neighbouring floats are already about 6e-5 apart.
    ExpectMatrix(cam.ViewMatrix(), want, 1e-4f);
  }
}

TEST(CameraTest, YawedCameraLooksAlongX) {
  TVessa3D_Camera cam;
  cam.Position = MakeVec3(5, 0, 0);
  cam.Rotation = MakeVec3(1.5707964f, 0, 0);
  // A quarter turn of yaw points the camera along +x, so a point at x = 15 seen from x = 5 lies 10
  // units ahead, and depth is positive in front.
  glm::vec4 p = cam.ViewMatrix() * glm::vec4(15, 0, 0, 1);
  EXPECT_NEAR(p.x, 0, 1e-5);
  EXPECT_NEAR(p.y, 0, 1e-5);
  EXPECT_NEAR(p.z, 10, 1e-5);
  cam.Rotation = MakeVec3(0, 1.5707964f, 0); // pitch: looks down
  p = cam.ViewMatrix() * glm::vec4(5, -10, 0, 1);
  EXPECT_NEAR(p.z, 10, 1e-5);
}

TEST(CameraTest, ProjectionIsLeftHandedWithDepthZeroToOne) {
  NullScreen ns;
  TVessa3D_Camera cam;
  cam.ApplyProjection(ns.get());
  // Far / (far - near). Depth before the divide is z * q - q and w is z: z = 1 gives 0, and z =
  // 50000 gives q * 49999 = 50000, which divided by w is 1. The 0.75 is 600 / 800, as the tangent
  // of half of 90 degrees is 1.
  const float q = 50000.0f / 49999.0f;
  const Mat want = {{0.75f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, q, 1}, {0, 0, -q, 0}};
  ExpectMatrix(cam.Projection, want, 1e-6f);
  EXPECT_EQ(ns.device->GetTransform(gfx::Transform::Projection), cam.Projection);
  // Near maps to depth 0, far to 1.
  glm::vec4 n = cam.Projection * glm::vec4(0, 0, 1, 1);
  glm::vec4 f = cam.Projection * glm::vec4(0, 0, 50000, 1);
  EXPECT_NEAR(n.z / n.w, 0, 1e-6);
  EXPECT_NEAR(f.z / f.w, 1, 1e-6);
}

TEST(CameraTest, ApplyViewSetsViewAndResetsWorld) {
  NullScreen ns;
  TVessa3D_Camera cam;
  // A world matrix other than identity is set first, otherwise the reset could not be told from
  // nothing happening.
  ns.device->SetTransform(gfx::Transform::World, glm::mat4(2.0f));
  cam.Position = MakeVec3(1, 2, 3);
  cam.ApplyView(ns.get());
  EXPECT_EQ(ns.device->GetTransform(gfx::Transform::View), cam.ViewMatrix());
  EXPECT_EQ(ns.device->GetTransform(gfx::Transform::World), glm::mat4(1.0f));
}

TEST(CameraTest, LookAtMode) {
  TVessa3D_Camera cam;
  cam.Mode = 1;
  cam.Position = MakeVec3(0, 0, -10);
  cam.Target = MakeVec3(0, 0, 0);
  glm::vec4 p = cam.ViewMatrix() * glm::vec4(0, 0, 5, 1);
  EXPECT_NEAR(p.z, 15, 1e-5);
  EXPECT_EQ(cam.Up.y, 1);
}

namespace {

using CameraChange = std::function<void(TVessa3D_Camera&)>;

// Each change in turn, made after the matrix was asked for: asked again, the camera gives what a
// new camera with the same fields gives.
template <class Matrix, class Fresh>
void ExpectMadeAgainAfterEachChange(TVessa3D_Camera& cam, const std::vector<CameraChange>& changes,
                                    Matrix matrix, Fresh fresh) {
  for (size_t i = 0; i < changes.size(); ++i) {
    // Asking before the change gives the camera a result it could wrongly hand out again. The
    // changes add up from one round to the next, so the fresh camera has to copy all the fields
    // involved.
    matrix(cam);
    changes[i](cam);
    EXPECT_EQ(matrix(cam), fresh(cam)) << i;
  }
}

} // namespace

TEST(CameraTest, EveryFieldOfTheViewMakesItAgainWhenItChanges) {
  auto fresh = [](const TVessa3D_Camera& c) {
    TVessa3D_Camera n;
    n.Mode = c.Mode;
    n.Position = c.Position;
    n.Rotation = c.Rotation;
    n.Target = c.Target;
    return n.ViewMatrix();
  };
  TVessa3D_Camera cam;
  cam.Target = MakeVec3(0, 0, 5);
  // The order matters: the target is moved while mode 1 is on, since mode 0 takes its view from
  // position and rotation. Going back to mode 0 last checks that the earlier rotation is picked up
  // again.
  const std::vector<CameraChange> changes = {[](TVessa3D_Camera& c) { c.Position.x = 3; },
                                             [](TVessa3D_Camera& c) { c.Position.z = -0.0f; },
                                             [](TVessa3D_Camera& c) { c.Rotation.x = 0.5f; },
                                             [](TVessa3D_Camera& c) { c.Rotation.z = 1; },
                                             [](TVessa3D_Camera& c) { c.Mode = 1; },
                                             [](TVessa3D_Camera& c) { c.Target.y = 4; },
                                             [](TVessa3D_Camera& c) { c.Mode = 0; }};
  ExpectMadeAgainAfterEachChange(
      cam, changes, [](TVessa3D_Camera& c) { return c.ViewMatrix(); }, fresh);
}

TEST(CameraTest, EveryFieldOfTheProjectionMakesItAgainWhenItChanges) {
  auto fresh = [](const TVessa3D_Camera& c) {
    TVessa3D_Camera n;
    n.FOV = c.FOV;
    n.Width = c.Width;
    n.Height = c.Height;
    n.Near = c.Near;
    n.Far = c.Far;
    return n.ProjectionMatrix();
  };
  TVessa3D_Camera cam;
  const std::vector<CameraChange> changes = {
      [](TVessa3D_Camera& c) { c.FOV = 60; }, [](TVessa3D_Camera& c) { c.Width = 640; },
      [](TVessa3D_Camera& c) { c.Height = 480; }, [](TVessa3D_Camera& c) { c.Near = 2; },
      [](TVessa3D_Camera& c) { c.Far = 900; }};
  ExpectMadeAgainAfterEachChange(
      cam, changes, [](TVessa3D_Camera& c) { return c.ProjectionMatrix(); }, fresh);
}

TEST(FrustumTest, TheSameMatricesAgainGiveThePlanesOfThem) {
  TVessa3D_Frustum f, g;
  glm::mat4 view(1.0f);
  view[3] = glm::vec4(-10, 0, 0, 1);
  f.Update(view, glm::mat4(1.0f));
  f.Planes[0] = TVessa3D_Plane{};
  f.Update(view, glm::mat4(1.0f)); // planes changed by hand are made again
  g.Update(view, glm::mat4(1.0f));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.Planes[i].D, g.Planes[i].D) << i;
  // The cube of visible space is now centred on x = 20 and spans 19 to 21, so a small sphere at 10
  // falls outside.
  view[3].x = -20;
  f.Update(view, glm::mat4(1.0f));
  EXPECT_FALSE(f.SphereVisible(MakeVec3(10, 0, 0), 0.1f));
}

TEST(FrustumTest, ExactPlanesAcceptAndRejectAtTheBoundary) {
  // With both matrices identity the planes are the faces of the cube -1..1, of unit length.
  TVessa3D_Frustum f;
  f.Update(glm::mat4(1.0f), glm::mat4(1.0f));
  // Normals point inwards: a point is inside when A*x + B*y + C*z + D is positive for each plane.
  // The first row, x + 1, is the face at x = -1.
  const float want[6][4] = {{1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 1},
                            {0, -1, 0, 1}, {0, 0, 1, 1},  {0, 0, -1, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f.Planes[i].A, want[i][0]) << i;
    EXPECT_EQ(f.Planes[i].B, want[i][1]) << i;
    EXPECT_EQ(f.Planes[i].C, want[i][2]) << i;
    EXPECT_EQ(f.Planes[i].D, want[i][3]) << i;
  }
  struct Case {
    TVec3 c;
    float r;
    bool visible;
  } cases[] = {
      {{3, 0, 0}, 2, false},      // touches the right plane from outside: d = -r
      {{3, 0, 0}, 2.0001f, true}, // a hair inside
      {{-3, 0, 0}, 2, false},     {{0, 3, 0}, 2, false},  {{0, -3, 0}, 2, false},
      {{0, 0, 3}, 2, false},      {{0, 0, -3}, 2, false}, {{0, 0, 0}, 0.5f, true},
      {{0, 0, 1}, 0, false}, // on the far plane, no radius
      {{0, 0, 0.5f}, 0, true},
  };
  // For centre (3, 0, 0) the plane (-1, 0, 0, 1) gives d = -2. Radius 2 is culled because d <= -r
  // holds, while 2.0001 is kept, so a sphere that merely touches from outside is not visible.
  for (const Case& c : cases)
    EXPECT_EQ(f.SphereVisible(c.c, c.r), c.visible) << c.c.x << "," << c.c.y << "," << c.c.z;

  // The view moves the cube: a translation by (10, 0, 0) in the view.
  glm::mat4 view(1.0f);
  view[3] = glm::vec4(-10, 0, 0, 1);
  f.Update(view, glm::mat4(1.0f));
  EXPECT_TRUE(f.SphereVisible(MakeVec3(10, 0, 0), 0.1f));
  EXPECT_FALSE(f.SphereVisible(MakeVec3(0, 0, 0), 0.1f));
}

TEST(FrustumTest, CullingAgreesWithTheLongDoubleSumAtAndNearTheBoundary) {
  // The distance summed in long double is the reference; the radii are put on, and a few floats
  // either side of, the distance itself, where the sums' roundings decide.
  auto reference = [](const TVessa3D_Frustum& f, const TVec3& c, float r) {
    for (const TVessa3D_Plane& p : f.Planes) {
      // A plane with a zero normal stands for no plane. Without this skip its d would be 0, and a
      // sphere of radius 0 would be culled everywhere.
      if (p.A == 0 && p.B == 0 && p.C == 0) continue;
      long double d =
          (long double)p.A * c.x + (long double)p.B * c.y + (long double)p.C * c.z + p.D;
      // A comparison with NaN is false, so a NaN distance or radius culls nothing.
      if (d <= -(long double)r) return false;
    }
    return true;
  };
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 30);
  auto wide = [&] { return std::ldexp(unit(rng), exponent(rng)); };
  TVessa3D_Frustum f;
  int culled = 0, kept = 0;
  for (int n = 0; n < 20000; ++n) {
    // Only one plane is live in each round, so it alone decides the answer, and n % 6 takes that
    // role through all six positions.
    for (TVessa3D_Plane& p : f.Planes) p = TVessa3D_Plane{};
    TVessa3D_Plane& p = f.Planes[size_t(n % 6)];
    p = {unit(rng), unit(rng), unit(rng), wide()};
    const TVec3 c = MakeVec3(wide(), wide(), wide());
    // Every other case D all but cancels the rest, leaving the distance to the roundings.
    if (n % 2)
      p.D = -float((long double)p.A * c.x + (long double)p.B * c.y + (long double)p.C * c.z);
    const long double d =
        (long double)p.A * c.x + (long double)p.B * c.y + (long double)p.C * c.z + p.D;
    // The boundary radius is -d. Starting three floats below it, the seven steps cover three
    // floats on each side and the value itself. The radius may be negative here, when the centre
    // is on the inner side.
    float r = -float(d);
    for (int k = 0; k < 3; ++k) r = std::nextafter(r, -INFINITY);
    for (int k = 0; k < 7; ++k, r = std::nextafter(r, INFINITY)) {
      const bool want = reference(f, c, r);
      ASSERT_EQ(f.SphereVisible(c, r), want) << n << " " << k;
      (want ? kept : culled)++;
    }
  }
  // Guards the test itself: agreement would mean little if nearly all the spheres fell on one
  // side.
  EXPECT_GT(culled, 1000);
  EXPECT_GT(kept, 1000);
  // Values that are not finite take the reference's way too.
  f.Planes[0] = {1, 0, 0, 0};
  const float odd[] = {INFINITY, -INFINITY, NAN, 0};
  for (float x : odd)
    for (float r : odd)
      EXPECT_EQ(f.SphereVisible(MakeVec3(x, 1, 1), r), reference(f, MakeVec3(x, 1, 1), r))
          << x << " " << r;
}

TEST(FrustumTest, NoPlanesBeforeTheFirstProjection) {
  NullScreen ns;
  TVessa3D_Camera cam;
  cam.ApplyView(ns.get()); // projection still zero
  // A zero projection leaves normals of length zero, and dividing by that length would put NaN in
  // the planes. Everything has to stay visible instead, even a sphere of radius 0.
  for (const auto& p : cam.Frustum->Planes) {
    EXPECT_FALSE(std::isnan(p.A));
    EXPECT_FALSE(std::isnan(p.D));
  }
  EXPECT_TRUE(cam.Frustum->SphereVisible(MakeVec3(0, 0, -10), 1));
  EXPECT_TRUE(cam.Frustum->SphereVisible(MakeVec3(0, 0, 1e6f), 0));
}

TEST(FrustumTest, DefaultCameraSeesAlongPositiveZ) {
  NullScreen ns;
  TVessa3D_Camera cam;
  cam.ApplyView(ns.get());
  cam.ApplyProjection(ns.get());
  cam.ApplyView(ns.get()); // the frustum uses the projection the camera holds now
  EXPECT_TRUE(cam.Frustum->SphereVisible(MakeVec3(0, 0, 10), 1));
  EXPECT_FALSE(cam.Frustum->SphereVisible(MakeVec3(0, 0, -10), 1));
  EXPECT_FALSE(cam.Frustum->SphereVisible(MakeVec3(0, 0, 60000), 1));
  // The near plane is where projected z = -w: view depth n*f/(2f - n), about 0.5.
  const float nearDepth = 50000.0f / 99999.0f;
  // Culling bounds z by -w as well as w, though the projection maps depth to 0..1. Solving z * q -
  // q = -z gives this depth, so spheres between about 0.5 and the near distance of 1 are still
  // kept.
  EXPECT_FALSE(cam.Frustum->SphereVisible(MakeVec3(0, 0, nearDepth - 0.01f), 0.001f));
  EXPECT_TRUE(cam.Frustum->SphereVisible(MakeVec3(0, 0, nearDepth + 0.01f), 0.001f));
  // FOV 90 with 4:3: the side planes at x = +-z * 4/3.
  EXPECT_TRUE(cam.Frustum->SphereVisible(MakeVec3(13, 0, 10), 0.01f));
  // At depth 10 the side plane is at x = 13.33 and the top and bottom planes are at y = 10 and
  // -10, since the field of view is measured vertically.
  EXPECT_FALSE(cam.Frustum->SphereVisible(MakeVec3(14, 0, 10), 0.01f));
  EXPECT_TRUE(cam.Frustum->SphereVisible(MakeVec3(0, 9.9f, 10), 0.01f));
  EXPECT_FALSE(cam.Frustum->SphereVisible(MakeVec3(0, 10.1f, 10), 0.01f));
}

TEST(FrustumTest, FovChangeCullsFromTheViewAfterTheNextProjection) {
  NullScreen ns;
  TVessa3D_Camera cam;
  cam.ApplyProjection(ns.get());
  cam.ApplyView(ns.get());
  // Half the visible height at depth 10 is 10 at 90 degrees and 10 * tan(30), about 5.77, at 60.
  const TVec3 side = MakeVec3(0, 9, 10); // inside at 90 degrees, outside at 60
  EXPECT_TRUE(cam.Frustum->SphereVisible(side, 0.01f));
  cam.FOV = 60;
  // This rebuilds the planes from the projection matrix the camera still holds, which the new FOV
  // has not reached.
  cam.ApplyView(ns.get());
  EXPECT_TRUE(cam.Frustum->SphereVisible(side, 0.01f));
  cam.ApplyProjection(ns.get());
  // Applying the projection renews the matrix but leaves the planes alone; the next view takes it
  // up.
  EXPECT_TRUE(cam.Frustum->SphereVisible(side, 0.01f));
  cam.ApplyView(ns.get());
  EXPECT_FALSE(cam.Frustum->SphereVisible(side, 0.01f));
}

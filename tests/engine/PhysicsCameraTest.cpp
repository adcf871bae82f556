// Camera projection and ray casts against box colliders.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Physics.h"
#include "engine/draw/Render.h"

using namespace Engine;
using namespace EngineTesting;

namespace {
// Casts rays from a camera at (0, 0, 10) that looks down -z and checks which box colliders they
// hit, then checks the camera's projection by itself. CastAt() projects a world point to the
// screen and casts back through that screen point, so one call exercises the projection, its
// inverse and the ray cast together. An error shared by the projection and its inverse could
// cancel out there, while the viewport tests compare the projection with fixed values.
class PhysicsCameraTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    camera_ = &AddMainCamera();
  }
  static BoxCollider& Box(const std::string& name, glm::vec3 position) {
    GameObject& go = GameObject::Create(name);
    go.GetTransform().SetLocalPosition(position);
    return go.AddComponent<BoxCollider>();
  }
  // Casts through the screen point where `world` is drawn.
  bool CastAt(glm::vec3 world, RaycastHit& hit) const {
    return Physics::Raycast(camera_->ScreenPointToRay(camera_->WorldToScreenPoint(world)), hit);
  }
  Camera* camera_ = nullptr;
};

class BoxPickTest : public PhysicsCameraTest, public ::testing::WithParamInterface<glm::vec3> {};

TEST_P(BoxPickTest, RayThroughTheProjectedPointHitsThatBox) {
  // No box may hide another from the camera: the ray to (1, 5, -20) passes z = 0 at about (0.33,
  // 1.67), clear of the boxes at (0, 0, 0) and (2, 1, 0).
  const std::vector<glm::vec3> positions{{0, 0, 0}, {2, 1, 0}, {-3, -4, -5}, {1, 5, -20}};
  for (size_t i = 0; i < positions.size(); ++i) Box("Box" + std::to_string(i), positions[i]);
  RaycastHit hit;
  ASSERT_TRUE(CastAt(GetParam(), hit));
  EXPECT_NEAR(glm::distance(hit.object->GetTransform().Position(), GetParam()), 0.0f, 1e-4f);
  EXPECT_EQ(hit.collider, hit.object->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.point.z, GetParam().z + 0.5f, 1e-3f) << "the ray enters through the face toward the camera";
}

// Each value has to be one of the positions in the test, or there is no box at the point aimed at.
INSTANTIATE_TEST_SUITE_P(Boxes, BoxPickTest,
                         ::testing::Values(glm::vec3{0, 0, 0}, glm::vec3{2, 1, 0}, glm::vec3{-3, -4, -5},
                                           glm::vec3{1, 5, -20}));

class NearestTest : public PhysicsCameraTest, public ::testing::WithParamInterface<bool> {};

// Both boxes lie on the camera's axis, and the parameter swaps the order they are made in, so a
// cast that returned the first or last box made would fail one of the two runs.
TEST_P(NearestTest, NearestOfTwoBoxesWins) {
  const bool farFirst = GetParam();
  if (farFirst) Box("Far", {0, 0, -5});
  Box("Near", {0, 0, 0});
  if (!farFirst) Box("Far", {0, 0, -5});
  RaycastHit hit;
  ASSERT_TRUE(CastAt({0, 0, 0}, hit));
  EXPECT_EQ(hit.object->Name(), "Near");
  EXPECT_NEAR(hit.point.z, 0.5f, 1e-3f);
  // Distance counts from the ray's own origin, which need not be the camera's position.
  EXPECT_NEAR(hit.distance,
              glm::distance(camera_->ScreenPointToRay(camera_->WorldToScreenPoint({0, 0, 0})).origin, hit.point),
              1e-3f);
}

INSTANTIATE_TEST_SUITE_P(CreationOrder, NearestTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FarMadeFirst" : "NearMadeFirst"; });

TEST_F(PhysicsCameraTest, InactiveObjectsAndDisabledCollidersAreNotHit) {
  BoxCollider& nearBox = Box("Near", {0, 0, 0});
  // It stands right behind the near box, so hitting it shows that the near one was passed over and
  // that the ray was not simply off target.
  Box("Far", {0, 0, -5});
  RaycastHit hit;
  nearBox.GetGameObject().SetActive(false);
  ASSERT_TRUE(CastAt({0, 0, 0}, hit));
  EXPECT_EQ(hit.object->Name(), "Far");

  nearBox.GetGameObject().SetActive(true);
  nearBox.SetEnabled(false);
  ASSERT_TRUE(CastAt({0, 0, 0}, hit));
  EXPECT_EQ(hit.object->Name(), "Far");

  EXPECT_FALSE(CastAt({50, 0, 0}, hit)) << "nothing out there";
}

TEST_F(PhysicsCameraTest, ColliderFollowsItsObjectsScaleAndRotation) {
  BoxCollider& bar = Box("Bar", {0, 0, 0});
  bar.GetTransform().SetLocalScale({4, 1, 1});  // spans x -2..2
  RaycastHit hit;
  // Both points lie in the plane of the bar's front face, z = 0.5. At x = 1.8 the ray enters the
  // face; at 2.2 it is already outside and drifts further out as it goes on.
  EXPECT_TRUE(CastAt({1.8f, 0, 0.5f}, hit));
  EXPECT_FALSE(CastAt({2.2f, 0, 0.5f}, hit));

  bar.GetTransform().SetLocalEulerAngles({0, 90, 0});  // now spans z -2..2
  EXPECT_FALSE(CastAt({1.8f, 0, 0.5f}, hit));
  ASSERT_TRUE(CastAt({0, 0, 0}, hit));
  // The turned bar reaches from z = -2 to 2, so its near end is now at 2 instead of 0.5.
  EXPECT_NEAR(hit.point.z, 2.0f, 1e-3f);
}

struct Pose {
  glm::vec3 position;
  glm::vec3 euler;
  float distance;
};

class CameraAxisTest : public PhysicsCameraTest, public ::testing::WithParamInterface<Pose> {};

TEST_P(CameraAxisTest, PointOnTheCameraAxisIsTheViewportCentre) {
  const Pose pose = GetParam();
  Transform& t = camera_->GetTransform();
  t.SetLocalPosition(pose.position);
  t.SetLocalEulerAngles(pose.euler);
  const glm::vec3 forward = t.Rotation() * glm::vec3(0, 0, -1);
  const glm::vec3 v = camera_->WorldToViewportPoint(pose.position + forward * pose.distance);
  EXPECT_NEAR(v.x, 0.5f, 1e-5f);
  EXPECT_NEAR(v.y, 0.5f, 1e-5f);
  // The z of a viewport point is the distance in front of the camera in world units.
  EXPECT_NEAR(v.z, pose.distance, 1e-4f);

  // The middle of a 1080 by 1920 screen.
  const Ray centre = camera_->ScreenPointToRay({540, 960, 0});
  // The dot product of two unit vectors reaches 1 only when they point the same way.
  EXPECT_NEAR(glm::dot(centre.direction, forward), 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Poses, CameraAxisTest,
                         ::testing::Values(Pose{{0, 0, 10}, {0, 0, 0}, 10.0f}, Pose{{3, 4, 5}, {30, 45, 0}, 7.0f},
                                           Pose{{-2, 12, -1}, {70, -120, 15}, 25.0f}));

TEST_F(PhysicsCameraTest, WorldToViewportPointPutsRightAndUpAboveOneHalf) {
  const glm::vec3 v = camera_->WorldToViewportPoint({1, 1, 0});
  EXPECT_GT(v.x, 0.5f);
  EXPECT_GT(v.y, 0.5f);
  EXPECT_EQ(Camera::Main(), camera_);
  // Main() goes by the tag at the time of the call, so taking the tag away leaves no main camera
  // though the component still exists.
  camera_->GetGameObject().SetTag("Untagged");
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace

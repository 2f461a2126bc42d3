// The avatar's look control turns at the sensitivity the pause menu stores in "SensX".

#include "avatar/PlayerCameraController.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/touch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace scramble {
namespace {

/// Degrees the rig turns in half a second of full look input.
float YawAfterHalfASecond(std::optional<float> stored) {
  World world;
  World::Scope scope(world);
  if (stored) PlayerPrefs::SetFloat("SensX", *stored);
  Object& rig = Object::Create("CameraRig");
  auto& look = rig.AddComponent<PlayerCameraController>();
  world.Step(0.02f);
  const float before = look.yaw();
  TouchControls::Scripted().SetAxis(look.horizontalLookAxis, 0.1f);
  for (int i = 0; i < 25; ++i) world.Step(0.02f);
  return look.yaw() - before;
}

TEST(PlayerCameraController, TheStoredSensitivityScalesTheLookSpeed) {
  const float atDefault = YawAfterHalfASecond(std::nullopt);
  ASSERT_NEAR(atDefault, 250 * 0.1f * 0.5f, 0.5f);
  EXPECT_NEAR(YawAfterHalfASecond(2), atDefault, 0.01f);
  EXPECT_NEAR(YawAfterHalfASecond(4), 2 * atDefault, 0.02f);
  EXPECT_NEAR(YawAfterHalfASecond(0.5f), atDefault / 4, 0.01f);
  // A damaged store cannot stop or spin the camera.
  EXPECT_NEAR(YawAfterHalfASecond(std::numeric_limits<float>::quiet_NaN()), atDefault, 0.01f);
  EXPECT_NEAR(YawAfterHalfASecond(1e9f), 10 * atDefault, 0.1f);
}

}  // namespace
}  // namespace scramble

// What stands at the eye is left out of the 3D view: the avatar a camera stands in fades out of
// the way, while the floor under it and what is farther off stay.
#include "client/DrawList.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace scramble::client {
namespace {

TEST(AtTheEye, SmallThingsAtTheEyeAreLeftOutAndFloorsAndFartherThingsStay) {
  const glm::vec3 eye(2, 3, -4);
  struct Case {
    const char* what;
    glm::vec3 offset;  // of its centre from the eye
    float largest;
    bool drawn;
  };
  const Case cases[] = {
      {"an avatar the camera is in", {0.2f, -0.3f, 0.1f}, 1.0f, false},
      {"an avatar just in front of the lens", {0, 0, 0.8f}, 1.0f, false},
      {"an avatar a step away", {0, 0, 1.2f}, 1.0f, true},
      {"the floor under the eye", {0, -0.5f, 0}, 12.0f, true},
  };
  std::vector<DrawItem> items;
  for (const Case& c : cases) {
    DrawItem item{glm::translate(glm::mat4(1), eye + c.offset), Color{1, 1, 1, 1}, MeshShape::Capsule};
    item.largest = c.largest;
    items.push_back(item);
  }
  LeaveOutWhatIsAtTheEye(items, eye);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const glm::vec3 at = eye + cases[i].offset;
    const bool drawn = std::any_of(items.begin(), items.end(), [&](const DrawItem& d) { return glm::vec3(d.model[3]) == at; });
    EXPECT_EQ(drawn, cases[i].drawn) << cases[i].what;
  }
}

}  // namespace
}  // namespace scramble::client

// Animator parameters: declared floats, bools and triggers; misspelt names.

#include "EngineFixture.h"
#include "platform/animation.h"

namespace scramble::testing {
namespace {

class AnimatorTest : public EngineTest {
 protected:
  // The base class has already made the world current, which Object::Create needs, so the
  // reference can be bound here. The float with no second argument starts at 0.
  AnimatorTest() : animator(Object::Create("skin").AddComponent<Animator>()) {
    animator.AddFloat("HorizontalSpeed");
    animator.AddFloat("ForwardSpeed", 0.5f);
    animator.AddBool("IsGrounded", true);
    animator.AddTrigger("win");
  }
  Animator& animator;
};

TEST_F(AnimatorTest, DeclaredParametersStartAtTheirDefaultsAndKeepWhatIsSet) {
  EXPECT_EQ(animator.GetFloat("HorizontalSpeed"), 0);
  EXPECT_EQ(animator.GetFloat("ForwardSpeed"), 0.5f);
  EXPECT_TRUE(animator.GetBool("IsGrounded"));

  animator.SetFloat("HorizontalSpeed", 3.25f);
  animator.SetBool("IsGrounded", false);
  EXPECT_EQ(animator.GetFloat("HorizontalSpeed"), 3.25f);
  EXPECT_FALSE(animator.GetBool("IsGrounded"));
  // Each name above was used with the type it was declared with, so nothing is logged.
  EXPECT_EQ(world.log().CountLevel(LogLevel::Warning), 0);
}

TEST_F(AnimatorTest, ATriggerStaysSetUntilResetAndCountsEveryFiring) {
  EXPECT_FALSE(animator.GetTrigger("win"));
  animator.SetTrigger("win");
  // Frames passing do not use the trigger up; it stays set until ResetTrigger.
  Run(3);
  EXPECT_TRUE(animator.GetTrigger("win"));
  animator.ResetTrigger("win");
  EXPECT_FALSE(animator.GetTrigger("win"));
  animator.SetTrigger("win");
  // Counts firings, not the present state, so the reset in between takes nothing off.
  EXPECT_EQ(animator.TriggerCount("win"), 2);
}

TEST_F(AnimatorTest, AnUndeclaredOrMistypedNameChangesNothingAndWarnsOncePerName) {
  // Ten bad calls in five rounds; a warning for each call would give ten, not the two expected
  // below.
  for (int frame = 0; frame < 5; ++frame) {
    animator.SetFloat("horizontalSpeed", 9);  // misspelt
    animator.SetBool("HorizontalSpeed", true);  // declared as a float
  }
  EXPECT_EQ(animator.GetFloat("HorizontalSpeed"), 0);
  // Reading an undeclared name gives 0, and reading a float as a bool gives false. Neither read
  // adds a warning to the count below.
  EXPECT_EQ(animator.GetFloat("horizontalSpeed"), 0);
  EXPECT_FALSE(animator.GetBool("HorizontalSpeed"));
  // The wrong-kind use of "HorizontalSpeed" and the misspelt name: one warning each.
  EXPECT_EQ(world.log().CountLevel(LogLevel::Warning), 2);
  EXPECT_TRUE(world.log().Contains(LogLevel::Warning, "horizontalSpeed"));
}

TEST_F(AnimatorTest, RedeclaringANameWithAnotherTypeIsRefused) {
  // The fixture declared "win" as a trigger. The first declaration stands, and the second is
  // logged as an error, not a warning.
  animator.AddBool("win");
  EXPECT_TRUE(animator.HasParameter("win", AnimatorParameterType::Trigger));
  EXPECT_FALSE(animator.HasParameter("win", AnimatorParameterType::Bool));
  EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 1);
}

}  // namespace
}  // namespace scramble::testing

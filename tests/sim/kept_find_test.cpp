// KeptFind answers as FindObjectOfType does after every kind of change of the hierarchy, though
// it asks again only when the world's hierarchy version moved.

#include "sim/KeptFind.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace scramble::sim {
namespace {

// Adding an Other changes the hierarchy without giving the search anything to find, so the first
// change must still answer null.
class Target : public Component {};
class Other : public Component {};

TEST(KeptFind, AnswersAsAFreshFindAfterEveryChangeOfTheHierarchy) {
  World world{WorldSettings{}};
  World::Scope scope(world);
  KeptFind<Target> kept;
  EXPECT_EQ(kept.Get(), nullptr);

  Object& a = Object::Create("a");
  Object& b = Object::Create("b");
  Object* c = nullptr;
  Target* added = nullptr;
  // The changes run in this order on one world and build on each other. The last one leaves
  // nothing to find only because b's target and the whole of a went before it.
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"a component of another type", [&] { a.AddComponent<Other>(); }},
      {"a target added", [&] { b.AddComponent<Target>(); }},
      {"its object hidden", [&] { b.SetActive(false); }},
      {"its object shown", [&] { b.SetActive(true); }},
      {"a target on an object before it", [&] { a.AddComponent<Target>(); }},
      {"that one's object moved under the other", [&] { a.SetParent(&b); }},
      {"the parent hidden", [&] { b.SetActive(false); }},
      {"a new object with a target", [&] {
         c = &Object::Create("c");
         // The last change captured this pointer by reference, so it destroys the component made
         // here, though the pointer was still null when the list was built.
         added = &c->AddComponent<Target>();
       }},
      {"the parent shown", [&] { b.SetActive(true); }},
      {"a target removed", [&] { Destroy(b.GetComponent<Target>()); }},
      {"an object with a target destroyed", [&] { Destroy(&a); }},
      {"the last target destroyed", [&] { Destroy(added); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    // Asked before the step, while a destroy is still pending: both finds must agree on that state
    // too, not only on the settled one.
    EXPECT_EQ(kept.Get(), FindObjectOfType<Target>()) << "as soon as it changed";
    world.Step(0.02f);  // destroys happen at the end of the frame's phase
    EXPECT_EQ(kept.Get(), FindObjectOfType<Target>());
    // Nothing changed since the line above, so this covers the answer that is kept rather than
    // searched for.
    EXPECT_EQ(kept.Get(), FindObjectOfType<Target>()) << "asked again";
  }
  EXPECT_EQ(kept.Get(), nullptr);
}

}  // namespace
}  // namespace scramble::sim

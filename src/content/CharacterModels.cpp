/*
 * Registers one template per skin, pairing name and colours by index. Each template builds its
 * model from three primitive meshes under a root that carries the Animator, so a new skin needs
 * only a name and a row of colours.
 */
#include "content/CharacterModels.h"

#include "content/Skins.h"
#include "platform/animation.h"
#include "platform/rendering.h"

#include <array>

namespace scramble::content {

namespace {

// The table takes its size from kSkinNames: a surplus row fails to compile, but a missing one
// compiles and leaves a default Look. Add a row, in the same position, with each new skin.
struct Look {
  Color body;
  Color accent;  ///< visor and belt
};

// In skin order: entry i dresses kSkinNames[i].
constexpr std::array<Look, kSkinNames.size()> kLooks{{
    {{0.90f, 0.30f, 0.20f, 1}, {0.95f, 0.95f, 0.95f, 1}},  // Runner
    {{0.12f, 0.12f, 0.14f, 1}, {0.85f, 0.15f, 0.15f, 1}},  // Ninja
    {{0.95f, 0.95f, 0.95f, 1}, {0.95f, 0.70f, 0.20f, 1}},  // Astronaut
    {{0.55f, 0.30f, 0.15f, 1}, {0.10f, 0.10f, 0.10f, 1}},  // Pirate
    {{0.60f, 0.65f, 0.70f, 1}, {0.20f, 0.85f, 0.95f, 1}},  // Robot
    {{0.70f, 0.72f, 0.78f, 1}, {0.20f, 0.30f, 0.80f, 1}},  // Knight
    {{0.98f, 0.98f, 0.96f, 1}, {0.85f, 0.20f, 0.20f, 1}},  // Chef
    {{0.30f, 0.75f, 0.30f, 1}, {0.95f, 0.85f, 0.30f, 1}},  // Dino
    {{0.98f, 0.55f, 0.75f, 1}, {0.20f, 0.55f, 0.95f, 1}},  // Clown
    {{0.50f, 0.65f, 0.45f, 1}, {0.35f, 0.25f, 0.40f, 1}},  // Zombie
}};

Material Paint(std::string name, const Color& color) {
  Material material;
  material.name = std::move(name);
  material.color = color;
  return material;
}

void BuildBean(Object& root, std::string_view name, const Look& look) {
  Animator& animator = root.AddComponent<Animator>();
  animator.AddFloat("HorizontalSpeed");
  animator.AddFloat("ForwardSpeed");
  // Starts true, so a model that no walker drives still counts as standing on the ground.
  animator.AddBool("IsGrounded", true);
  animator.AddTrigger("win");

  const std::string prefix(name);
  // A capsule renderer is 2 tall around its centre: lift it so the feet are on the origin.
  Object& body = Object::Create("Body", &root);
  body.SetLocalPosition({0, 1, 0});
  body.AddComponent<MeshRenderer>(MeshShape::Capsule, Paint(prefix + "_Body", look.body));

  Object& visor = Object::Create("Visor", &body);
  // Visor and belt are children of the body, so heights count from its centre: the visor sits at 1
  // + 0.45 = 1.45 above the origin, the belt at 1 - 0.2 = 0.8.
  visor.SetLocalPosition({0, 0.45f, 0.38f});
  visor.SetLocalScale({0.7f, 0.3f, 0.3f});
  visor.AddComponent<MeshRenderer>(MeshShape::Box, Paint(prefix + "_Visor", look.accent));

  Object& belt = Object::Create("Belt", &body);
  belt.SetLocalPosition({0, -0.2f, 0});
  // Slightly wider than the body's scale of 1, so the belt shows outside the capsule.
  belt.SetLocalScale({1.02f, 0.12f, 1.02f});
  belt.AddComponent<MeshRenderer>(MeshShape::Cylinder, Paint(prefix + "_Belt", look.accent));
}

}  // namespace

std::vector<std::string> SkinResourceNames() {
  return std::vector<std::string>(kSkinNames.begin(), kSkinNames.end());
}

void AddCharacterModels(Content& content) {
  for (std::size_t id = 0; id < kSkinNames.size(); ++id) {
    const std::string_view name = kSkinNames[id];
    const Look look = kLooks[id];
    // The builder can run after this loop has ended, so it captures copies. The captured name is
    // still a view into kSkinNames, whose text has to outlive the templates.
    content.AddTemplate(SkinResourcePath(id), Template(std::string(name), [name, look](Object& root) {
                          BuildBean(root, name, look);
                        }));
  }
}

}  // namespace scramble::content

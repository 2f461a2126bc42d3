// The skin models: a bean of two colours with its animation controller.
#include "content/Skins.h"
#include "platform/animation.h"
#include "platform/rendering.h"

namespace scramble::content {

std::vector<std::string> SkinResourceNames() {
  std::vector<std::string> names;
  names.reserve(kSkins.size());
  for (const Skin& skin : kSkins) names.emplace_back(skin.resourceName);
  return names;
}

namespace {

void BuildBean(Object& root, const Skin& skin) {
  // The controller that the walker drives and the results scene fires "win" on.
  Animator& animator = root.AddComponent<Animator>();
  animator.AddFloat("HorizontalSpeed");
  animator.AddFloat("ForwardSpeed");
  animator.AddBool("IsGrounded", true);
  animator.AddTrigger("Jump");
  animator.AddTrigger("win");

  // The avatar's capsule stands on its origin and is 2 units tall; so does the bean.
  Object& body = Object::Create("Body", &root);
  body.SetLocalPosition({0, 1, 0});
  body.AddComponent<MeshRenderer>(MeshShape::Capsule,
                                  Material{std::string(skin.resourceName) + "_Body", skin.body});

  Object& visor = Object::Create("Visor", &body);
  visor.SetLocalPosition({0, 0.45f, 0.38f});
  visor.SetLocalScale({0.7f, 0.3f, 0.3f});
  visor.AddComponent<MeshRenderer>(MeshShape::Box,
                                   Material{std::string(skin.resourceName) + "_Visor", skin.visor});
}

}  // namespace

void AddCharacterModels(Content& content) {
  for (const Skin& skin : kSkins) {
    content.AddTemplate(std::string(kCharacterModelsFolder) + std::string(skin.resourceName),
                        Template(std::string(skin.resourceName),
                                 [&skin](Object& root) { BuildBean(root, skin); }));
  }
}

}  // namespace scramble::content

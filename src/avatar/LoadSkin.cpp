/*
 * Reads the owner's skin id at creation, attaches the matching model and hands its animator to the
 * network component.
 */
#include "avatar/LoadSkin.h"

#include "avatar/PlayerNetManager.h"
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/room.h"

namespace scramble {

void LoadSkin::Awake() {
  const NetView* view = object().root().GetComponent<NetView>();
  if (!view) return;
  const Value* skin = Room::GetPlayerProperty(view->owner(), "s");
  const std::int32_t* id = skin ? skin->As<std::int32_t>() : nullptr;
  if (!id) return;
  LoadSkinWithID(*id);
}

void LoadSkin::LoadSkinWithID(int id) {
  // With three names, ids 0 to 2 load, while -1 and 3 return before indexing.
  if (id < 0 || id >= static_cast<int>(resourceNames.size())) return;
  const std::string path = kModelsFolder + resourceNames[id];
  Template model = Resources::Load(path);
  if (!model) {
    Debug::LogError("No skin model at " + path);
    return;
  }
  Object* parent = holder ? holder.get() : &object();
  Instantiate(model, parent->position(), parent->rotation(), parent);
  Object& root = object().root();
  if (auto* net = root.GetComponent<PlayerNetManager>()) {
    // The search must follow Instantiate, because the animator arrives with the model just
    // attached below this root.
    net->animator = root.GetComponentInChildren<Animator>(true);
  }
}

}  // namespace scramble

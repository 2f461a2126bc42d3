#include "bots/BotFriends.h"

#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace scramble::bots {

namespace {
/// A descendant of `o` by name, wherever the screen's layout puts it.
Object* Descendant(const Object& o, std::string_view name) {
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    Object* child = o.GetChild(i);
    if (child->name() == name) return child;
    if (Object* deeper = Descendant(*child, name)) return deeper;
  }
  return nullptr;
}
}  // namespace

BotFriends& AddFriendLookups(Object& root, std::vector<std::string> names) {
  auto& bot = root.AddComponent<BotFriends>();
  bot.names = std::move(names);
  return bot;
}

void BotFriends::Update() {
  if (next_ >= names.size()) return;
  if (SceneManager::GetActiveScene().name != "MainScene") return;
  // The account exists once the lobby has made its identifier.
  if (!PlayerPrefs::HasKey("r_PlayerGUIDKey")) return;
  const float now = Time::time();
  if (accountSeen_ < 0) accountSeen_ = now;
  if (now - accountSeen_ < firstDelay || now - lastName_ < betweenNames) return;

  Object* canvas = Object::Find("Canvas");
  Object* panel = canvas ? canvas->FindChild("FriendsPanel") : nullptr;
  if (!panel) return;
  if (!panel->activeInHierarchy()) {
    // Open the screen with its button when the menu shows it; waiting in a room, the screen
    // is opened where the button would be.
    Object* open = Object::Find("FriendsButton");
    if (Button* button = open ? open->GetComponent<Button>() : nullptr) {
      button->Click();
    } else {
      panel->SetActive(true);
    }
    lastName_ = now;
    return;
  }
  Object* input = Descendant(*panel, "FriendNameInput");
  Object* add = Descendant(*panel, "AddFriendButton");
  auto* field = input ? input->GetComponent<InputField>() : nullptr;
  auto* button = add ? add->GetComponent<Button>() : nullptr;
  if (!field || !button) return;
  field->SetText(names[next_++]);
  button->Click();
  lastName_ = now;
  if (next_ == names.size()) {
    if (Object* close = Descendant(*panel, "FriendsCloseButton")) {
      if (Button* b = close->GetComponent<Button>()) b->Click();
    }
  }
}

}  // namespace scramble::bots

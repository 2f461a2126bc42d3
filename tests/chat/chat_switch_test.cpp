// The chat panel's on/off switch and its stored state.

#include "ChatPeers.h"

namespace scramble::testing {
namespace {

// Loads the ChatRoom scene on a single peer that never meets anyone and notes which chat objects
// can be found by path. Read has to run inside the peer through In, so that Find searches that
// peer's scene. The three flags move together: panel and ChatOn present with ChatOff absent, or
// the reverse. In the stored preference 0 means on and 1 means off.
struct Shown {
  bool panel, on, off;
  friend bool operator==(const Shown&, const Shown&) = default;
};

Shown Read() {
  return Shown{Object::Find("Canvas/ChatPanel") != nullptr, Object::Find("Canvas/ChatSwitch/ChatOn") != nullptr,
               Object::Find("Canvas/ChatSwitch/ChatOff") != nullptr};
}

TEST(ChatSwitch, TheStoredStateDecidesHowTheSceneStartsAndTheButtonsChangeIt) {
  struct Case {
    const char* what;
    std::optional<int> stored;
    Shown shown;
    int storedAfter;
  };
  for (const Case& c : {Case{"NothingStored", std::nullopt, {true, true, false}, 0},
                        Case{"On", 0, {true, true, false}, 0},
                        Case{"Off", 1, {false, false, true}, 1},
                        Case{"AnyOtherValueIsOff", 7, {false, false, true}, 1}}) {
    ChatPeers peers({.peers = 1});
    peers.In(0, [&] {
      if (c.stored) PlayerPrefs::SetInt("buttonCHStateTrue", *c.stored);
      SceneManager::LoadScene("ChatRoom");
    });
    peers.RunFor(0.1);
    EXPECT_EQ(peers.In(0, Read), c.shown) << c.what;
    // A stored 7 has to read back as 1. With nothing stored, the default -1 comes back, so
    // starting the scene must not write the key; storedAfter is not used for that case.
    EXPECT_EQ(peers.In(0, [] { return PlayerPrefs::GetInt("buttonCHStateTrue", -1); }),
              c.stored ? c.storedAfter : -1)
        << c.what;
  }
}

TEST(ChatSwitch, ClickingTheMarkersSwitchesThePanelAndTheSwitchLastsIntoTheNextScene) {
  ChatPeers peers({.peers = 1});
  peers.RunFor(0.1);
  peers.In(0, [] { Object::Find("Canvas/ChatSwitch/ChatOn")->GetComponent<Button>()->Click(); });
  EXPECT_EQ(peers.In(0, Read), (Shown{false, false, true}));
  EXPECT_EQ(peers.In(0, [] { return PlayerPrefs::GetInt("buttonCHStateTrue"); }), 1);
  // The fresh scene has to take the off state from the stored 1.
  peers.In(0, [] { SceneManager::LoadScene("ChatRoom"); });
  peers.RunFor(0.1);
  EXPECT_EQ(peers.In(0, Read), (Shown{false, false, true}));
  peers.In(0, [] { Object::Find("Canvas/ChatSwitch/ChatOff")->GetComponent<Button>()->Click(); });
  EXPECT_EQ(peers.In(0, Read), (Shown{true, true, false}));
  EXPECT_EQ(peers.In(0, [] { return PlayerPrefs::GetInt("buttonCHStateTrue"); }), 0);
}

}  // namespace
}  // namespace scramble::testing

#pragma once
/// `FrameRecord`: what the client drew in one frame, as the player would read it: the texts
/// and where they are, the sky, the ground under the local avatar and the avatars' skins with
/// their places on screen. Screenshots carry it beside the picture, so a test can check the
/// picture against what must be on it.

#include "platform/math.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace scramble::client {

struct DrawnText {
  std::string text;   ///< as shown (tags removed)
  std::string kind;   ///< "label", "button", "input", "toggle", "dropdown", "gui", "name"
  std::string object; ///< the widget's object name ("" for immediate-mode controls)
  float x = 0, y = 0, width = 0, height = 0;
  Color ink{1, 1, 1, 1};  ///< the colour of its letters
  /// A panel drawn later covers it whole (a prompt's backdrop), or a control covers a name tag
  /// whole: it is not read now.
  bool covered = false;
};

/// One widget of the interface as drawn: its rectangle in pixels from the top-left corner.
struct DrawnWidget {
  std::string object;
  std::string kind;   ///< "button", "toggle", "slider", "dropdown", "input", "label", "picture", "panel", "advert"
  float x = 0, y = 0, width = 0, height = 0;
  /// The player can operate it now (it takes clicks and no panel drawn later covers it).
  bool interactive = false;
  bool modal = false;  ///< a panel that takes every click over it (a prompt's backdrop)
  bool on = false;     ///< a toggle that is on
};

struct DrawnAvatar {
  std::string name;   ///< the model root's object name (the skin)
  Color skin;         ///< the body's material colour
  Vector2 screen{0, 0};  ///< pixel at the body's centre, from the top-left corner
  bool onScreen = false;
  bool local = false;    ///< the player's own avatar
  std::string action;    ///< what its figure does: "idle", "run", "jump", "fall", "celebrate"
  /// The box on screen from its feet to the top of its head, as wide as half its height.
  float boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
};

struct FrameRecord {
  std::string scene;
  int frame = 0;
  double time = 0;
  int width = 0, height = 0;
  /// What the picture is seen from when the window only watches ("CleoBot (peer 3)", "free camera");
  /// "" when it shows the player's own world.
  std::string view;
  /// What shows where no object is: the sky material's colour or the camera's background.
  Color sky;
  bool hasCamera = false;
  /// The renderer under the local avatar's feet and the pixel where it shows.
  bool hasGround = false;
  Color ground;
  Vector2 groundScreen{0, 0};
  std::vector<DrawnAvatar> avatars;
  std::vector<DrawnText> texts;
  std::vector<DrawnWidget> widgets;
  /// A full-screen advert on screen: whether it is a rewarded video, its countdown.
  bool advert = false;
  bool advertRewarded = false;
  float advertSecondsLeft = 0;
  /// How many skins the player owns, where the shop is (-1 elsewhere).
  int skinsUnlocked = -1;
  int renderers = 0;   ///< mesh renderers drawn
  int particles = 0;   ///< particle systems playing

  void Clear();
  nlohmann::json ToJson() const;
};

}  // namespace scramble::client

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
};

struct DrawnAvatar {
  std::string name;   ///< the model root's object name (the skin)
  Color skin;         ///< the body's material colour
  Vector2 screen{0, 0};  ///< pixel at the body's centre, from the top-left corner
  bool onScreen = false;
};

struct FrameRecord {
  std::string scene;
  int frame = 0;
  double time = 0;
  int width = 0, height = 0;
  /// What shows where no object is: the sky material's colour or the camera's background.
  Color sky;
  bool hasCamera = false;
  /// The renderer under the local avatar's feet and the pixel where it shows.
  bool hasGround = false;
  Color ground;
  Vector2 groundScreen{0, 0};
  std::vector<DrawnAvatar> avatars;
  std::vector<DrawnText> texts;
  int renderers = 0;   ///< mesh renderers drawn
  int particles = 0;   ///< particle systems playing

  void Clear();
  nlohmann::json ToJson() const;
};

}  // namespace scramble::client

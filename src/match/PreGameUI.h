#pragma once
/// `PreGameUI`: the pre-round panel that presents the coming map while it loads.
///
/// It sits on the panel itself. At its start it reads the coming map's values from the map
/// template (without creating it) and shows them; it hides itself as soon as the map exists.
/// If the map has not come 20 s after the round scene started, the peer gives up the round: it
/// disconnects, and the round scene's disconnect handling returns it to the lobby.

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

namespace scramble {

class PreGameUI : public Component {
 public:
  Ref<Text> mapName;
  Ref<Text> mapType;
  Ref<Text> mapDesc;
  Ref<Text> mapTime;
  Ref<Image> mapImg;

  void Start() override;
  void Update() override;

  /// Shows a map's name, type, description, round time (whole seconds) and picture.
  void FillInfo(const std::string& mN, const std::string& mT, const std::string& mD, int mTime,
                const Sprite& sprite);
  /// Scheduled by name 20 s after the start: disconnects if no map exists by then.
  void CheckGamemode();
  /// Hides the panel.
  void Hide();

  const MethodTable* Methods() const override;
};

}  // namespace scramble

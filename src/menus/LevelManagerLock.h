#pragma once
/// `LevelManagerLock`: the level-select screen's lock. When the screen starts it makes the
/// buttons of levels 1 to "LevelPassed" usable and locks the others; level 1 is always usable,
/// and a stored count outside 1..80 opens level 1 only. What a button opens is bound to it in
/// the scene; nothing in the game writes "LevelPassed".

#include "platform/engine.h"

namespace scramble {

class Button;

class LevelManagerLock : public Component {
 public:
  static constexpr int kLevels = 80;
  static constexpr const char* kProgressKey = "LevelPassed";

  /// Editor values: the level buttons, level 1 to level 80.
  Ref<Button> L1, L2, L3, L4, L5, L6, L7, L8, L9, L10;
  Ref<Button> L11, L12, L13, L14, L15, L16, L17, L18, L19, L20;
  Ref<Button> L21, L22, L23, L24, L25, L26, L27, L28, L29, L30;
  Ref<Button> L31, L32, L33, L34, L35, L36, L37, L38, L39, L40;
  Ref<Button> L41, L42, L43, L44, L45, L46, L47, L48, L49, L50;
  Ref<Button> L51, L52, L53, L54, L55, L56, L57, L58, L59, L60;
  Ref<Button> L61, L62, L63, L64, L65, L66, L67, L68, L69, L70;
  Ref<Button> L71, L72, L73, L74, L75, L76, L77, L78, L79, L80;

  /// The progress count read when the screen started.
  int levelPassed = 0;

  /// The button of level `n` (1 to 80).
  Ref<Button>& Level(int n);

  void Start() override;
};

}  // namespace scramble

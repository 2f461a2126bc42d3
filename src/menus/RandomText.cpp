/*
 * Replaces the label's text once at start; without a label or any texts it logs an error and the
 * label, if present, keeps its text.
 */
#include "menus/RandomText.h"

#include "platform/app.h"
#include "platform/ui.h"

namespace scramble {

void RandomText::Start() {
  Text* label = GetComponent<Text>();
  if (randomTexts.empty() || !label) {
    Debug::LogError("RandomText: needs a text label on its object and at least one text.");
    return;
  }
  label->text = randomTexts[static_cast<std::size_t>(Random::Range(0, static_cast<int>(randomTexts.size())))];
}

}  // namespace scramble

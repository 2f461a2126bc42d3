/*
 * Gives the text as shown, with recognized markup removed only when richText is set.
 */
#include "platform/ui/Text.h"

#include "platform/ui/RichText.h"

namespace scramble {

std::string Text::displayedText() const { return richText ? RichText::Strip(text) : text; }

}  // namespace scramble

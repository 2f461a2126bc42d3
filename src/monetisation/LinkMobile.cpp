/*
 * Hands the address it is given, unchanged, to the platform's URL opener; the method table makes
 * moreGames callable by name.
 */
#include "monetisation/LinkMobile.h"

#include "platform/app.h"

namespace scramble {

void LinkMobile::moreGames(std::string url) { Application::OpenURL(url); }

const MethodTable* LinkMobile::Methods() const {
  static const MethodTable table =
      MethodTable::Of<LinkMobile>().Invokable("moreGames", &LinkMobile::moreGames);
  return &table;
}

}  // namespace scramble

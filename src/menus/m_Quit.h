#pragma once
/// `m_Quit`: the quit button's click handler.

#include "platform/app.h"
#include "platform/engine.h"

namespace scramble {

class m_Quit : public Component {
 public:
  void Quit() { Application::Quit(); }
};

}  // namespace scramble

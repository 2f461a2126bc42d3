/*
 * Posts at most one chat line at a time through a small state machine. Update notes scene changes,
 * asks LineForNow what is still unsaid, then moves from Waiting through Opening to Sending,
 * tapping Return on each of those moves. With no field or nothing to say it falls back to Waiting.
 * The greeted and said markers are set only when the field is found empty after sending, so an
 * attempt that times out is repeated.
 */
#include "bots/BotChat.h"

#include "chat/MultiplayerChat.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/room.h"
#include "platform/touch.h"
#include "platform/ui.h"

#include <array>
#include <string_view>

namespace scramble::bots {

namespace {

constexpr std::array<std::string_view, 6> kGreetings = {"hi all!", "hello :)", "good luck everyone",
                                                        "hey!", "let's go", "ready?"};
constexpr std::array<std::string_view, 6> kAfterRound = {"gg", "close one!", "nice round", "wp all",
                                                         "next one is mine", "that was fun"};
constexpr float kGiveUpOpening = 1;  // the field did not open (a cooldown): try again later
constexpr float kRetry = 1.5f;

int Join() { return Room::InRoom() ? Room::LocalPlayer().actorNumber : 0; }

/// A pause of 0.6 to 2.5 seconds that differs from bot to bot.
float PauseFor(int join, float base) { return base + 0.6f + static_cast<float>((join * 7) % 20) * 0.1f; }

}  // namespace

void BotChat::Reset() {
  step_ = Step::Waiting;
  nextTry_ = -1;
}

std::string BotChat::LineForNow() {
  const int join = Join();
  if (join == 0) return "";
  if (scene_ == "MainScene" && greetedJoin_ != join) {
    return std::string(kGreetings[static_cast<std::size_t>(join) % kGreetings.size()]);
  }
  if (scene_ == "Eliminated" && saidInVisit_ != sceneVisits_) {
    // Adding the visit count moves the choice on between scenes: join number 4 on visit 3 gives 7
    // % 6 = 1, "close one!".
    return std::string(kAfterRound[static_cast<std::size_t>(join + sceneVisits_) % kAfterRound.size()]);
  }
  return "";
}

void BotChat::Update() {
  const std::string scene = SceneManager::GetActiveScene().name;
  const float now = Time::time();
  if (scene != scene_) {
    scene_ = scene;
    ++sceneVisits_;
    enteredAt_ = now;
    Reset();
  }
  MultiplayerChat* panel = FindObjectOfType<MultiplayerChat>();
  InputField* field = panel ? panel->enterMsgField.get() : nullptr;
  const std::string line = LineForNow();
  if (!field || line.empty()) {
    Reset();
    return;
  }
  // Negative means no time is set yet, so a retry time set below is kept. Join number 3 waits 0.6
  // + (21 % 20) * 0.1 = 0.7 seconds, or 2.7 in Eliminated. The count starts at scene entry, so a
  // room joined after that moment is greeted at the first chance.
  if (nextTry_ < 0) nextTry_ = enteredAt_ + PauseFor(Join(), scene_ == "Eliminated" ? 2 : 0);

  switch (step_) {
    case Step::Waiting:
      if (now < nextTry_ || EventSystem::focusedInputField()) return;
      TouchControls::Scripted().Tap(KeyCode::Return);
      openedAt_ = now;
      step_ = Step::Opening;
      return;
    case Step::Opening:
      if (field->isFocused()) {
        // Typed, then Return: the panel sends the line on the key and empties the field.
        field->SetText(line);
        TouchControls::Scripted().Tap(KeyCode::Return);
        openedAt_ = now;
        step_ = Step::Sending;
      } else if (now - openedAt_ > kGiveUpOpening) {
        step_ = Step::Waiting;
        nextTry_ = now + kRetry;
      }
      return;
    case Step::Sending:
      if (field->text().empty() || now - openedAt_ > kGiveUpOpening) {
        const bool sent = field->text().empty();
        field->DeactivateInputField();  // the key also ends the field's editing
        if (sent) {
          if (scene_ == "MainScene") greetedJoin_ = Join();
          if (scene_ == "Eliminated") saidInVisit_ = sceneVisits_;
          ++linesSent_;
        }
        Reset();
        // Reset clears nextTry_, so the retry time has to be set after it.
        if (!sent) nextTry_ = now + kRetry;
      }
      return;
  }
}

}  // namespace scramble::bots

/*
 * Counts down by borrowing: the hundredths drain with step time and are refilled from Seconds,
 * which is refilled from Minutes. Show stops the count while it is set, and ResetEvents clears it
 * together with restoring the defaults.
 */
#include "match/TimeShow.h"

#include "platform/app.h"

namespace scramble {

const MethodTable* TimeShow::Methods() const {
  static const MethodTable table = MethodTable::Of<TimeShow>()
                                       .Invokable("ShowDialogue", &TimeShow::ShowDialogue)
                                       .Invokable("HideDialogue", &TimeShow::HideDialogue)
                                       .Invokable("ResetEvents", &TimeShow::ResetEvents);
  return &table;
}

void TimeShow::Start() {
  TimeShow* current = instance.get().get();
  if (current && current != this) {
    Debug::Log("Desotyr Me");
    // Returns before the instance and the kept root are touched, so the first countdown goes on
    // undisturbed.
    Destroy(&object());
    return;
  }
  started = true;
  KeepAcrossLoads(&object().root());
  instance.set(Ref<TimeShow>(this));
}

void TimeShow::FixedUpdate() {
  if (Show) return;
  if (MiliSeconds <= 0) {
    if (Seconds <= 0) {
      Minutes -= 1;
      Seconds = 59;
    } else {
      Seconds -= 1;
    }
    // Sets 100 instead of adding it, so whatever the last step took below zero is dropped.
    MiliSeconds = 100;
  }
  MiliSeconds -= 100 * Time::deltaTime();
  // Tested after the borrow, so the time is up as soon as Seconds turns from 1 to 0, with the
  // hundredths still nearly full.
  if (Minutes <= 0 && Seconds <= 0) ShowDialogue();
}

void TimeShow::ShowDialogue() {
  if (Dialogue && Dialogue->activeSelf()) return;
  Show = true;
  if (Dialogue) Dialogue->SetActive(true);
}

void TimeShow::HideDialogue() {
  if (Dialogue) Dialogue->SetActive(false);
  ResetEvents();
}

void TimeShow::ResetEvents() {
  Minutes = DefaultMinutes;
  Seconds = DefaultSeconds;
  MiliSeconds = DefaultMiliseconds;
  Show = false;
}

}  // namespace scramble

// The pointer on the interface: presses, clicks, drags of sliders and the open drop-down.
#include "client/UiPainter.h"

#include "platform/touch.h"

#include <algorithm>

namespace scramble::client {

// Handles one pointer state against `interactive_`, the rectangles noted while painting. A press
// remembers its target in `pressedOn_` or `pressedOwn_`, and the release decides whether it was a
// click.
void UiPainter::Operate(const PointerState& pointer) {
  // The topmost thing under the pointer: a widget, a control of the painter's own, or a panel
  // that takes the click so that nothing under it does.
  auto hit = [&]() -> const Interactive* {
    // Entries are added in painting order, so the search from the back finds the topmost one.
    for (auto it = interactive_.rbegin(); it != interactive_.rend(); ++it) {
      if (it->rect.Contains(pointer.position)) return &*it;
    }
    return nullptr;
  };
  PointerEventData event;
  event.position = pointer.position;

  // An open drop-down takes the click first.
  if (openDropdown_ && pointer.pressed) {
    Dropdown* dropdown = openDropdown_->GetComponent<Dropdown>();
    const float rowHeight = openDropdownRect_.height;
    for (int i = 0; dropdown && i < static_cast<int>(dropdown->options().size()); ++i) {
      const Rect row{openDropdownRect_.x, dropdownRowsTop_ + rowHeight * static_cast<float>(i), openDropdownRect_.width, rowHeight};
      if (row.Contains(pointer.position)) dropdown->Choose(i);
    }
    // A press closes the list whether or not it hit a row, and goes no further.
    openDropdown_ = nullptr;
    return;
  }
  if (pointer.pressed) {
    const Interactive* under = hit();
    Object* target = under && under->object ? under->object.get() : nullptr;
    pressedOn_ = target;
    pressedOwn_ = under && under->click ? under->click : nullptr;
    // A press anywhere but on the focused field ends its editing, empty space included.
    if (InputField* focused = EventSystem::focusedInputField(); focused && (!target || &focused->object() != target)) {
      focused->DeactivateInputField();
    }
    if (!target) return;
    EventSystem::PointerDown(*target, event);
    if (auto* touch = target->GetComponent<TouchButton>()) touch->Press();
    if (auto* field = target->GetComponent<InputField>()) field->Select();
  }
  if (pressedOn_ && pointer.down) {
    if (auto* slider = pressedOn_->GetComponent<Slider>()) {
      for (const Interactive& i : interactive_) {
        // The slider's rectangle is looked up by object, so a drag goes on when the pointer leaves
        // it.
        if (i.object.get() != pressedOn_.get()) continue;
        // The same knob size as in `Paint`, so the knob stays under the pointer. With a width of
        // 240 and a knob of 12, a pointer 120 in gives (120 - 12) / 216 = 0.5.
        const float knob = std::min(12 * scale_, i.rect.height * 0.5f);
        const float t = std::clamp((pointer.position.x - i.rect.x - knob) / std::max(i.rect.width - 2 * knob, 1.0f), 0.0f, 1.0f);
        slider->Slide(slider->minValue() + t * (slider->maxValue() - slider->minValue()));
      }
    }
  }
  if (pointer.released && pressedOwn_) {
    const Interactive* under = hit();
    // Moved out and cleared first, so the stored press is gone before the callback runs.
    auto click = std::move(pressedOwn_);
    pressedOwn_ = nullptr;
    if (under && under->click) click();
    return;
  }
  if (pointer.released && pressedOn_) {
    Object* target = pressedOn_.get();
    pressedOn_ = nullptr;
    // Released before the hit test, so a finger that slides off the button does not leave its key
    // held.
    if (auto* touch = target->GetComponent<TouchButton>()) touch->Release();
    const Interactive* under = hit();
    if (!under || under->object.get() != target) return;
    if (auto* dropdown = target->GetComponent<Dropdown>(); dropdown && dropdown->IsInteractable()) {
      openDropdownRect_ = under->rect;
      const float rows = static_cast<float>(dropdown->options().size());
      const float below = under->rect.y + under->rect.height;
      // Rows open below if they fit, else above. Five rows of 40 under a field at y 600 would end
      // at 840 on a 720 screen, so they start at 600 - 200 = 400.
      const float screenHeight = static_cast<float>(Screen::height());
      dropdownRowsTop_ = below + rows * under->rect.height <= screenHeight ? below
                                                                           : std::max(0.0f, under->rect.y - rows * under->rect.height);
      openDropdown_ = target;
      return;
    }
    EventSystem::PointerClick(*target, event);
  }
}

}  // namespace scramble::client

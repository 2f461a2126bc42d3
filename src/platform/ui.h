#pragma once
/// User-interface widgets and the immediate-mode interface.
///
/// Widgets are components holding state and events: text labels (rich text), pictures,
/// buttons, toggles, sliders, drop-downs and input fields, plus pointer-down handlers. The
/// immediate-mode interface records the controls drawn from OnGUI each frame. The cursor and
/// screen size complete the picture. Headless worlds keep this state for tests; the windowed
/// client draws it and reports the player's actions through the widgets' player actions,
/// `EventSystem` and `GuiInput`.

#include "platform/ui/Button.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiEvent.h"

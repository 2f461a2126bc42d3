/*
 * Gives game code static access to input by forwarding each call to the TouchInput service of the
 * current world.
 */
#include "platform/touch/TouchControls.h"

#include "runtime/input/TouchInput.h"

namespace scramble {

namespace {
// Looked up on every call and not cached, so the same call reads another world's input once
// World::Current() changes.
TouchInput& Input() { return TouchInput::Of(World::Current()); }
}  // namespace

float TouchControls::GetAxis(std::string_view name) { return Input().Axis(name); }
float TouchControls::GetAxisRaw(std::string_view name) { return Input().AxisRaw(name); }
bool TouchControls::GetKey(KeyCode key) { return Input().Held(key); }
bool TouchControls::GetKeyDown(KeyCode key) { return Input().Down(key); }
bool TouchControls::GetKeyUp(KeyCode key) { return Input().Up(key); }
void TouchControls::AddSource(std::shared_ptr<InputSource> source) { Input().AddSource(std::move(source)); }
void TouchControls::RemoveSource(const InputSource* source) { Input().RemoveSource(source); }
ScriptedInput& TouchControls::Scripted() { return Input().Scripted(); }

}  // namespace scramble

#pragma once
/// How the renderer animates a character model from its animator's parameters: the game sets
/// "ForwardSpeed", "HorizontalSpeed", "IsGrounded" and fires "win"; this turns them into a pose
/// of the model about its own origin (its feet). The pose depends only on the parameters and
/// the world's clock, so the same game state draws the same picture.

#include <glm/mat4x4.hpp>

#include <string_view>

namespace scramble {
class Animator;
}

namespace scramble::client {

/// Whether the animator poses a character (it declares "ForwardSpeed").
bool IsPosedModel(const Animator& animator);

/// The animator parameter's value (a bool reads 0 or 1) without the animator's warnings for
/// undeclared names; `otherwise` when it is not declared.
float ParameterValue(const Animator& animator, std::string_view name, float otherwise = 0);

/// The model's pose at world time `time`: a bob and a lean while running, a stretch in the air,
/// a spin once "win" has fired.
glm::mat4 ModelPose(const Animator& animator, double time);

}  // namespace scramble::client

#pragma once
// Reading a request's url-encoded form: bounded, strict about encoding, and valid UTF-8 only.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace scramble::backend {

/// The fields of an application/x-www-form-urlencoded body; nullopt with `error` when the
/// body is malformed (bad "%" escape, a name or value that is not valid UTF-8, a field given
/// twice, a control character). A field name repeated is refused rather than guessed at.
std::optional<std::map<std::string, std::string>> ParseForm(std::string_view body, std::string& error);

}  // namespace scramble::backend

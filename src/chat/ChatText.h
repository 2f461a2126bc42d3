#pragma once
/// Text rules the chats apply to what they send and, because a peer can send anything, to what
/// they receive: a line is one line of valid UTF-8 of bounded length, and the stored log keeps
/// a bounded tail.

#include <cstddef>
#include <string>
#include <string_view>

namespace scramble::chat {

/// `text` as one line of valid UTF-8: bad bytes become U+FFFD, control characters (line feeds
/// among them) are dropped.
std::string CleanLine(std::string_view text);

/// `text` with every space character removed.
std::string WithoutSpaces(std::string_view text);

/// The newest `maxLines` lines of a log whose lines each begin with a line feed; what comes
/// before the first line feed of a longer log goes too.
std::string KeepNewestLines(std::string log, std::size_t maxLines);

}  // namespace scramble::chat

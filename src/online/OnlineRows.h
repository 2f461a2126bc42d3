#pragma once
// Rows of the online screens' lists.

#include "platform/engine.h"

namespace scramble::online {

/// Removes the children of `content` from index `keep` on, at once: they leave the list now
/// (so counts and new rows see the list without them) and are destroyed at the end of the phase.
void RemoveRows(Object& content, std::size_t keep);

}  // namespace scramble::online

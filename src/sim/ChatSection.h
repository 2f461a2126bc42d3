#pragma once
/// The chat's part of the match report. Every peer records each chat-panel line that arrived
/// (its real sender, the text as the panel shows it, when, and in which scene visit) and the
/// scenes it went through; the JSON gives each player "chat_lines", how many lines reached it.
///
/// Agreement: for every line a sender sent while every other peer of the room stayed in the
/// sender's scene from the moment it was sent until `kSettleSeconds` later, every such peer saw
/// it, and each peer saw each sender's lines in the order the sender sent them. Lines sent close
/// to a scene change may be lost (a line that reaches a peer in another scene has no panel
/// there to show it), and are not required; nor are lines sent within one worst relay delay
/// (`PeerView::relayDelay`: sender to room to receiver, lost once on the way) of the sender's or
/// the receiver's fault, or after it.

#include "sim/ReportSection.h"

namespace scramble::sim {

inline constexpr double kSettleSeconds = 3;

std::unique_ptr<ReportSection> MakeChatSection();

}  // namespace scramble::sim

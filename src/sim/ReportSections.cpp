#include "sim/EliminatedNamesSection.h"
#include "sim/FloorSection.h"
#include "sim/OnlineSection.h"
#include "sim/HitsSection.h"
#include "sim/ReportSection.h"
#include "sim/RoomServiceSection.h"
#include "sim/ChatSection.h"
#include "sim/SkinsSection.h"

namespace scramble::sim {

// Each feature adds its section here with one line, e.g.
//   sections.push_back(MakeHitsSection());
// declared in its own header beside its own file.
ReportSections MakeReportSections() {
  ReportSections sections;
  sections.push_back(MakeRoomServiceSection());
  sections.push_back(MakeEliminatedNamesSection());
  sections.push_back(MakeHitsSection());
  sections.push_back(MakeFloorSection());
  sections.push_back(MakeOnlineSection());
  sections.push_back(MakeChatSection());
  sections.push_back(MakeSkinsSection());
  return sections;
}

std::string FormatSections(const MatchReport& report, const ReportSections& sections) {
  std::string out;
  for (const RoomReport& room : report.rooms) {
    for (const auto& section : sections) out += section->Format(room);
  }
  for (const auto& section : sections) out += section->FormatMatch(report);
  return out;
}

}  // namespace scramble::sim

#include "sim/EliminatedNamesSection.h"
#include "sim/HitsSection.h"
#include "sim/ReportSection.h"
#include "sim/RoomServiceSection.h"

namespace scramble::sim {

// Each feature adds its section here with one line, e.g.
//   sections.push_back(MakeHitsSection());
// declared in its own header beside its own file.
ReportSections MakeReportSections() {
  ReportSections sections;
  sections.push_back(MakeRoomServiceSection());
  sections.push_back(MakeEliminatedNamesSection());
  sections.push_back(MakeHitsSection());
  return sections;
}

}  // namespace scramble::sim

#include "sim/ReportSection.h"

namespace scramble::sim {

// Each feature adds its section here with one line, e.g.
//   sections.push_back(MakeHitsSection());
// declared in its own header beside its own file.
ReportSections MakeReportSections() {
  ReportSections sections;
  return sections;
}

}  // namespace scramble::sim

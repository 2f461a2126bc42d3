/*
 * Turns pages by keeping exactly one page object active and naming it on the label.
 */
#include "content/PagedGrid.h"

#include <algorithm>
#include <string>

namespace scramble::content {

void PagedGrid::Show(int index) {
  if (pages.empty()) return;
  // With 4 pages, index 4 stays at 3 and -1 at 0.
  page_ = std::clamp(index, 0, static_cast<int>(pages.size()) - 1);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i]) pages[i]->SetActive(static_cast<int>(i) == page_);
  }
  if (pageLabel) pageLabel->text = "PAGE " + std::to_string(page_ + 1) + "/" + std::to_string(pages.size());
}

}  // namespace scramble::content

#pragma once
/// `PagedGrid`: shows one of its pages at a time (the other pages hidden) and names the page
/// shown on its label, for buttons that turn the pages.

#include "platform/engine.h"
#include "platform/ui.h"

#include <vector>

namespace scramble::content {

class PagedGrid : public Component {
 public:
  std::vector<Ref<Object>> pages;
  Ref<Text> pageLabel;

  void Start() override { Show(0); }
  void Next() { Show(page_ + 1); }
  void Previous() { Show(page_ - 1); }
  /// Shows page `index`, kept within the pages there are.
  void Show(int index);
  int page() const { return page_; }

 private:
  int page_ = 0;
};

}  // namespace scramble::content

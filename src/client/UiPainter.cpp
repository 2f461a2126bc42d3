/*
 * Runs one frame of a world's interface. Draw gathers the root objects, turns each into a node
 * tree, lays the trees out, paints them with their overlays, and operates the pointer last. Faded
 * is called back while the trees are built and tells which pop-ups have had their time. Its
 * records and the log scroll positions outlive the frame.
 */
#include "client/UiPainter.h"

#include "client/UiText.h"
#include "platform/animation.h"
#include "platform/touch.h"

#include <imgui.h>

#include <algorithm>

namespace scramble::client {

UiPainter::UiPainter() { LoadFonts(); }

// An animator that is missing or disabled never fades its object and leaves no mark here, so
// enabling it again restarts the clock. With the clock started at 10, the object is still drawn at
// 14.0 and faded at 14.1. A faded one is still marked seen, which keeps it faded on later frames.
bool UiPainter::Faded(Object& o) {
  Animator* animator = o.GetComponent<Animator>();
  if (!animator || !animator->isActiveAndEnabled()) return false;
  int fired = 0;
  for (const auto& p : animator->parameters()) fired += p.fired;
  const double now = World::Current().time();
  for (PopUp& p : popUps_) {
    if (p.animator.get() != animator) continue;
    if (!p.shownLastFrame || fired != p.fired) p.since = now;  // shown again, or triggered again
    p.seen = true;
    p.fired = fired;
    return now - p.since > kPopUpSeconds;
  }
  popUps_.push_back(PopUp{Ref<Animator>(animator), fired, now, true, false});
  return false;
}

// The reference points into the vector, so a later call that adds an entry can invalidate it.
UiPainter::LogScroll& UiPainter::ScrollOf(Object& log) {
  for (LogScroll& l : logScrolls_) {
    if (l.object.get() == &log) return l;
  }
  return logScrolls_.emplace_back(LogScroll{Ref<Object>(&log)});
}

void UiPainter::Draw(int width, int height, const PointerState& pointer, const WorldView& view, FrameRecord& record) {
  scale_ = RectTransform::CanvasScale(static_cast<float>(width), static_cast<float>(height));
  pointer_ = pointer;
  std::erase_if(logScrolls_, [](const LogScroll& l) { return !l.object; });
  ImDrawList& list = *ImGui::GetBackgroundDrawList();

  // Texts already in the record get marks too, so that marks and texts share their indexes: 3
  // texts and 2 widgets give {2, 2, 2}.
  textMarks_.assign(record.texts.size(), record.widgets.size());
  picture_ = view.picture;
  DrawWorldLabels(view, list, record);

  // Interface roots, in hierarchy order.
  std::vector<Object*> roots;
  auto addRoot = [&](Component* c) {
    Object* root = &c->object().root();
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
  };
  for (Text* t : FindObjectsOfType<Text>()) addRoot(t);
  for (Image* i : FindObjectsOfType<Image>()) addRoot(i);
  for (Selectable* w : FindObjectsOfType<Selectable>()) addRoot(w);
  for (TouchButton* b : FindObjectsOfType<TouchButton>()) addRoot(b);
  for (RectTransform* r : FindObjectsOfType<RectTransform>()) addRoot(r);

  // This must come before the trees are built: it turns the last pass's marks into shownLastFrame,
  // which Faded reads, and clears them for this pass.
  for (PopUp& p : popUps_) {
    p.shownLastFrame = p.seen;
    p.seen = false;
  }
  std::erase_if(popUps_, [](const PopUp& p) { return !p.animator; });
  std::vector<UiNode> nodes;
  for (Object* root : roots) {
    if (auto node = BuildNode(*root, [this](Object& o) { return Faded(o); })) nodes.push_back(std::move(*node));
  }
  LayOutScreen(nodes, static_cast<float>(width), static_cast<float>(height), scale_);

  // Emptied before painting, so that Operate does not meet the last frame's targets.
  interactive_.clear();
  for (UiNode& n : nodes) Paint(n, list, record, std::nullopt);
  DrawGuiCalls(list, record);
  DrawShellNotices(width, height, list, record);
  // ImGui renders the foreground list after its windows and the background list, which puts
  // adverts on top.
  DrawAdverts(width, height, *ImGui::GetForegroundDrawList(), record);
  MarkCoveredWidgets(record);
  DrawOpenDropdown();
  Operate(pointer);
}

}  // namespace scramble::client

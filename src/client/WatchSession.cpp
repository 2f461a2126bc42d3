/*
 * Steps a simulated match in real time and shows it from one peer's view or a free camera.
 * `Advance` turns real seconds into whole lockstep frames, refreshes the running report, and on
 * finding the match over calls `Finish`, which stores the outcome. That stored outcome is what
 * `over()` tests, so it ends the stepping and starts the countdown to `quitRequested`. The key
 * handlers change only the view, the pause and the speed, and `DrawBeside` draws the panel from
 * the state these leave.
 */
#include "client/WatchSession.h"

#include "client/UiText.h"
#include "platform/rendering.h"
#include "sim/GameSim.h"
#include "sim/MatchObserver.h"
#include "sim/ReportSection.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

namespace scramble::client {

namespace {

constexpr const char* kControls =
    "Tab / Shift+Tab, 1-9, 0: peer   F: free camera (WASD, Q/E, arrows, right mouse)   Space: pause   + / -: speed";
/// Progress lines shown in the panel, the newest last.
constexpr std::size_t kProgressLines = 8;

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

}  // namespace

// The inner `max` keeps the upper bound at 0 or more, since `std::clamp` needs its bounds in
// order.
WatchSession::WatchSession(const WatchOptions& options)
    : options_(options),
      run_(std::make_unique<sim::MatchRun>(options.match, nullptr, nullptr)),
      viewed_(std::clamp(options.peer, 0, std::max(0, options.match.players - 1))),
      speed_(std::clamp(options.speed, kMinSpeed, kMaxSpeed)) {}

WatchSession::~WatchSession() = default;

World& WatchSession::shown() { return run_->sim().peer(viewed_); }

double WatchSession::time() const { return run_->sim().time(); }

std::string WatchSession::scene() { return run_->sim().SceneOf(viewed_); }

bool WatchSession::quitRequested() { return options_.quitAtEnd && over() && sinceEnd_ >= kEndSeconds; }

void WatchSession::ShowPeer(int peer) {
  const int peers = run_->sim().peerCount();
  // Wraps both ways, as `%` keeps the sign of a negative number: with 4 peers, -1 gives (-1 + 4) %
  // 4 = 3, and 4 gives 0.
  viewed_ = ((peer % peers) + peers) % peers;
  // A switch by key also restarts the cycle, so the chosen peer gets its full time.
  sinceSwitch_ = 0;
}

void WatchSession::ToggleFreeCamera() {
  if (free_) {
    free_.reset();
    return;
  }
  // The free camera sets off from where the peer's camera is.
  ViewPoint from;
  // Used when the peer's world has no camera.
  from.position = Vector3(0, 6, -12);
  from.rotation = Euler(20, 0, 0);
  run_->sim().In(viewed_, [&] {
    const std::vector<Camera*> cameras = Camera::allCameras();
    if (cameras.empty()) return;
    const Camera& camera = *cameras.back();
    from.position = camera.object().position();
    from.rotation = camera.object().rotation();
    from.fieldOfView = camera.fieldOfView;
  });
  free_.emplace();
  free_->Place(from);
  freeScene_ = scene();
}

void WatchSession::OnKey(int key, int action, bool shift) {
  const bool down = action != GLFW_RELEASE;
  // The free camera sees keys first, releases and repeats included, so that it can tell which are
  // held; a key it takes does nothing else.
  if (free_ && free_->Key(key, down)) return;
  if (action != GLFW_PRESS) return;
  // Digits are 0-based peers: 1 shows peer 0, and 0 shows peer 9. Digits past the last peer do
  // nothing.
  if (key == GLFW_KEY_TAB) ShowPeer(viewed_ + (shift ? -1 : 1));
  else if (key == GLFW_KEY_RIGHT_BRACKET) ShowPeer(viewed_ + 1);
  else if (key == GLFW_KEY_LEFT_BRACKET) ShowPeer(viewed_ - 1);
  else if (key >= GLFW_KEY_1 && key <= GLFW_KEY_9 && key - GLFW_KEY_1 < run_->sim().peerCount()) ShowPeer(key - GLFW_KEY_1);
  else if (key == GLFW_KEY_0 && run_->sim().peerCount() >= 10) ShowPeer(9);
  else if (key == GLFW_KEY_F) ToggleFreeCamera();
  else if (key == GLFW_KEY_SPACE) paused_ = !paused_;
  else if (key == GLFW_KEY_EQUAL || key == GLFW_KEY_KP_ADD) speed_ = std::min(kMaxSpeed, speed_ * 2);
  else if (key == GLFW_KEY_MINUS || key == GLFW_KEY_KP_SUBTRACT) speed_ = std::max(kMinSpeed, speed_ / 2);
}

void WatchSession::OnLook(double dx, double dy) {
  if (free_) free_->Look(dx, dy);
}

std::optional<ViewPoint> WatchSession::viewPoint() {
  if (!free_) return std::nullopt;
  return free_->viewPoint();
}

std::string WatchSession::viewName() {
  if (free_) return "free camera";
  return sim::NicknameOf(options_.match, viewed_) + " (peer " + std::to_string(viewed_ + 1) + ")";
}

void WatchSession::Advance(double realSeconds) {
  // Another scene is another place: the free camera's spot means nothing there.
  if (free_ && scene() != freeScene_) free_.reset();
  // Ahead of the end and pause checks, so the camera still flies when the match stands still.
  if (free_) free_->Advance(realSeconds);
  if (over()) {
    sinceEnd_ += realSeconds;
    return;
  }
  // Counted in real time and before the pause check: the view goes on cycling while paused.
  if (options_.cycle > 0 && (sinceSwitch_ += realSeconds) >= options_.cycle) ShowPeer(viewed_ + 1);
  if (paused_) return;
  behind_ += realSeconds * speed_;
  const double frame = run_->frameTime();
  int frames = 0;
  // With frames of 0.02 s, 0.05 real seconds at speed 2 owe 0.1 s, five frames; the tolerance
  // keeps rounding from holding back the fifth.
  while (behind_ >= frame - 1e-9 && frames < kMaxFramesPerDraw) {
    if (run_->over()) {
      Finish();
      return;
    }
    run_->Step();
    behind_ -= frame;
    ++frames;
  }
  // At the cap the remaining debt is dropped, or a slow machine would fall further behind with
  // every draw.
  if (frames == kMaxFramesPerDraw) behind_ = 0;
  UpdateReport();
}

void WatchSession::UpdateReport() {
  // Once a second of the match is plenty for a panel that is read.
  const double now = time();
  // The negative start value lets the first report through at once.
  if (reportAt_ >= 0 && now - reportAt_ < 1) return;
  reportAt_ = now;
  std::vector<sim::PeerView> views;
  for (int i = 0; i < run_->sim().peerCount(); ++i) {
    if (const sim::MatchObserver* o = run_->observer(i)) views.push_back(o->view);
  }
  sim::MatchReport report = sim::Summarise(views, options_.match.players, options_.match.seed);
  report.simulatedSeconds = now;
  reportSoFar_ = sim::FormatReport(report);
}

void WatchSession::Finish() {
  // From here `over()` is true and `Advance` returns early, so it does not come here again.
  outcome_ = run_->Finish();
  const sim::MatchOutcome& out = *outcome_;
  finalReport_ = sim::FormatReport(out.report) + sim::FormatSections(out.report, run_->sections());
  if (out.stalled) finalReport_ += "Stalled: " + *out.stalled + "\n";
  if (out.disagreement) finalReport_ += "Peers disagree: " + *out.disagreement + "\n";
  if (out.broken) finalReport_ += "Broken rule: " + *out.broken + "\n";
  if (!out.stalled && !out.disagreement && !out.broken) finalReport_ += "Referee: every rule held and the peers agree\n";
  reportSoFar_ = finalReport_;
  // The same report as `scramble sim` prints for these settings.
  std::printf("\n%s", finalReport_.c_str());
  // Flushed so the report appears while the window is still open.
  std::fflush(stdout);
}

// Three tenths of the window within limits: 1280 gives 384, 400 gives 200 and 3000 gives 640.
int WatchSession::besideWidth(int windowWidth) const { return std::clamp(windowWidth * 3 / 10, 200, 640); }

void WatchSession::DrawBeside(ImDrawList& list, float left, float width, float height, FrameRecord& record) {
  // 1 at a height of 720, 1.5 at 1080, and never below 0.5.
  const float scale = std::max(0.5f, height / 720.0f);
  const float pad = 12 * scale;
  list.AddRectFilled(ImVec2(left, 0), ImVec2(left + width, height), ToImColor(Color{0.06f, 0.07f, 0.11f, 1}));
  ImFont* font = ImGui::GetFont();
  float y = pad;
  const float wrap = width - 2 * pad;
  auto line = [&](const std::string& text, float size, const Color& ink) {
    // `y` is shared by the calls and only grows, so text starting below the bottom margin is
    // neither drawn nor recorded.
    if (y >= height - pad) return;
    const ImVec2 m = font->CalcTextSizeA(size, FLT_MAX, wrap, text.c_str());
    list.PushClipRect(ImVec2(left, 0), ImVec2(left + width, height - pad), true);
    list.AddText(font, size, ImVec2(left + pad, y), ToImColor(ink), text.c_str(), nullptr, wrap);
    list.PopClipRect();
    // The recorded height stops at the bottom margin, as the clipped drawing does.
    record.texts.push_back(DrawnText{text, "report", "WatchPanel", left + pad, y, std::min(m.x, wrap),
                                     std::min(m.y, height - pad - y), ink});
    y += m.y + 4 * scale;
  };
  const Color white{1, 1, 1, 1}, grey{0.72f, 0.75f, 0.82f, 1}, gold{1, 0.85f, 0.35f, 1};
  const float big = std::max(kMinTextPixels, 22 * scale), normal = std::max(kMinTextPixels, 16 * scale),
              small = std::max(kMinTextPixels, 13 * scale);
  line("WATCHING: seed " + std::to_string(options_.match.seed) + ", " + std::to_string(options_.match.players) + " players", big, gold);
  std::string clock = "Match clock " + Seconds(time());
  // Being over wins over being paused. Speeds below 1 read as fractions: 0.25 shows as "x1/4".
  if (over()) clock += ", over";
  else if (paused_) clock += ", PAUSED";
  else clock += ", speed x" + (speed_ >= 1 ? std::to_string(static_cast<int>(speed_)) : "1/" + std::to_string(static_cast<int>(1 / speed_)));
  line(clock, normal, white);
  line("Seen from: " + viewName() + (free_ ? " in " + sim::NicknameOf(options_.match, viewed_) + "'s world" : "") + ", " + scene(), normal, white);
  line(kControls, small, grey);
  y += 6 * scale;
  const std::vector<std::string>& progress = run_->progress();
  // The size is compared before subtracting because it is unsigned: 11 lines start at index 3,
  // while 5 start at 0.
  for (std::size_t i = progress.size() > kProgressLines ? progress.size() - kProgressLines : 0; i < progress.size(); ++i) {
    line(progress[i], small, grey);
  }
  y += 6 * scale;
  if (!reportSoFar_.empty()) line(reportSoFar_, small, white);
}

}  // namespace scramble::client

#pragma once
/// `WatchSession`: a simulated match in the window, the very match `scramble sim` plays for the
/// same settings (the same bots, seed and network, stepped in the same lockstep frames), seen
/// through any peer's own camera or a free camera, with the match's story in a panel beside
/// the view: the clock, the phase, the progress lines and the report so far (the whole report
/// and the referee's word once the match is over).
///
/// The watcher only looks: nothing of the window reaches the peers' worlds (no keys, pointer or
/// typing), so what is drawn cannot change the match.
///
/// Keys: Tab / Shift+Tab or ] / [ the next or previous peer, 1 to 9 and 0 peers 1 to 10,
/// F the free camera (W A S D, Q E, arrows, the right mouse button to look; it lands back on
/// the peer's camera when the peer's scene changes), Space pause, + and - the speed.

#include "client/FreeCamera.h"
#include "client/WindowContent.h"
#include "sim/MatchRunner.h"
#include "sim/SimOptions.h"

#include <memory>
#include <optional>
#include <string>

namespace scramble::client {

struct WatchOptions {
  sim::SimOptions match;
  double speed = 1;          ///< match seconds per real second
  int peer = 0;              ///< the peer seen first (0-based)
  /// Real seconds between switches to the next peer, as a broadcast's director would (0: the
  /// watcher switches).
  double cycle = 0;
  bool quitAtEnd = false;    ///< close a few seconds after the match is over
};

class WatchSession : public WindowContent {
 public:
  static constexpr double kMinSpeed = 0.125, kMaxSpeed = 16;
  /// The most lockstep frames played for one drawn frame: a slow machine plays slower.
  static constexpr int kMaxFramesPerDraw = 12;
  /// How long the report stays on screen after the end before `quitAtEnd` closes the window.
  static constexpr double kEndSeconds = 3;

  explicit WatchSession(const WatchOptions& options);
  ~WatchSession() override;

  World& shown() override;
  bool playable() const override { return false; }
  void Advance(double realSeconds) override;
  double time() const override;
  std::string scene() override;
  bool quitRequested() override;
  void Close(double) override {}
  void OnKey(int glfwKey, int action, bool shift) override;
  void OnLook(double dx, double dy) override;
  std::optional<ViewPoint> viewPoint() override;
  int besideWidth(int windowWidth) const override;
  void DrawBeside(ImDrawList& list, float left, float width, float height, FrameRecord& record) override;
  std::string viewName() override;

  /// The peer seen (0-based), whether through the free camera.
  int viewed() const { return viewed_; }
  bool freeCamera() const { return free_.has_value(); }
  void ShowPeer(int peer);
  void ToggleFreeCamera();
  bool paused() const { return paused_; }
  double speed() const { return speed_; }
  /// The match is over and reported.
  bool over() const { return outcome_.has_value(); }
  /// The report as `scramble sim` prints it, once the match is over ("" before).
  const std::string& finalReport() const { return finalReport_; }
  /// The report of the rounds played so far, as the panel shows it.
  const std::string& reportSoFar() const { return reportSoFar_; }
  sim::MatchRun& run() { return *run_; }

 private:
  void Finish();
  void UpdateReport();

  WatchOptions options_;
  std::unique_ptr<sim::MatchRun> run_;
  int viewed_ = 0;
  std::optional<FreeCamera> free_;
  bool paused_ = false;
  double speed_ = 1;
  double behind_ = 0;        // match time owed to the real time passed
  double sinceSwitch_ = 0;   // real seconds since the last automatic switch
  double sinceEnd_ = 0;      // real seconds since the match ended
  double reportAt_ = -1;     // match time of the report so far
  std::string freeScene_;    // the scene the free camera flies in
  std::string reportSoFar_;
  std::optional<sim::MatchOutcome> outcome_;
  std::string finalReport_;
};

}  // namespace scramble::client

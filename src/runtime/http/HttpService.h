#pragma once
// The HTTP client of one world (behind platform/http.h). It numbers the transfers, hands them
// to the world's transport (libcurl unless a test or the simulation sets another) and, in the
// frame's delivery phase, writes each finished transfer into its request and resumes the
// routine that waits for it.

#include "platform/http.h"
#include "platform/engine.h"
#include "runtime/http/HttpTransport.h"

#include <memory>
#include <unordered_map>

namespace scramble {

class HttpService final : public WorldService, public detail::HttpTransferOwner {
 public:
  /// Made by `World::Service`, which hands every service its world.
  explicit HttpService(World& world);
  ~HttpService() override;
  static HttpService& Of(World& world) { return world.Service<HttpService>(); }

  /// Replaces the transport; transfers in flight on the old one are dropped.
  void SetTransport(std::unique_ptr<HttpTransport> transport);
  HttpTransport& transport();

  /// Hands a transfer to the transport (called by HttpRequest::Send).
  void Start(const std::shared_ptr<detail::HttpTransfer>& transfer);
  /// Drops a transfer: its answer will not be delivered.
  void Abort(std::uint64_t id) override;

  /// Requests sent so far in this world (for tests and reports).
  std::uint64_t sentCount() const { return nextId_ - 1; }
  std::size_t inFlight() const { return open_.size(); }

  /// The world is closing: lets the transport move its transfers on (sending what is still to
  /// go) and forgets those that finish, without delivering their answers, since nothing in the
  /// game waits for them any more. Returns how many are still in flight. The program that
  /// closes the world calls it until none are, for as long as it will wait.
  std::size_t AdvanceWhileClosing();

  void OnDeliver() override;
  void BeforeFrame(double realTime) override;

 private:
  std::unique_ptr<HttpTransport> transport_;
  std::unordered_map<std::uint64_t, std::shared_ptr<detail::HttpTransfer>> open_;
  std::uint64_t nextId_ = 1;
};

}  // namespace scramble

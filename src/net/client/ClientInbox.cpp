/*
 * Queues server messages for ordered delivery and starts the level-load hold, limiting the stream
 * batches kept meanwhile.
 */
#include "net/client/ClientInbox.h"

namespace scramble::net {

void ClientInbox::Push(ServerMessage message) {
  if (held_ && std::holds_alternative<StreamBatch>(message)) {
    std::size_t batches = 0;
    for (auto& in : pending_) {
      if (auto* m = std::get_if<ServerMessage>(&in); m && std::holds_alternative<StreamBatch>(*m)) ++batches;
    }
    // Batches queued before the hold count too; other messages are queued without this limit.
    if (batches >= kHeldStreamBatches) {
      decoder_.Recycle(std::move(message));
      return;
    }
  }
  pending_.emplace_back(std::move(message));
}

void ClientInbox::LoadLevel(std::string_view sceneName) {
  world_.LoadScene(sceneName);
  if (world_.sceneLoadPending()) held_ = true;
}

}  // namespace scramble::net

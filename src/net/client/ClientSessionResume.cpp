#include "net/client/ClientSession.h"

// Taking the player's place in its room back over a new connection after the old one ended.

namespace scramble::net {

void ClientSession::NewChain() {
  sentLog_ = ReliableBacklog();
  received_ = 0;
  counting_ = false;
}

bool ClientSession::StartResume(Reason why) {
  const bool resumable = why == Reason::Timeout || why == Reason::None || why == Reason::ConnectFailed;
  if (!resumable || state_ != ClientState::Joined || resumeToken_.empty() || expelled_ || !connector_) return false;
  if (connection_) {
    // Given up for a new one: the server keeps the player for it.
    connection_->Abandon();
    connection_.reset();
  }
  log_.Info(std::string("the connection was lost (") + std::string(ReasonName(why)) +
            "); connecting again to take the player's place back");
  resume_ = Resume{why, lastHeard_, 0, 0};
  hops_ = 0;
  counting_ = false;  // the resumed Welcome is not numbered; the count goes on after it
  AttemptResume();
  return true;
}

void ClientSession::AttemptResume() {
  std::string error;
  const double now = LocalTime();
  resume_->attemptStarted = now;
  connection_ = worker_ ? connector_->ConnectRedirected(region_, worker_->host, worker_->port, error)
                        : connector_->Connect(region_, error);
  if (!connection_) {
    log_.Info("no connection yet: " + error);
    resume_->nextAttempt = now + kResumeRetry;
  }
}

void ClientSession::PollResume() {
  const double now = LocalTime();
  if (now - resume_->lostAt > kResumeWindow) {
    AbandonResume("no connection within " + std::to_string(kResumeWindow) + " s");
    return;
  }
  if (connection_ && now - resume_->attemptStarted > kResumeAttemptTimeout) {
    connection_->Abandon();  // it may have reached the server: the player stays held
    connection_.reset();
    resume_->nextAttempt = now;
  }
  if (!connection_ && now >= resume_->nextAttempt) AttemptResume();
}

void ClientSession::SendResumeHello() {
  Hello hello{kProtocolVersion, current_.appVersion, userId_, nickname_, {}};
  hello.resumeToken = resumeToken_;
  hello.resumeRoom = roomName_;
  hello.resumeActor = actor_;
  hello.resumeReceived = received_;
  helloNickname_ = nickname_;
  if (auto bytes = Prepare(hello)) connection_->Send(Channel::Reliable, *bytes);
}

bool ClientSession::TakeResumeWelcome(const Welcome& w) {
  if (!w.resumed) {
    // Refused (the Refusal that follows says why): the player is out, as without a resume.
    AbandonResume("the server did not take the player back");
    return false;
  }
  if (!sentLog_.Covers(w.received)) {
    AbandonResume("the server misses more of this client's messages than it keeps");
    return false;
  }
  resume_.reset();
  resumeToken_ = w.resumeToken;
  counting_ = true;
  sentLog_.ForEachAfter(w.received, [&](const Bytes& bytes) { connection_->Send(Channel::Reliable, bytes); });
  sentLog_.Confirmed(w.received);
  lastHeard_ = LocalTime();
  nextPing_ = 0;
  nextKeepAlive_ = 0;
  // A nickname set while the connection was down went out with the rest.
  log_.Info("back in room \"" + roomName_ + "\" as player " + std::to_string(actor_) + " over a new connection");
  return true;
}

void ClientSession::AbandonResume(const std::string& why) {
  log_.Error("cannot take the player's place back: " + why);
  const Reason lost = resume_->lost;
  resume_.reset();
  if (connection_) {
    connection_->Close();
    connection_.reset();
  }
  inbox_.PushClosed(lost);
}

}  // namespace scramble::net

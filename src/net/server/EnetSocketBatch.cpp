/*
 * Defines ENet's two socket functions so that calls made inside an open Scope go to that scope's
 * batch. The scope sets a thread-local pointer, and the functions at the end of the file compare
 * its socket with theirs to choose between the batch and the library. Sends are copied into one
 * output buffer that Flush hands to the kernel and then empties. Receives are dealt out one by one
 * from a block that Refill reads once the previous block is used up. No lock guards the batch's
 * state, so two threads must not use one batch at the same time.
 */
#include "net/server/EnetSocketBatch.h"

#include <enet/enet.h>

#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

// enet_socket_send and enet_socket_receive below take the place of ENet 1.3.17's (unix.c), with
// their arguments, results and use of ENetBuffer as an iovec: read them again before building
// with another version.
static_assert(ENET_VERSION == ENET_VERSION_CREATE(1, 3, 17), "EnetSocketBatch was written against ENet 1.3.17");

namespace scramble::net {

struct EnetSocketBatch::Impl {
  // sendmmsg takes at most UIO_MAXIOV (1024) messages a call.
  static constexpr std::size_t kMaxOut = 1024;
  // Shared by all queued messages: 1,048,576 bytes over 1024 messages is 1024 bytes each, so
  // larger datagrams run out of bytes before they run out of messages.
  static constexpr std::size_t kOutBytes = std::size_t{1} << 20;
  static constexpr std::size_t kInSlot = ENET_PROTOCOL_MAXIMUM_MTU;

  // The message headers keep pointers into this object's own arrays, so an Impl must not be copied
  // or moved once built.
  explicit Impl(int s) : socket(s) {
    for (std::size_t i = 0; i < kMaxOut; ++i) {
      outMessages[i] = mmsghdr{};
      outMessages[i].msg_hdr.msg_name = &outAddresses[i];
      outMessages[i].msg_hdr.msg_iov = &outPieces[i];
      outMessages[i].msg_hdr.msg_iovlen = 1;
    }
    for (std::size_t i = 0; i < kReceiveBatch; ++i) {
      inPieces[i].iov_base = inBytes.get() + i * kInSlot;
      inPieces[i].iov_len = kInSlot;
      inMessages[i] = mmsghdr{};
      inMessages[i].msg_hdr.msg_name = &inAddresses[i];
      inMessages[i].msg_hdr.msg_iov = &inPieces[i];
      inMessages[i].msg_hdr.msg_iovlen = 1;
    }
  }

  /// Queues one datagram made of `buffers`; its length, as a send would return it.
  int Queue(const ENetAddress* address, const ENetBuffer* buffers, std::size_t bufferCount) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < bufferCount; ++i) length += buffers[i].dataLength;
    // Could not fit even in an empty buffer, so a flush would not help and the copy below would
    // overrun.
    if (length > kOutBytes) return -1;
    // Must come before outUsed is read below, as Flush resets it. With 1,048,000 bytes used, a
    // datagram of 1,000 would end at 1,049,000, past the limit, so the queue is sent and the
    // datagram starts at offset 0.
    if (outCount == kMaxOut || outUsed + length > kOutBytes) Flush();
    std::uint8_t* at = outBytes.get() + outUsed;
    for (std::size_t i = 0; i < bufferCount; ++i) {
      // Copied because the caller may reuse its buffers as soon as the send returns, well before
      // the flush.
      std::memcpy(at, buffers[i].data, buffers[i].dataLength);
      at += buffers[i].dataLength;
    }
    mmsghdr& m = outMessages[outCount];
    outPieces[outCount].iov_base = outBytes.get() + outUsed;
    outPieces[outCount].iov_len = length;
    if (address) {
      sockaddr_in& to = outAddresses[outCount];
      to = sockaddr_in{};
      to.sin_family = AF_INET;
      to.sin_port = ENET_HOST_TO_NET_16(address->port);
      to.sin_addr.s_addr = address->host;
      m.msg_hdr.msg_namelen = sizeof(sockaddr_in);
    } else {
      m.msg_hdr.msg_namelen = 0;  // a connected socket
    }
    outUsed += length;
    ++outCount;
    if (!batching) Flush();
    return static_cast<int>(length);
  }

  void Flush() {
    std::size_t sent = 0;
    bool waited = false;
    while (sent < outCount) {
      // sendmmsg sends in order and may stop early: with 10 queued and a result of 4, the next
      // call starts at message 4. An error is returned only when the first message of the call
      // fails, so a failure concerns outMessages[sent].
      int r = sendmmsg(socket, &outMessages[sent], static_cast<unsigned>(outCount - sent), 0);
      ++counts.sendCalls;
      if (r > 0) {
        sent += static_cast<std::size_t>(r);
        counts.datagramsSent += static_cast<std::uint64_t>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) {
        // The socket's buffer is full: give the kernel a moment to drain it, once; what
        // still does not fit is lost, as a lone send would have lost it.
        if (waited) break;
        // Not reset after progress, so a flush waits at most once, for about 1 ms, however many
        // messages it holds.
        waited = true;
        pollfd p{socket, POLLOUT, 0};
        poll(&p, 1, 1);
        continue;
      }
      ++sent;  // this datagram cannot go (its address, say); the others still can
      ++counts.datagramsDropped;
    }
    // Adds something only after the break above. With 10 queued, 6 sent and 1 refused, sent is 7,
    // so 3 more are counted and 4 in all are dropped.
    counts.datagramsDropped += outCount - sent;
    outCount = 0;
    outUsed = 0;
  }

  /// The next datagram read, copied into `buffers`: its length, 0 when none is left, -1 on a
  /// socket error.
  int Take(ENetAddress* address, ENetBuffer* buffers, std::size_t bufferCount) {
    for (;;) {
      // Dropped datagrams loop back here, so 0 means the kernel has nothing left, not that one
      // block was filtered away.
      if (inNext == inCount && !Refill()) return inError ? -1 : 0;
      const mmsghdr& m = inMessages[inNext];
      const auto* data = static_cast<const std::uint8_t*>(inPieces[inNext].iov_base);
      const sockaddr_in& from = inAddresses[inNext];
      ++inNext;
      std::size_t length = m.msg_len;
      std::size_t room = 0;
      for (std::size_t i = 0; i < bufferCount; ++i) room += buffers[i].dataLength;
      // Truncated, longer than ENet's buffer, or empty (which ENet would read as "no more"):
      // dropped.
      if ((m.msg_hdr.msg_flags & MSG_TRUNC) || length > room || length == 0) continue;
      if (filter && !filter(filterContext, from.sin_addr.s_addr, ENET_NET_TO_HOST_16(from.sin_port), data, length)) {
        continue;
      }
      // Fills the buffers in order: 100 bytes into buffers of 60 and 80 become 60 and 40.
      std::size_t left = length;
      for (std::size_t i = 0; i < bufferCount && left > 0; ++i) {
        std::size_t n = std::min(left, buffers[i].dataLength);
        std::memcpy(buffers[i].data, data, n);
        data += n;
        left -= n;
      }
      if (address) {
        address->host = from.sin_addr.s_addr;
        address->port = ENET_NET_TO_HOST_16(from.sin_port);
      }
      return static_cast<int>(length);
    }
  }

  // Overwrites the slots, so call it only when each datagram of the last block has been taken. On
  // failure the block is left empty.
  bool Refill() {
    inNext = inCount = 0;
    inError = false;
    for (std::size_t i = 0; i < kReceiveBatch; ++i) {
      // The kernel writes the actual address length and the result flags into these fields, so
      // both are set again before each read.
      inMessages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      inMessages[i].msg_hdr.msg_flags = 0;
    }
    int r;
    do {
      // MSG_DONTWAIT makes an empty socket return EAGAIN at once instead of blocking until
      // datagrams arrive.
      r = recvmmsg(socket, inMessages.data(), batching ? kReceiveBatch : 1, MSG_DONTWAIT, nullptr);
      ++counts.receiveCalls;
    } while (r < 0 && errno == EINTR);
    if (r <= 0) {
      inError = r < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
      return false;
    }
    inCount = static_cast<std::size_t>(r);
    counts.datagramsReceived += static_cast<std::uint64_t>(r);
    return true;
  }

  // Not owned: nothing here closes it. It must still be open when the batch is destroyed, as the
  // destructor flushes.
  int socket;
  Counts counts;
  Filter filter = nullptr;
  void* filterContext = nullptr;
  bool batching = true;

  std::unique_ptr<std::uint8_t[]> outBytes{new std::uint8_t[kOutBytes]};
  std::size_t outUsed = 0;
  std::size_t outCount = 0;
  std::array<mmsghdr, kMaxOut> outMessages;
  std::array<iovec, kMaxOut> outPieces;
  std::array<sockaddr_in, kMaxOut> outAddresses;

  std::unique_ptr<std::uint8_t[]> inBytes{new std::uint8_t[kReceiveBatch * kInSlot]};
  // Datagrams from inNext up to inCount are read but not yet taken; inNext never passes inCount.
  std::size_t inCount = 0;
  std::size_t inNext = 0;
  bool inError = false;
  std::array<mmsghdr, kReceiveBatch> inMessages;
  std::array<iovec, kReceiveBatch> inPieces;
  std::array<sockaddr_in, kReceiveBatch> inAddresses;
};

namespace {

thread_local EnetSocketBatch::Impl* tCurrent = nullptr;

// Only the innermost scope is looked at: while a scope for another socket is nested inside, calls
// on the outer batch's socket go to the library.
EnetSocketBatch::Impl* BatchFor(ENetSocket socket) {
  EnetSocketBatch::Impl* b = tCurrent;
  return b && b->socket == socket ? b : nullptr;
}

using SendFunction = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, std::size_t);
using ReceiveFunction = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, std::size_t);

// ENet's plain send and receive, for when the library's own cannot be found.
int PlainSend(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, std::size_t bufferCount) {
  msghdr m{};
  sockaddr_in to{};
  if (address) {
    to.sin_family = AF_INET;
    to.sin_port = ENET_HOST_TO_NET_16(address->port);
    to.sin_addr.s_addr = address->host;
    m.msg_name = &to;
    m.msg_namelen = sizeof to;
  }
  // ENetBuffer has the layout of iovec on Unix, so the array is passed as it is; sendmsg only
  // reads it, which makes the const_cast harmless.
  m.msg_iov = reinterpret_cast<iovec*>(const_cast<ENetBuffer*>(buffers));
  m.msg_iovlen = bufferCount;
  ssize_t r = sendmsg(socket, &m, MSG_NOSIGNAL);
  // ENet takes 0 as "would block" and a negative result as a failure.
  if (r < 0) return errno == EWOULDBLOCK ? 0 : -1;
  return static_cast<int>(r);
}

int PlainReceive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, std::size_t bufferCount) {
  msghdr m{};
  sockaddr_in from{};
  if (address) {
    m.msg_name = &from;
    m.msg_namelen = sizeof from;
  }
  m.msg_iov = reinterpret_cast<iovec*>(buffers);
  m.msg_iovlen = bufferCount;
  ssize_t r = recvmsg(socket, &m, MSG_NOSIGNAL);
  if (r < 0) return errno == EWOULDBLOCK ? 0 : -1;
  if (m.msg_flags & MSG_TRUNC) return -1;
  if (address) {
    address->host = from.sin_addr.s_addr;
    address->port = ENET_NET_TO_HOST_16(from.sin_port);
  }
  return static_cast<int>(r);
}

// The library's own functions: the next definitions after this program's.
SendFunction LibrarySend() {
  static const SendFunction f = [] {
    // RTLD_NEXT skips this program's own definition; finding that one would make the fallback call
    // itself without end. The static runs the lookup once, on first use.
    auto* found = reinterpret_cast<SendFunction>(dlsym(RTLD_NEXT, "enet_socket_send"));
    return found ? found : &PlainSend;
  }();
  return f;
}

ReceiveFunction LibraryReceive() {
  static const ReceiveFunction f = [] {
    auto* found = reinterpret_cast<ReceiveFunction>(dlsym(RTLD_NEXT, "enet_socket_receive"));
    return found ? found : &PlainReceive;
  }();
  return f;
}

}  // namespace

EnetSocketBatch::EnetSocketBatch(int socket) : impl_(std::make_unique<Impl>(socket)) {}

// Clears only this thread's current pointer, not one saved in an open Scope, so a batch must
// outlive its scopes.
EnetSocketBatch::~EnetSocketBatch() {
  impl_->Flush();
  if (tCurrent == impl_.get()) tCurrent = nullptr;
}

// The filter runs when a datagram is taken, so one set now also applies to datagrams already read.
// The context must stay valid while the filter is set.
void EnetSocketBatch::SetFilter(Filter filter, void* context) {
  impl_->filter = filter;
  impl_->filterContext = context;
}

void EnetSocketBatch::SetBatching(bool on) {
  impl_->Flush();
  impl_->batching = on;
}

int EnetSocketBatch::socket() const { return impl_->socket; }
void EnetSocketBatch::Flush() { impl_->Flush(); }
// Polling the socket does not show these datagrams, since they have already left the kernel.
bool EnetSocketBatch::HasReceived() const { return impl_->inNext < impl_->inCount; }
const EnetSocketBatch::Counts& EnetSocketBatch::counts() const { return impl_->counts; }

EnetSocketBatch::Scope::Scope(EnetSocketBatch& batch) : batch_(batch), outer_(tCurrent) {
  tCurrent = batch.impl_.get();
}

// Scopes must close in reverse order on the thread that opened them, or the restored pointer is
// wrong. Datagrams read but not taken stay in the batch for its next scope.
EnetSocketBatch::Scope::~Scope() {
  batch_.impl_->Flush();
  tCurrent = outer_;
}

}  // namespace scramble::net

// ENet's socket calls, in place of the library's (see the header). C linkage, as enet.h
// declares them.

int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount) {
  if (auto* batch = scramble::net::BatchFor(socket)) return batch->Queue(address, buffers, bufferCount);
  return scramble::net::LibrarySend()(socket, address, buffers, bufferCount);
}

int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  if (auto* batch = scramble::net::BatchFor(socket)) return batch->Take(address, buffers, bufferCount);
  return scramble::net::LibraryReceive()(socket, address, buffers, bufferCount);
}

#pragma once
/// The datagrams of a server's UDP socket in batches: one `sendmmsg` for everything ENet sends
/// in a round, one `recvmmsg` for up to `kReceiveBatch` datagrams it reads.
///
/// ENet sends and receives each datagram with a call of its own (`enet_socket_send`,
/// `enet_socket_receive`), one system call per datagram. This file defines those two functions,
/// which take the place of the library's own (they are looked up by name when the program
/// starts). While a `Scope` of a batch is open on a thread, ENet's sends on the batch's socket
/// from that thread are queued, and its receives are served from one `recvmmsg`; every other
/// socket, and any socket outside a scope, goes straight to the library's own functions.
/// `Flush` (and closing the scope) sends what is queued.
///
/// What ENet sees is what it would see from its own functions: a send returns the datagram's
/// length (a datagram the kernel refuses later is lost, as UDP may lose it), a receive returns
/// one datagram with its sender or 0 when none is left. A datagram longer than ENet's buffer is
/// dropped. What a flush could not hand to the kernel (the socket's buffer still full after a
/// short wait, or a datagram the kernel refused) is counted in `datagramsDropped`.
///
/// With batching switched off (`SetBatching(false)`) every datagram goes out at once in a call
/// of its own and every read takes one datagram, as ENet's own functions do, with the same
/// filter and counts: what the batching is worth can be measured in one run.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace scramble::net {

class EnetSocketBatch {
 public:
  struct Counts {
    std::uint64_t datagramsSent = 0;      ///< handed to the kernel
    std::uint64_t datagramsReceived = 0;  ///< read from the kernel
    std::uint64_t sendCalls = 0;          ///< sendmmsg calls
    std::uint64_t receiveCalls = 0;       ///< recvmmsg calls, the empty ones included
    std::uint64_t datagramsDropped = 0;   ///< queued but never handed to the kernel
  };
  /// Most datagrams read by one recvmmsg.
  static constexpr std::size_t kReceiveBatch = 64;

  explicit EnetSocketBatch(int socket);
  ~EnetSocketBatch();
  EnetSocketBatch(const EnetSocketBatch&) = delete;
  EnetSocketBatch& operator=(const EnetSocketBatch&) = delete;

  /// Looks at every datagram read before ENet does: `address` as ENet has it (network byte
  /// order), `port` in host order; false drops the datagram.
  using Filter = bool (*)(void* context, std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                          std::size_t length);
  void SetFilter(Filter filter, void* context);
  /// On (the default): sends are queued until a flush, reads take up to `kReceiveBatch`. Off:
  /// one datagram per system call.
  void SetBatching(bool on);

  int socket() const;
  /// Sends every queued datagram.
  void Flush();
  /// Datagrams read from the kernel that ENet has not taken yet.
  bool HasReceived() const;
  const Counts& counts() const;

  struct Impl;

  /// ENet's calls on this batch's socket from this thread go through the batch until the scope
  /// closes; closing it sends what is queued. Scopes nest (the inner one wins while it lives).
  class Scope {
   public:
    explicit Scope(EnetSocketBatch& batch);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    EnetSocketBatch& batch_;
    Impl* outer_;
  };

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace scramble::net

// The server socket's batching of ENet's datagrams: what a flush hands to the kernel, what it
// counts as dropped when the kernel will not take it, and one call per datagram when batching
// is off. A Unix datagram socket pair stands in for the UDP socket: unlike loopback UDP, its
// sender finds the buffer full once the reader's queue is.

#include "net/server/EnetSocketBatch.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace scramble::net::testing {
namespace {

class SocketPair {
 public:
  SocketPair() {
    int fds[2];
    ok_ = socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, fds) == 0;
    if (ok_) writer_ = fds[0], reader_ = fds[1];
  }
  ~SocketPair() {
    if (ok_) close(writer_), close(reader_);
  }
  bool ok() const { return ok_; }
  int writer() const { return writer_; }
  /// Every datagram waiting at the reading end.
  std::vector<std::string> ReadAll() const {
    std::vector<std::string> got;
    char buffer[2048];
    for (ssize_t n; (n = recv(reader_, buffer, sizeof buffer, 0)) >= 0;) got.emplace_back(buffer, static_cast<std::size_t>(n));
    return got;
  }

 private:
  bool ok_ = false;
  int writer_ = -1, reader_ = -1;
};

/// One datagram as ENet hands it over: a header and a body in two buffers.
int SendAsEnet(int socket, const ENetAddress* to, const std::string& header, const std::string& body) {
  ENetBuffer buffers[2];
  buffers[0].data = const_cast<char*>(header.data());
  buffers[0].dataLength = header.size();
  buffers[1].data = const_cast<char*>(body.data());
  buffers[1].dataLength = body.size();
  return enet_socket_send(socket, to, buffers, 2);
}

TEST(EnetSocketBatch, AFlushCountsWhatTheKernelTookAndWhatItDropped) {
  ENetAddress somewhere{};
  somewhere.host = htonl(INADDR_LOOPBACK);
  somewhere.port = 9;
  struct Case {
    const char* what;
    int datagrams;
    int addressedEvery;  // every n-th datagram names an address, which a Unix socket refuses (0: none)
    bool expectDropped;
    bool expectAllButRefused;
  };
  const Case cases[] = {
      {"a few datagrams all go out", 5, 0, false, true},
      {"a datagram the kernel refuses is dropped and the rest still go", 6, 3, true, true},
      {"past what the reader's queue holds the rest is dropped after one wait", 3000, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    EnetSocketBatch batch(pair.writer());
    int refused = 0;
    {
      EnetSocketBatch::Scope scope(batch);
      for (int i = 0; i < c.datagrams; ++i) {
        const bool addressed = c.addressedEvery > 0 && i % c.addressedEvery == c.addressedEvery - 1;
        refused += addressed;
        const std::string body = "datagram " + std::to_string(i) + std::string(100, 'x');
        EXPECT_EQ(SendAsEnet(pair.writer(), addressed ? &somewhere : nullptr, "hd", body),
                  static_cast<int>(2 + body.size()))
            << "a queued send answers as a lone send would";
      }
    }
    const EnetSocketBatch::Counts& n = batch.counts();
    std::vector<std::string> got = pair.ReadAll();
    EXPECT_EQ(n.datagramsSent + n.datagramsDropped, static_cast<std::uint64_t>(c.datagrams));
    EXPECT_EQ(got.size(), n.datagramsSent) << "what was counted sent is what arrived";
    EXPECT_EQ(n.datagramsDropped > 0, c.expectDropped);
    if (c.expectAllButRefused) {
      EXPECT_EQ(n.datagramsDropped, static_cast<std::uint64_t>(refused));
    }
    // What arrived came in the order queued, header and body joined.
    for (std::size_t i = 1; i < got.size(); ++i) {
      ASSERT_EQ(got[i].rfind("hddatagram ", 0), 0u);
      EXPECT_LT(std::stoi(got[i - 1].substr(11)), std::stoi(got[i].substr(11)));
    }
  }
}

TEST(EnetSocketBatch, WithBatchingOffEveryDatagramGoesOutInACallOfItsOwn) {
  for (bool batching : {true, false}) {
    SCOPED_TRACE(batching ? "batching" : "one call each");
    SocketPair pair;
    ASSERT_TRUE(pair.ok());
    EnetSocketBatch batch(pair.writer());
    batch.SetBatching(batching);
    {
      EnetSocketBatch::Scope scope(batch);
      for (int i = 0; i < 8; ++i) SendAsEnet(pair.writer(), nullptr, "hd", "body " + std::to_string(i));
      EXPECT_EQ(batch.counts().datagramsSent, batching ? 0u : 8u);
    }
    EXPECT_EQ(batch.counts().datagramsSent, 8u);
    EXPECT_EQ(batch.counts().sendCalls, batching ? 1u : 8u);
    EXPECT_EQ(pair.ReadAll().size(), 8u);
  }
}

}  // namespace
}  // namespace scramble::net::testing

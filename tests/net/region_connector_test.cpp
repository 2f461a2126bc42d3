// A client spreading its first connects over a region's published addresses passes over one
// whose last connection never opened (its node died), so a player who lost its room reaches a
// live node at the next try instead of a dead one every third time.

#include "net/server/EnetTransport.h"
#include "net/server/RoomServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace scramble::net {
namespace {

TEST(RegionConnector, AnAddressWhoseConnectionNeverOpenedIsPassedOverWhileALiveOneIsLeft) {
  ServerSettings quiet;
  quiet.log = [](std::string_view) {};
  EnetServerHost live(0, [&](ServerLink& l) { return std::make_unique<RoomServer>(quiet, l); });
  std::uint16_t dead = 0;
  {
    EnetServerHost gone(0, [&](ServerLink& l) { return std::make_unique<RoomServer>(quiet, l); });
    dead = gone.port();
  }
  EnetConnector connector({{"us", {"127.0.0.1", live.port()}}},
                          {{"us", {{"127.0.0.1", dead}, {"127.0.0.1", live.port()}}}});
  int toDead = 0, opened = 0;
  for (int i = 0; i < 16; ++i) {
    std::string error;
    auto c = connector.Connect("us", error);
    ASSERT_TRUE(c) << error;
    if (c->remote()->second == dead) {
      ++toDead;
      continue;  // given up before it opened, as a client that waited long enough does
    }
    // The live one opens (the server polled here).
    std::vector<TransportEvent> events;
    bool connected = false;
    for (int round = 0; round < 200 && !connected; ++round) {
      live.Service(1);
      events.clear();
      c->Poll(0, events);
      for (const TransportEvent& e : events) connected |= e.type == TransportEvent::Type::Connected;
    }
    EXPECT_TRUE(connected);
    opened += connected;
    c->Close();
    live.Service(1);
  }
  // Half the picks would go there by chance; once it failed, none does.
  EXPECT_LE(toDead, 1);
  EXPECT_EQ(opened, 16 - toDead);
}

}  // namespace
}  // namespace scramble::net

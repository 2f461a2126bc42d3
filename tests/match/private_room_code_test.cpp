// Private room codes: six characters a player can read out and type back.
#include "match/PrivateRoomCode.h"
#include "platform/app.h"

#include "LobbyWorlds.h"

#include <gtest/gtest.h>

namespace scramble {
namespace {

TEST(PrivateRoomCode, TypedCodesAreNormalisedOrRefused) {
  struct Case {
    const char* typed;
    std::optional<std::string> code;
  };
  // Case, surrounding blanks and a hyphen are forgiven, but exactly six permitted characters must
  // remain. The last entry ends in a two-byte UTF-8 letter, so it is seven bytes long though it
  // looks like six characters.
  const Case cases[] = {
      {"K7QMX2", "K7QMX2"},   {"k7qmx2", "K7QMX2"},   {" K7Q-MX2 ", "K7QMX2"},
      {"K7QMX", std::nullopt}, {"K7QMX22", std::nullopt}, {"K7QMXO", std::nullopt},  // O reads as 0
      {"K7QMX1", std::nullopt}, {"", std::nullopt},      {"K7QMX\xC3\xA9", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PrivateRoomCode::Normalise(c.typed), c.code) << c.typed;
}

TEST(PrivateRoomCode, MadeCodesAreValidAndVary) {
  testing::LobbyWorlds peers;
  World& world = peers.AddPeer();
  std::set<std::string> codes;
  testing::LobbyWorlds::In(world, [&] {
    for (int i = 0; i < 50; ++i) {
      const std::string code = PrivateRoomCode::Make();
      EXPECT_EQ(PrivateRoomCode::Normalise(code), code);
      codes.insert(code);
    }
    return 0;
  });
  // At least 46 of the 50 codes must differ, which tolerates up to four repeats from a random
  // draw.
  EXPECT_GT(codes.size(), 45u);
}

}  // namespace
}  // namespace scramble

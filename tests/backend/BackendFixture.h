/*
 * Turns form fields into a request body, hands it to a BackendCore built over a `:memory:` store
 * and gives back the answer, with no network in between. The Account and Board helpers both go
 * through Post, which passes the current value of `now` along, so time stands still until a test
 * adds to it. Ids come from a counter, which makes them the same from run to run.
 */
#pragma once
// A backend core on an in-memory database, with form helpers and a clock the test moves.

#include "backend/BackendCore.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace scramble::backend::testing {

inline std::string Encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '&';
    for (const std::string* part : {&fields[i].first, &fields[i].second}) {
      // Bytes are read as unsigned because std::isalnum takes no negative char values and `c >> 4`
      // has to index 0 to 15. A space (0x20) becomes `%20`.
      for (unsigned char c : *part) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
          out += static_cast<char>(c);
        } else {
          out += '%';
          out += kHex[c >> 4];
          out += kHex[c & 15];
        }
      }
      if (part == &fields[i].first) out += '=';
    }
  }
  return out;
}

class BackendTest : public ::testing::Test {
 protected:
  explicit BackendTest(BackendSettings settings = {}) {
    std::string error;
    auto store = BackendStore::Open(":memory:", error);
    EXPECT_TRUE(store) << error;
    core = std::make_unique<BackendCore>(std::move(store), settings, [this] {
      char buf[33];
      // 32 hex digits and the terminator fill the buffer exactly. The counter steps before use, so
      // the first id ends in `ab01`.
      std::snprintf(buf, sizeof buf, "%032x", ++idCounter);
      return std::string(buf);
    });
  }
  BackendAnswer Post(const char* path, const std::vector<std::pair<std::string, std::string>>& fields,
                     const std::string& address = "198.51.100.7") {
    return core->Handle({path, Encode(fields), address, now});
  }
  BackendAnswer Account(const std::vector<std::pair<std::string, std::string>>& fields) {
    return Post(BackendCore::kAccountsPath, fields);
  }
  BackendAnswer Board(const std::vector<std::pair<std::string, std::string>>& fields) {
    return Post(BackendCore::kLeaderboardPath, fields);
  }
  /// Registers `name` under `guid` and returns its friend id (from a lookup).
  std::string Register(const std::string& name, const std::string& guid) {
    EXPECT_EQ(Account({{"username", name}, {"guid", guid}, {"action", "add-user"}}).status, 200);
    auto a = Account({{"username", name}, {"action", "get-details"}});
    // The id is what follows the last hyphen, which works because the id itself has none.
    auto dash = a.body.rfind('-');
    return dash == std::string::npos ? "" : a.body.substr(dash + 1);
  }

  unsigned idCounter = 0xab00;
  double now = 1000;
  std::unique_ptr<BackendCore> core;
};

}  // namespace scramble::backend::testing

// The account and leaderboard service's answers, its refusals of hostile input, its access
// rules and its limits, on an in-memory database.

#include "BackendFixture.h"

#include "backend/RateTable.h"

#include <gmock/gmock.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

namespace scramble::backend::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The private ids used through the tests, in the hyphenated 8-4-4-4-12 form that add-user accepts.
// Ada's must keep the same digits as the bare spellings written out further down.
constexpr const char* kAdaGuid = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
constexpr const char* kBoGuid = "9b2e8f61-0c4d-4e5a-8b7f-1a2b3c4d5e6f";

// Walks one account through its life. Writes name the account by its private id, while status
// lookups name it by the friend id that get-details hands out, so the friend id read here drives
// the rest of the test.
TEST_F(BackendTest, AnAccountIsRegisteredRenamedLookedUpAndPolled) {
  auto added = Account({{"username", "Ada"}, {"guid", kAdaGuid}, {"action", "add-user"}});
  EXPECT_EQ(added.body, "success: account created for \"Ada\"");
  auto found = Account({{"username", "Ada"}, {"action", "get-details"}});
  ASSERT_THAT(found.body, ::testing::StartsWith("success-Ada-"));
  // The id is whatever follows the known prefix. The 32 characters checked next mean it comes
  // without the hyphens of a guid.
  const std::string friendId = found.body.substr(std::string("success-Ada-").size());
  EXPECT_EQ(friendId.size(), 32u);

  auto status = Account({{"guid", friendId}, {"action", "get-status"}});
  EXPECT_EQ(status.body, "success-" + friendId + "-0");
  EXPECT_THAT(Account({{"guid", kAdaGuid}, {"status", "1"}, {"action", "update-status"}}).body, HasSubstr("success"));
  EXPECT_EQ(Account({{"guid", friendId}, {"action", "get-status"}}).body, "success-" + friendId + "-1");

  EXPECT_EQ(Account({{"username", "Ada Lovelace"}, {"guid", kAdaGuid}, {"action", "set-username"}}).body,
            "success: name set to \"Ada Lovelace\"");
  EXPECT_EQ(Account({{"username", "Ada Lovelace"}, {"action", "get-details"}}).body,
            "success-Ada Lovelace-" + friendId);
  // A rename leaves no alias behind: the old name stops resolving, while the friend id checked
  // just above stays the same.
  EXPECT_THAT(Account({{"username", "Ada"}, {"action", "get-details"}}).body, Not(HasSubstr("success")));
}

TEST_F(BackendTest, ThePrivateIdIsTakenInItsGuidFormOnlyAndNeverAnswered) {
  const std::string bare = "3f2504e04f8941d39a0c0305e82c3301";
  Register("Ada", kAdaGuid);
  // Upper-case digits reach the account registered in lower case, so letter case does not
  // distinguish private ids.
  EXPECT_THAT(Account({{"guid", "3F2504E0-4F89-41D3-9A0C-0305E82C3301"}, {"status", "1"}, {"action", "update-status"}}).body,
              HasSubstr("success"));
  EXPECT_THAT(Account({{"username", "Ada2"}, {"guid", kAdaGuid}, {"action", "set-username"}}).body, HasSubstr("success"));
  // The 32 digits alone are the form of a friend id, not of a private one.
  EXPECT_EQ(Account({{"username", "Ada3"}, {"guid", bare}, {"action", "set-username"}}).body, "error: unknown account");
  // The bare form is refused with 400 when registering, whereas the rename above treats it as an
  // id that matches no account.
  EXPECT_EQ(Account({{"username", "Eve"}, {"guid", "0123456789abcdef0123456789abcdef"}, {"action", "add-user"}}).status,
            400);
  // Every answer that could carry an identifier, and the ones that take the private id.
  std::vector<BackendAnswer> answers = {
      Account({{"username", "Ada2"}, {"action", "get-details"}}),
      Account({{"guid", kAdaGuid}, {"action", "get-status"}}),
      Account({{"guid", bare}, {"action", "get-status"}}),
      Account({{"username", "x"}, {"guid", kAdaGuid}, {"action", "add-user"}}),
      Account({{"guid", kAdaGuid}, {"status", "0"}, {"action", "update-status"}}),
      Board({{"action", "get"}, {"amount", "10"}}),
  };
  // Both spellings are searched for, since an answer could leak the id with or without its
  // hyphens. Several of the requests send the private id themselves, so an answer that merely
  // echoed its input would fail here too.
  for (const auto& a : answers) {
    EXPECT_THAT(a.body, Not(HasSubstr(bare))) << a.body;
    EXPECT_THAT(a.body, Not(HasSubstr(kAdaGuid))) << a.body;
  }
  // A private id is not a friend id: status lookups take only the public one.
  EXPECT_THAT(answers[1].body, Not(HasSubstr("success")));
}

// The friend id is public to whoever knows the name, so holding it must give no right to write.
// The test obtains it as a stranger would, through get-details, and tries both write actions with
// it.
TEST_F(BackendTest, ALookedUpFriendIdCannotRenameTheAccountOrChangeItsPresence) {
  const std::string friendId = Register("Ada", kAdaGuid);
  ASSERT_EQ(friendId.size(), 32u);
  // The owner renames; a stranger who looked the new name up tries the id it got.
  ASSERT_THAT(Account({{"username", "Countess"}, {"guid", kAdaGuid}, {"action", "set-username"}}).body,
              HasSubstr("success"));
  auto looked = Account({{"username", "Countess"}, {"action", "get-details"}});
  // Cutting at the last hyphen works because the friend id contains none itself.
  const std::string seen = looked.body.substr(looked.body.rfind('-') + 1);
  EXPECT_EQ(seen, friendId);
  // The second form regroups the same 32 digits as 8-4-4-4-12. With it the request has the shape
  // of a private id, so the refusal has to come from the lookup and not only from the missing
  // hyphens.
  for (const std::string& id : {seen, seen.substr(0, 8) + "-" + seen.substr(8, 4) + "-" + seen.substr(12, 4) + "-" +
                                          seen.substr(16, 4) + "-" + seen.substr(20)}) {
    auto rename = Account({{"username", "Hijacked"}, {"guid", id}, {"action", "set-username"}});
    EXPECT_EQ(rename.body, "error: unknown account");
    auto status = Account({{"guid", id}, {"status", "1"}, {"action", "update-status"}});
    EXPECT_EQ(status.body, "error: unknown account");
  }
  EXPECT_EQ(Account({{"username", "Countess"}, {"action", "get-details"}}).body, "success-Countess-" + friendId);
  EXPECT_THAT(Account({{"username", "Hijacked"}, {"action", "get-details"}}).body, Not(HasSubstr("success")));
  // The attempts sent status 1, so a 0 here shows that none of them reached the presence of the
  // account.
  EXPECT_EQ(Account({{"guid", friendId}, {"action", "get-status"}}).body, "success-" + friendId + "-0");
}

// A friend id could be registered as the private id of a new account, so the same identifier
// named two accounts, one of them by a stranger's choice.
TEST_F(BackendTest, AnIssuedFriendIdCannotBeRegisteredAsAPrivateIdInAnyForm) {
  const std::string friendId = Register("Ada", kAdaGuid);
  auto guidForm = [](std::string digits) {
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) +
           "-" + digits.substr(20);
  };
  std::string upper = friendId;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF, and plain char may be signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& id : {friendId, guidForm(friendId), guidForm(upper)}) {
    // Only the absence of success is required, so the check holds whether an id is refused for its
    // form or for belonging to an existing account. The lookup after the loop confirms that no
    // account was made.
    auto added = Account({{"username", "Mallory"}, {"guid", id}, {"action", "add-user"}});
    EXPECT_THAT(added.body, Not(HasSubstr("success"))) << id;
  }
  EXPECT_THAT(Account({{"username", "Mallory"}, {"action", "get-details"}}).body, Not(HasSubstr("success")));

  // Nor is a friend id ever drawn with the digits of a registered private id: the fixture's
  // source counts up, so Bo gets the one after Ada's and Cleo would get the next, which Bo
  // holds as its private id.
  std::string next = friendId;
  // Plants the collision. If Ada's friend id ends in 1, Bo's is due to end in 2 and Cleo's in 3,
  // so Bo registers the id ending in 3 as a private one. Adding to the character works only while
  // the result is still a decimal digit.
  next.back() = static_cast<char>(next.back() + 2);  // the fixture's ids end in hex digits 0-9 here
  const std::string boFriend = Register("Bo", guidForm(next));
  // Confirms that the source has not yet passed the planted value, without which the check on Cleo
  // would prove nothing. String order equals numeric order here because both ids have the same
  // length and letter case.
  EXPECT_LT(boFriend, next);
  const std::string cleoFriend = Register("Cleo", kBoGuid);
  // The planted value has to be skipped, and the length check below shows that Cleo still received
  // a full id instead of an error.
  EXPECT_NE(cleoFriend, next);
  EXPECT_EQ(cleoFriend.size(), 32u);
}

// Names were bounded at 32 bytes, so a valid twelve-character CJK nickname was refused and its
// wins never reached the leaderboard.
TEST_F(BackendTest, NamesAreCountedInCharactersByTheNicknameRule) {
  // Twelve characters of three bytes each make 36 bytes, so the name fits a limit of 12 characters
  // but not one of 32 bytes.
  const std::string twelveCjk =
      "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\xE8\x8A\xB1\xE5\xAD\x90"
      "\xE6\xA1\x9C\xE6\xA2\x85\xE6\x9D\xBE\xE7\xAB\xB9\xE9\xB6\xB4\xE4\xBA\x80";
  const std::string friendId = Register(twelveCjk, kAdaGuid);
  EXPECT_EQ(friendId.size(), 32u);
  EXPECT_EQ(Account({{"username", twelveCjk}, {"action", "get-details"}}).body, "success-" + twelveCjk + "-" + friendId);
  EXPECT_THAT(Board({{"action", "set"}, {"username", twelveCjk}}).body, HasSubstr("success"));
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-" + twelveCjk + "-1");

  struct Case {
    std::string name;
    const char* why;
  };
  // Each name has 13 characters but a different byte length: 37, 13 and 16. The last ends in one
  // four-byte character, which must count as one, so twelve letters plus it is one too many.
  for (const Case& c : {Case{twelveCjk + "x", "more than 12 characters"}, Case{"abcdefghijklm", "more than 12 characters"},
                        Case{std::string(12, 'a') + "\xF0\x9F\x98\x80", "more than 12 characters"}}) {
    // The ids are chosen so that only the name can be at fault: Bo's is not registered yet, so
    // add-user cannot fail as a duplicate, and Ada's is, so set-username cannot fail as an unknown
    // account.
    for (const auto& fields : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {{"username", c.name}, {"guid", kBoGuid}, {"action", "add-user"}},
             {{"username", c.name}, {"guid", kAdaGuid}, {"action", "set-username"}}}) {
      auto answer = Account(fields);
      EXPECT_EQ(answer.status, 400) << c.name;
      EXPECT_THAT(answer.body, HasSubstr(c.why)) << c.name;
    }
    auto report = Board({{"action", "set"}, {"username", c.name}});
    EXPECT_EQ(report.status, 400) << c.name;
  }
  // The board is unchanged from before the loop, so the refused reports left no row and no win.
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-" + twelveCjk + "-1");
}

// Names are not unique between accounts, so a lookup has to choose one. The clock is moved before
// each change of name to make the order of taking unambiguous.
TEST_F(BackendTest, AShareNameLookupReturnsTheAccountThatTookTheNameLast) {
  const std::string first = Register("Sam", kAdaGuid);
  now += 1;
  // Bo starts under a different name so that his friend id can be read without the ambiguity this
  // test is about. Only afterwards does he take the shared name.
  Account({{"username", "Other"}, {"guid", kBoGuid}, {"action", "add-user"}});
  auto bo = Account({{"username", "Other"}, {"action", "get-details"}});
  const std::string second = bo.body.substr(bo.body.rfind('-') + 1);
  now += 1;
  Account({{"username", "Sam"}, {"guid", kBoGuid}, {"action", "set-username"}});
  EXPECT_EQ(Account({{"username", "Sam"}, {"action", "get-details"}}).body, "success-Sam-" + second);
  now += 1;
  // Ada was already called Sam. Setting the same name again still counts as taking it, which moves
  // her ahead of Bo in the lookup.
  Account({{"username", "Sam"}, {"guid", kAdaGuid}, {"action", "set-username"}});
  EXPECT_EQ(Account({{"username", "Sam"}, {"action", "get-details"}}).body, "success-Sam-" + first);
}

// Hyphens and semicolons separate the fields and entries of an answer, as in
// "success;1-Ada-2;2-Bo-2", so a name that kept them could not be split out again. Each becomes an
// underscore, which leaves the length of the name unchanged.
TEST_F(BackendTest, NamesWithHyphensOrSemicolonsAreRewrittenEverywhereAndTheAnswerSaysSo) {
  auto added = Account({{"username", "Ada-Bot;1"}, {"guid", kAdaGuid}, {"action", "add-user"}});
  EXPECT_THAT(added.body, HasSubstr("success: account created for \"Ada_Bot_1\""));
  EXPECT_THAT(added.body, HasSubstr("were replaced by"));
  // The lookup sends the name as first typed and still finds the account, because the request's
  // name is rewritten in the same way before it is compared.
  auto found = Account({{"username", "Ada-Bot;1"}, {"action", "get-details"}});
  EXPECT_THAT(found.body, ::testing::StartsWith("success-Ada_Bot_1-"));
  auto reported = Board({{"action", "set"}, {"username", "Ada-Bot;1"}});
  EXPECT_THAT(reported.body, HasSubstr("\"Ada_Bot_1\" has 1 win"));
  EXPECT_THAT(reported.body, HasSubstr("were replaced by"));
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-Ada_Bot_1-1");
  // The notice appears only when something was replaced; a name that needs no change gets the
  // plain answer.
  EXPECT_THAT(Board({{"action", "set"}, {"username", "Plain"}}).body, Not(HasSubstr("replaced")));
}

TEST_F(BackendTest, TheLeaderboardListsMostWinsFirstAndWhoGotThereFirstBreaksTies) {
  // An empty board is still a success, answered as the bare word with no entries after it.
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success");
  // Bo wins first, but the tie is decided by who reached the current total first. Ada gets her
  // second win on the fourth report and Bo on the fifth, so Ada ranks above him with 2 wins each.
  for (const char* name : {"Bo", "Ada", "Cleo", "Ada", "Bo"}) {
    now += 1;
    EXPECT_THAT(Board({{"action", "set"}, {"username", name}}).body, HasSubstr("success"));
  }
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-Ada-2;2-Bo-2;3-Cleo-1");
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "1"}}).body, "success;1-Ada-2");
  // 0 and 1001 fall outside the accepted range, and "10 " shows that the whole field has to be a
  // number: a trailing space is refused, not ignored.
  for (const char* amount : {"0", "1001", "-5", "ten", "10 ", ""}) {
    auto a = Board({{"action", "get"}, {"amount", amount}});
    EXPECT_EQ(a.status, 400) << amount;
    EXPECT_THAT(a.body, Not(HasSubstr("success"))) << amount;
  }
}

TEST_F(BackendTest, PresenceAgesWithoutASignOfLife) {
  const std::string friendId = Register("Ada", kAdaGuid);
  Account({{"guid", kAdaGuid}, {"status", "1"}, {"action", "update-status"}});
  // One second short of the limit the account still counts as online. The next step lands one
  // second past it, so the exact boundary is left untested.
  now += core->settings().presenceSeconds - 1;
  EXPECT_EQ(Account({{"guid", friendId}, {"action", "get-status"}}).body, "success-" + friendId + "-1");
  now += 2;  // the device crashed: nothing since
  EXPECT_EQ(Account({{"guid", friendId}, {"action", "get-status"}}).body, "success-" + friendId + "-0");
  // A single new report restores presence; ageing out does not require registering again.
  Account({{"guid", kAdaGuid}, {"status", "1"}, {"action", "update-status"}});
  EXPECT_EQ(Account({{"guid", friendId}, {"action", "get-status"}}).body, "success-" + friendId + "-1");
}

TEST_F(BackendTest, HostileInputIsRefusedWithoutSuccessAndLeavesTheDatabaseIntact) {
  const std::string friendId = Register("Ada", kAdaGuid);
  Board({{"action", "set"}, {"username", "Ada"}});
  const std::string megabyte(1 << 20, 'A');
  // Each row gives a label for failure messages, the raw request and the expected status.
  // Well-formed requests that match no account get 200 with an error body, malformed ones 400,
  // oversized ones 413 and an unknown path 404. Some bodies are written by hand because they hold
  // byte sequences or escapes that must reach the parser exactly as they stand, such as %C0%AF, an
  // overlong encoding of a slash.
  struct Case {
    const char* what;
    std::string path, body;
    int status;
  } cases[] = {
      {"SQL in a lookup", BackendCore::kAccountsPath, Encode({{"username", "' OR '1'='1"}, {"action", "get-details"}}), 200},
      {"SQL in an id", BackendCore::kAccountsPath,
       Encode({{"guid", "x' OR 1=1; DROP TABLE accounts; --"}, {"action", "get-status"}}), 200},
      {"SQL in a rename", BackendCore::kAccountsPath,
       Encode({{"username", "x"}, {"guid", "' OR ''='"}, {"action", "set-username"}}), 200},
      {"SQL as an amount", BackendCore::kLeaderboardPath, Encode({{"action", "get"}, {"amount", "10; DELETE FROM scores"}}), 400},
      {"1 MB name", BackendCore::kAccountsPath, Encode({{"username", megabyte}, {"guid", kBoGuid}, {"action", "add-user"}}), 413},
      {"1 MB report", BackendCore::kLeaderboardPath, Encode({{"action", "set"}, {"username", megabyte}}), 413},
      {"name over the limit", BackendCore::kLeaderboardPath, Encode({{"action", "set"}, {"username", std::string(33, 'n')}}), 400},
      {"bad UTF-8", BackendCore::kAccountsPath, "username=%C3%28&guid=" + std::string(kBoGuid) + "&action=add-user", 400},
      {"overlong UTF-8", BackendCore::kLeaderboardPath, "action=set&username=%C0%AF", 400},
      {"surrogate", BackendCore::kLeaderboardPath, "action=set&username=%ED%A0%80", 400},
      {"raw bad byte", BackendCore::kLeaderboardPath, "action=set&username=\xff", 400},
      {"control character", BackendCore::kLeaderboardPath, "action=set&username=a%00b", 400},
      {"broken escape", BackendCore::kLeaderboardPath, "action=set&username=%4", 400},
      {"field twice", BackendCore::kLeaderboardPath, "action=set&username=a&username=b", 400},
      {"missing fields", BackendCore::kAccountsPath, Encode({{"action", "add-user"}}), 400},
      {"missing guid", BackendCore::kAccountsPath, Encode({{"username", "Bo"}, {"action", "add-user"}}), 400},
      {"missing action", BackendCore::kAccountsPath, Encode({{"username", "Bo"}}), 400},
      {"empty body", BackendCore::kLeaderboardPath, "", 400},
      {"unknown action", BackendCore::kAccountsPath, Encode({{"action", "drop-all"}}), 400},
      {"bad guid", BackendCore::kAccountsPath, Encode({{"username", "Bo"}, {"guid", "not-a-guid"}, {"action", "add-user"}}), 400},
      {"bad status", BackendCore::kAccountsPath, Encode({{"guid", kAdaGuid}, {"status", "2"}, {"action", "update-status"}}), 400},
      {"empty report", BackendCore::kLeaderboardPath, Encode({{"action", "set"}, {"username", ""}}), 400},
      {"success as a name", BackendCore::kAccountsPath, Encode({{"username", "success"}, {"action", "get-details"}}), 200},
      {"other path", "/admin.php", Encode({{"action", "get"}}), 404},
  };
  // The word success must be missing from the whole body, not just its start. The row that looks
  // up an account named "success" therefore also fails if the error repeats the requested name.
  for (const Case& c : cases) {
    auto a = core->Handle({c.path, c.body, "203.0.113.9", now});
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body;
    EXPECT_THAT(a.body, Not(HasSubstr("success"))) << c.what;
    EXPECT_THAT(a.body, ::testing::StartsWith("error: ")) << c.what;
  }
  EXPECT_EQ(core->store().IntegrityCheck(), "ok");
  // One account means that none of the add-user rows in the table left anything behind. The two
  // lookups after it show that Ada's name, id and single win survived too.
  EXPECT_EQ(core->store().AccountCount(), 1);
  EXPECT_EQ(Account({{"username", "Ada"}, {"action", "get-details"}}).body, "success-Ada-" + friendId);
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-Ada-1");
}

TEST_F(BackendTest, SqlInANameIsStoredAsText) {
  // Exactly twelve characters, so the name passes the length rule and really reaches the database.
  const std::string name = "');DROP t;--";  // twelve characters
  auto a = Board({{"action", "set"}, {"username", name}});
  EXPECT_THAT(a.body, HasSubstr("success"));
  // The two semicolons and two hyphens become underscores, but the quote and the bracket are kept.
  // That leaves the quote to be stored as data, not read as the end of an SQL string.
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-')_DROP t___-1");
  EXPECT_EQ(core->store().IntegrityCheck(), "ok");
}

TEST_F(BackendTest, AnExistingAccountIsNotRegisteredTwice) {
  const std::string friendId = Register("Ada", kAdaGuid);
  // The second attempt uses another name, so if it overwrote the first account the lookup of Ada
  // below would fail.
  auto again = Account({{"username", "Eve"}, {"guid", kAdaGuid}, {"action", "add-user"}});
  EXPECT_THAT(again.body, Not(HasSubstr("success")));
  EXPECT_EQ(Account({{"username", "Ada"}, {"action", "get-details"}}).body, "success-Ada-" + friendId);
}

class LimitedBackend : public BackendTest {
 protected:
  // Static because the result is passed to the base class constructor, before any object exists to
  // call a member on.
  static BackendSettings Settings() {
    BackendSettings s;
    // The pairs are burst and refill per second: two reports at once for a name, then one more
    // each minute. The address limits are larger or refill faster, so the test can tell which
    // limit refused a request.
    s.reportsPerName = {2, 1.0 / 60};
    s.reportsPerAddress = {5, 1};
    s.lookupsPerAddress = {3, 1};
    return s;
  }
  LimitedBackend() : BackendTest(Settings()) {}
};

// The clock stands still except where the test moves it, so within each stretch the buckets only
// drain and the counts are exact.
TEST_F(LimitedBackend, ReportsAndLookupsAreLimitedPerNameAndPerAddress) {
  EXPECT_EQ(Board({{"action", "set"}, {"username", "Ada"}}).status, 200);
  EXPECT_EQ(Board({{"action", "set"}, {"username", "Ada"}}).status, 200);
  auto flood = Board({{"action", "set"}, {"username", "Ada"}});
  EXPECT_EQ(flood.status, 429);
  EXPECT_THAT(flood.body, Not(HasSubstr("success")));
  // Another name from the same address still counts, until the address's own limit.
  EXPECT_EQ(Board({{"action", "set"}, {"username", "Bo"}}).status, 200);
  EXPECT_EQ(Board({{"action", "set"}, {"username", "Cleo"}}).status, 200);
  // Dex has a fresh name bucket, so this refusal comes from the address. It is the sixth report
  // against a burst of 5, which shows that Ada's refused third report used up one of the address's
  // tokens as well.
  EXPECT_EQ(Board({{"action", "set"}, {"username", "Dex"}}).status, 429);
  // Refused reports add no win: Ada sent three and has 2, and Dex is missing from the list.
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-Ada-2;2-Bo-1;3-Cleo-1");
  now += 60;  // one refill interval later Ada may win exactly once more
  EXPECT_EQ(Board({{"action", "set"}, {"username", "Ada"}}).status, 200);
  // The address has refilled to its burst of 5 by now, so the name's bucket, which regained just
  // one token in 60 seconds, is what refuses this.
  EXPECT_EQ(Board({{"action", "set"}, {"username", "Ada"}}).status, 429);

  // Lookups that find nothing still use tokens, so the name need not exist. The fourth is refused,
  // while a different address right after has its own bucket.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Account({{"username", "x"}, {"action", "get-details"}}).status, 200);
  EXPECT_EQ(Account({{"username", "x"}, {"action", "get-details"}}).status, 429);
  EXPECT_EQ(Post(BackendCore::kAccountsPath, {{"username", "x"}, {"action", "get-details"}}, "192.0.2.1").status, 200);
}

TEST(RateTable, AFloodOfOtherKeysNeverGivesAKeyAFreshBurst) {
  // Two tokens per key, one back each minute, and room for four keys.
  RateTable t({2, 1.0 / 60}, 4);
  EXPECT_TRUE(t.Take("Ada", 0));
  EXPECT_TRUE(t.Take("Ada", 0));
  EXPECT_FALSE(t.Take("Ada", 0));
  // Other names fill the table; when it is full of buckets in use, new names wait instead of
  // pushing Ada's spent bucket out.
  int refused = 0;
  // Ada's bucket holds one of the four places, so the first three names get in and the other 997
  // are refused.
  for (int i = 0; i < 1000; ++i) refused += t.Take("name" + std::to_string(i), 1) ? 0 : 1;
  EXPECT_EQ(refused, 997);
  EXPECT_LE(t.size(), 4u);
  // Only 2/60 of a token has returned by now. Had the flood pushed her bucket out, she would have
  // started again with two and this would succeed.
  EXPECT_FALSE(t.Take("Ada", 2));
  // Once buckets are full again they hold nothing worth keeping, and make room.
  EXPECT_TRUE(t.Take("Ada", 60));
  // Sixty seconds after the burst exactly one token is back, and the call above took it.
  EXPECT_FALSE(t.Take("Ada", 60));
  // The three other names were full again at 61 and Ada, emptied at 60, at 180. At 200 every
  // bucket is full, so dropping one loses nothing and the new key finds a place.
  EXPECT_TRUE(t.Take("newcomer", 200));
  EXPECT_LE(t.size(), 4u);
}

class LeaderboardLimits : public BackendTest {
 protected:
  static BackendSettings Settings() {
    BackendSettings s;
    // Three fetches at once, refilled at one per second, with answers kept for five seconds. Both
    // spans are short enough for a single step of the clock to cover them.
    s.leaderboardGetsPerAddress = {3, 1};
    s.leaderboardCacheSeconds = 5;
    return s;
  }
  LeaderboardLimits() : BackendTest(Settings()) {}
};

TEST_F(LeaderboardLimits, FetchesAreLimitedPerAddressAndServedFromACacheThatAWinClears) {
  EXPECT_EQ(Board({{"action", "set"}, {"username", "Ada"}}).status, 200);
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-Ada-1");
  // A win written by another instance on the same database shows once the cache ages out.
  core->store().AddWin("Bo", now);
  core->store().AddWin("Bo", now);
  // Writing straight to the store bypasses the request handling that clears the cache, so the old
  // list is still served.
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-Ada-1");
  // A fresh read would put Bo first. Asking for a different amount therefore does not get round
  // the cached list.
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "1"}}).body, "success;1-Ada-1");
  // The fourth fetch at the same moment. The two before it were answered from the cache and still
  // counted towards the limit.
  auto flood = Board({{"action", "get"}, {"amount", "10"}});
  EXPECT_EQ(flood.status, 429);
  EXPECT_EQ(flood.refusal, "rate-limit leaderboard-gets");
  // Five seconds both age out the cache and refill the address's three tokens.
  now += 5;
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-Bo-2;2-Ada-1");
  // A win reported here shows at once.
  EXPECT_EQ(Board({{"action", "set"}, {"username", "Ada"}}).status, 200);
  // The previous fetch happened at this same time, so its cached list would still show Ada with 1
  // win had the report not cleared it. Bo stays first because he reached 2 earlier.
  EXPECT_EQ(Board({{"action", "get"}, {"amount", "10"}}).body, "success;1-Bo-2;2-Ada-2");
}

TEST(SqliteSchema, ADatabaseFromBeforeVersioningIsMigratedWithItsData) {
  // The process id keeps test processes running at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("scramble-schema-" + std::to_string(::getpid()) + ".db");
  // A failed ASSERT returns before the removal at the end of the test, so a file may be left from
  // an earlier run. Removing one that does not exist is not an error.
  std::filesystem::remove(path);
  {
    // Builds the old layout through SQLite directly, without setting user_version, which SQLite
    // starts at 0. The private id is stored as 32 digits without hyphens.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE accounts (private_id TEXT PRIMARY KEY NOT NULL, friend_id TEXT UNIQUE NOT NULL,"
                           " username TEXT NOT NULL, online INTEGER NOT NULL DEFAULT 0, last_seen REAL NOT NULL,"
                           " named_at REAL NOT NULL, name_seq INTEGER NOT NULL);"
                           "CREATE TABLE scores (username TEXT PRIMARY KEY NOT NULL, wins INTEGER NOT NULL,"
                           " reached_at REAL NOT NULL, reached_seq INTEGER NOT NULL);"
                           "INSERT INTO accounts VALUES ('3f2504e04f8941d39a0c0305e82c3301',"
                           " 'ab00000000000000000000000000000f', 'Ada', 0, 1, 1, 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  std::string error;
  auto store = BackendStore::Open(path.string(), error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->SchemaVersion(), 3);
  auto ada = store->FindByName("Ada");
  ASSERT_TRUE(ada);
  EXPECT_EQ(ada->friendId, "ab00000000000000000000000000000f");
  // Destroys the store before the file is opened again, so that the next open starts from what is
  // on disk.
  store.reset();
  // Opening again runs nothing more; a database from a newer program is refused, untouched.
  store = BackendStore::Open(path.string(), error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->SchemaVersion(), 3);
  store.reset();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version = 99;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // Open returns an empty result and puts the reason in error, which has to mention that the
  // database is newer.
  EXPECT_FALSE(BackendStore::Open(path.string(), error));
  EXPECT_THAT(error, HasSubstr("newer"));
  std::filesystem::remove(path);
}

TEST(BackendSettingsFile, ReadsLimitsByNameAndRefusesBadValues) {
  std::string error;
  auto s = ParseBackendSettings(R"({"presenceSeconds": 120, "reportsPerName": {"burst": 5, "perSecond": 0.1}})", error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->presenceSeconds, 120);
  EXPECT_EQ(s->reportsPerName.burst, 5);
  // A setting the file does not name keeps its default, so a settings file needs to list only what
  // it changes.
  EXPECT_EQ(s->lookupsPerAddress.burst, BackendSettings{}.lookupsPerAddress.burst);
  EXPECT_FALSE(ParseBackendSettings(R"({"presenceSeconds": -1})", error));
  EXPECT_THAT(error, HasSubstr("presenceSeconds"));
  // A limit has to be an object with its burst and rate; a lone number is refused, and the error
  // names the setting concerned.
  EXPECT_FALSE(ParseBackendSettings(R"({"reportsPerName": 3})", error));
  EXPECT_THAT(error, HasSubstr("reportsPerName"));
  s = ParseBackendSettings(R"({"trustedProxies": ["10.0.0.1", "::1"], "requestSeconds": 2.5, "maxHeaders": 32})", error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->trustedProxies, (std::vector<std::string>{"10.0.0.1", "::1"}));
  EXPECT_EQ(s->requestSeconds, 2.5);
  EXPECT_EQ(s->maxHeaders, 32u);
  // Even a single proxy has to be given as a list.
  EXPECT_FALSE(ParseBackendSettings(R"({"trustedProxies": "10.0.0.1"})", error));
  EXPECT_THAT(error, HasSubstr("trustedProxies"));
}

}  // namespace
}  // namespace scramble::backend::testing

// The preference store: the PlayerPrefs facade over a world's store, and the SQLite device store
// (round trips, damaged files, unwritable locations, a writer killed mid-write).

#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "runtime/prefs/MemoryPrefsStore.h"
#include "runtime/prefs/SqlitePrefsStore.h"

namespace scramble {
namespace {

namespace fs = std::filesystem;

// --- helpers -------------------------------------------------------------------------------

/// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer and the finished
  // name is read back from the same string. Without a folder no test here can run, hence the
  // abort.
  TempFolder() {
    std::string pattern = fs::temp_directory_path() / "scramble-prefs-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing, which inside a destructor
    // would end the whole test run.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // The name may contain a subfolder, as in "missing/device.prefs"; nothing is created on disk
  // here.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces become the end-of-stream iterator. A file that cannot be opened reads as an
  // empty string, the same as an empty file.
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // bytes are on disk when the function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// Runs SQL on a file directly, as another program would.
void RawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is allocated by SQLite, so it is copied before sqlite3_free releases it. The check
  // on rc comes last because a failing ASSERT returns at once and would skip the close.
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

/// SQLite's own verdict on a file: "ok" when it is a sound database.
std::string IntegrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  // Opening read-only means a missing file gives "cannot open" instead of being created, and the
  // check cannot change the file under test.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      // The text belongs to the statement and dies with sqlite3_finalize, so it is copied into the
      // verdict first.
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    } else {
      verdict = sqlite3_errmsg(db);
    }
    // Statements must be finalized before the close, because sqlite3_close refuses a connection
    // that still has some. Finalizing the null left by a failed prepare does nothing.
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return verdict;
}

// Collects error lines for the tests. The sink holds a pointer to this object, so a Log must stay
// where it is and outlive every store that was given its sink.
struct Log {
  std::vector<std::string> lines;
  SqlitePrefsStore::ErrorLog sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

/// Settings of a world with the given store (null: the world makes an in-memory one).
WorldSettings WithPrefs(std::string name, std::unique_ptr<PrefsStore> prefs) {
  WorldSettings settings;
  settings.name = std::move(name);
  settings.prefs = std::move(prefs);
  return settings;
}

// Gives a float's exact bit pattern. Comparing with == would fail for NaN, which is unequal to
// itself, and would take -0.0 and 0.0 for the same value.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// --- the facade through a world ------------------------------------------------------------

class PlayerPrefsTest : public ::testing::Test {
 protected:
  // The world must be declared before the scope: the scope makes it the one the static PlayerPrefs
  // calls reach, and is destroyed first.
  World world{WithPrefs("prefs", std::make_unique<MemoryPrefsStore>())};
  World::Scope scope{world};
};

TEST_F(PlayerPrefsTest, MissingKeysReadAsTheDefaults) {
  EXPECT_FALSE(PlayerPrefs::HasKey("nickname"));
  EXPECT_EQ(PlayerPrefs::GetInt("GameModeOrder"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("GameModeOrder", 3), 3);
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.0f);
  EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.75f), 0.75f);
  EXPECT_EQ(PlayerPrefs::GetString("nickname"), "");
  EXPECT_EQ(PlayerPrefs::GetString("nickname", "Guest"), "Guest");
  EXPECT_FALSE(PlayerPrefs::HasKey("nickname")) << "reading must not create the key";
}

TEST_F(PlayerPrefsTest, AKeyReadsOnlyAsTheKindLastWritten) {
  // One write and what each of the three getters must then return. The lambdas capture nothing, so
  // they convert to plain function pointers.
  struct Case {
    const char* name;
    void (*write)();
    int asInt;
    float asFloat;
    std::string asString;
  };
  // Read with defaults -1, -1.5 and "none": a default means "read as missing".
  const Case cases[] = {
      {"int", [] { PlayerPrefs::SetInt("k", 42); }, 42, -1.5f, "none"},
      {"float", [] { PlayerPrefs::SetFloat("k", 0.25f); }, -1, 0.25f, "none"},
      {"string", [] { PlayerPrefs::SetString("k", "42"); }, -1, -1.5f, "42"},
      {"empty string", [] { PlayerPrefs::SetString("k", ""); }, -1, -1.5f, ""},
      {"zero int", [] { PlayerPrefs::SetInt("k", 0); }, 0, -1.5f, "none"},
  };
  // Every case overwrites the same key, so each also shows that a new kind replaces the old.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.write();
    EXPECT_TRUE(PlayerPrefs::HasKey("k"));
    EXPECT_EQ(PlayerPrefs::GetInt("k", -1), c.asInt);
    EXPECT_EQ(PlayerPrefs::GetFloat("k", -1.5f), c.asFloat);
    EXPECT_EQ(PlayerPrefs::GetString("k", "none"), c.asString);
  }
}

TEST_F(PlayerPrefsTest, DeleteKeyRemovesOnlyThatKey) {
  PlayerPrefs::SetInt("CurrentSkin", 4);
  PlayerPrefs::SetString("nickname", "Ada");
  PlayerPrefs::DeleteKey("CurrentSkin");
  PlayerPrefs::DeleteKey("never-written");
  EXPECT_FALSE(PlayerPrefs::HasKey("CurrentSkin"));
  EXPECT_EQ(PlayerPrefs::GetInt("CurrentSkin", 1), 1);
  EXPECT_EQ(PlayerPrefs::GetString("nickname"), "Ada");
}

TEST_F(PlayerPrefsTest, DeleteAllEmptiesTheStoreAndItStaysUsable) {
  PlayerPrefs::SetInt("LocalWins", 2);
  PlayerPrefs::SetFloat("mouseSens", 1.5f);
  PlayerPrefs::SetString("ChatTxt", "hi");
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("LocalWins"));
  EXPECT_FALSE(PlayerPrefs::HasKey("mouseSens"));
  EXPECT_FALSE(PlayerPrefs::HasKey("ChatTxt"));
  PlayerPrefs::SetInt("LocalWins", 3);
  EXPECT_EQ(PlayerPrefs::GetInt("LocalWins"), 3);
}

TEST_F(PlayerPrefsTest, EachWorldReachesItsOwnStore) {
  PlayerPrefs::SetString("nickname", "first");
  // The null store makes this world create its own, so "nickname" must be absent there although
  // the fixture's world has just written it.
  World other(WithPrefs("other", nullptr));
  {
    World::Scope inOther(other);
    EXPECT_FALSE(PlayerPrefs::HasKey("nickname"));
    PlayerPrefs::SetString("nickname", "second");
  }
  EXPECT_EQ(PlayerPrefs::GetString("nickname"), "first");
  // The scope has ended, so the facade reaches the fixture's world again; the other world's store
  // is therefore read directly.
  EXPECT_EQ(other.Prefs().Get("nickname"), PrefValue(std::string("second")));
}

TEST(PlayerPrefsOnDevice, WritesThroughAWorldAreThereForTheNextLaunch) {
  TempFolder folder;
  const std::string path = folder.File("profile.prefs");
  Log log;
  {
    // The inner block ends the first world before the second one opens the same file, so the
    // values checked below must have come from disk.
    World launch(WithPrefs("launch", SqlitePrefsStore::Open(path, log.sink())));
    World::Scope scope(launch);
    PlayerPrefs::SetString("nickname", "Zoë");
    PlayerPrefs::SetInt("LocalWins", 5);
    PlayerPrefs::SetFloat("volume", 0.3f);
    PlayerPrefs::SetInt("GameModeOrder", 2);
    PlayerPrefs::DeleteKey("GameModeOrder");
  }
  World next(WithPrefs("next launch", SqlitePrefsStore::Open(path, log.sink())));
  World::Scope scope(next);
  EXPECT_EQ(PlayerPrefs::GetString("nickname"), "Zoë");
  EXPECT_EQ(PlayerPrefs::GetInt("LocalWins"), 5);
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.3f);
  EXPECT_FALSE(PlayerPrefs::HasKey("GameModeOrder"));
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// --- the SQLite store ------------------------------------------------------------------------

class SqlitePrefsStoreTest : public ::testing::Test {
 protected:
  // Opens the one path of this fixture, so calling it again after closing the earlier store stands
  // for the next launch.
  std::unique_ptr<PrefsStore> Open() { return SqlitePrefsStore::Open(path, log.sink()); }

  TempFolder folder;
  // Built from folder, so it must be declared after it: members are initialized in declaration
  // order.
  const std::string path = folder.File("device.prefs");
  Log log;
};

TEST_F(SqlitePrefsStoreTest, ValuesKeepTheirKindAndBitsAcrossReopen) {
  // A quiet NaN whose low bits are not zero. A store that only remembered "not a number" would
  // hand back a different pattern and fail the bit comparison.
  float nanWithPayload = std::bit_cast<float>(std::uint32_t{0x7fc12345});
  const std::vector<std::pair<std::string, PrefValue>> entries = {
      {"int max", INT_MAX},
      {"int min", INT_MIN},
      {"minus one", -1},
      {"zero", 0.0f},
      {"negative zero", -0.0f},
      {"third", 1.0f / 3.0f},
      {"smallest subnormal", std::numeric_limits<float>::denorm_min()},
      {"largest", std::numeric_limits<float>::max()},
      {"lowest", std::numeric_limits<float>::lowest()},
      {"infinity", std::numeric_limits<float>::infinity()},
      {"minus infinity", -std::numeric_limits<float>::infinity()},
      {"nan with payload", nanWithPayload},
      {"whole float", 3.0f},
      {"empty", std::string()},
      {"unicode", std::string("Größe — 日本語 🎮")},
      {"quotes", std::string("it's \"quoted\"'; DROP TABLE prefs; --")},
      {"embedded nul", std::string("a\0b", 3)},
      {"long", std::string(200000, 'x')},
      {"number as text", std::string("42")},
      {"ключ 'один' \"два\" 🔑", std::string("value of a unicode key")},
      {"", std::string("the empty key")},
      {std::string("key\0with nul", 12), 7},
  };
  {
    // The block closes the store before the reopen, so the second store has to read everything
    // from the file.
    auto store = Open();
    for (const auto& [key, value] : entries) store->Set(key, value);
  }
  auto store = Open();
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  for (const auto& [key, expected] : entries) {
    SCOPED_TRACE(key);
    std::optional<PrefValue> read = store->Get(key);
    ASSERT_TRUE(read.has_value());
    // PrefValue's == already fails for different kinds; checking the index first gives a clearer
    // message and makes std::get<float> below valid.
    ASSERT_EQ(read->index(), expected.index()) << "kind changed";
    // Floats are compared by bits, because == would reject the NaN entry and would accept a
    // negative zero that had lost its sign.
    if (auto* f = std::get_if<float>(&expected)) {
      EXPECT_EQ(Bits(std::get<float>(*read)), Bits(*f));
    } else {
      EXPECT_EQ(*read, expected);
    }
  }
  // The eight bytes asked for are a prefix of the stored twelve-byte key. Both look like "key" to
  // code that stops at the first nul, so a match here would mean keys were cut short.
  EXPECT_FALSE(store->Has(std::string("key\0with", 8))) << "keys are compared in full";
}

TEST_F(SqlitePrefsStoreTest, OverwritesAndDeletesAreWhatTheNextOpenSees) {
  {
    auto store = Open();
    store->Set("kind", 1);
    store->Set("kind", std::string("now a string"));
    store->Set("gone", 2.5f);
    store->Delete("gone");
    store->Delete("never there");
    store->Set("kept", 9);
  }
  {
    auto store = Open();
    EXPECT_EQ(store->Get("kind"), PrefValue(std::string("now a string")));
    EXPECT_FALSE(store->Has("gone"));
    EXPECT_EQ(store->Get("kept"), PrefValue(9));
    // The write after DeleteAll happens in the same session, so the next open must find "after"
    // while the older keys are gone.
    store->DeleteAll();
    store->Set("after", 1);
  }
  auto store = Open();
  EXPECT_FALSE(store->Has("kind"));
  EXPECT_FALSE(store->Has("kept"));
  EXPECT_EQ(store->Get("after"), PrefValue(1));
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(SqlitePrefsStoreTest, AFreshStoreLeavesOnlyItsOwnFile) {
  auto store = Open();
  store->Set("a", 1);
  // The store is closed before the folder is listed, so files it needs only while open are not
  // counted.
  store.reset();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"device.prefs"})
      << "no journal or staging file is left";
  EXPECT_EQ(IntegrityOf(path), "ok");
}

// --- damaged files ---------------------------------------------------------------------------

/// Writes a sound store with enough entries to span several pages.
void WriteLargeStore(const std::string& path) {
  // The values alone take 200 × 300 = 60,000 bytes, so the cuts at 100 and 4096 bytes below both
  // remove stored data. The letters cycle: entry 27 is filled with 'b'.
  auto store = SqlitePrefsStore::Open(path, {});
  for (int i = 0; i < 200; ++i)
    store->Set("key " + std::to_string(i), std::string(300, 'a' + i % 26));
}

// A way to damage a file and its label. The name becomes part of the test's name, so it must be
// unique in the table and use only characters GoogleTest allows there.
struct DamagedFile {
  const char* name;
  void (*make)(const std::string& path);
};

// GoogleTest finds this operator when it prints a parameter; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const DamagedFile& d) { return out << d.name; }

const DamagedFile kDamagedFiles[] = {
    {"GarbageBytes",
     [](const std::string& path) {
       std::string bytes(8192, '\0');
       std::uint32_t x = 12345;
       // The unsigned arithmetic wraps, so the sequence is well defined and the same on each run.
       // The top byte is taken because the low bits of such a generator repeat quickly.
       for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
       WriteBytes(path, bytes);
     }},
    {"TextFile", [](const std::string& path) { WriteBytes(path, "volume=0.5\nnickname=Ada\n"); }},
    {"EmptyFile", [](const std::string& path) { WriteBytes(path, ""); }},
    {"TruncatedToHalf",
     [](const std::string& path) {
       WriteLargeStore(path);
       fs::resize_file(path, fs::file_size(path) / 2);
     }},
    {"TruncatedToItsHeader",
     [](const std::string& path) {
       WriteLargeStore(path);
       // SQLite's file header is 100 bytes long, so the file still announces itself as a database
       // but has no complete page.
       fs::resize_file(path, 100);
     }},
    {"TruncatedToOnePage",
     [](const std::string& path) {
       WriteLargeStore(path);
       fs::resize_file(path, 4096);
     }},
    {"ForeignDatabase",
     [](const std::string& path) {
       // A perfectly sound SQLite file that belongs to something else must be moved aside too, not
       // just a broken one.
       RawExec(
           path,
           "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
     }},
    {"ForeignDatabaseWithOurTable",
     [](const std::string& path) {
       // A table named prefs holding a nickname is not enough to be accepted: the application id
       // is another one, so the entry must not be read.
       RawExec(path,
               "PRAGMA application_id = 1234; PRAGMA user_version = 1;"
               "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind TEXT, value ANY);"
               "INSERT INTO prefs VALUES ('nickname', 'string', 'x');");
     }},
    {"OurIdButNoTable",
     [](const std::string& path) {
       // The reverse case: the application id is right, but the table the store needs is absent.
       RawExec(path, "PRAGMA application_id = " + std::to_string(SqlitePrefsStore::kApplicationId) +
                         "; PRAGMA user_version = 1; CREATE TABLE other (x);");
     }},
    {"EntryBreakingTheRules",
     [](const std::string& path) {
       // The temporary store is destroyed at the end of this statement, so the file is closed
       // before the raw SQL changes it.
       SqlitePrefsStore::Open(path, {})->Set("volume", 0.5f);
       RawExec(path,
               "PRAGMA ignore_check_constraints = ON;"
               "UPDATE prefs SET kind = 'float', value = 'loud' WHERE key = 'volume';");
     }},
};

class DamagedFileTest : public SqlitePrefsStoreTest,
                        public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(DamagedFileTest, IsMovedAsideWithAnErrorAndAnEmptyStoreTakesItsPlace) {
  GetParam().make(path);
  // The bytes must be read before Open, which moves the file away and puts a new one at this path.
  const std::string original = ReadBytes(path);

  auto store = Open();

  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("'" + path + "'"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("moved it aside to '" + path + ".corrupt-1'"), std::string::npos)
      << log.lines[0];
  EXPECT_EQ(ReadBytes(path + ".corrupt-1"), original) << "the damaged file is kept as it was";
  // Some damaged files contained these keys: the large stores "key 0", the foreign prefs table
  // "nickname", the rule-breaking one "volume". None may leak into the replacement.
  EXPECT_FALSE(store->Has("nickname"));
  EXPECT_FALSE(store->Has("volume"));
  EXPECT_FALSE(store->Has("key 0"));

  store->Set("nickname", std::string("Ada"));
  // Closing the store and clearing the log make the second open stand alone: it must find a sound
  // file and report nothing.
  store.reset();
  log.lines.clear();
  auto reopened = Open();
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_EQ(reopened->Get("nickname"), PrefValue(std::string("Ada")));
  EXPECT_EQ(IntegrityOf(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(Prefs, DamagedFileTest, ::testing::ValuesIn(kDamagedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlitePrefsStoreTest, RepeatedDamageTakesTheFirstFreeSuffixAndOverwritesNothing) {
  // Suffixes 1 and 3 are taken beforehand, so "damaged A" must go to 2 and "damaged B" must skip 3
  // and go to 4.
  WriteBytes(path + ".corrupt-1", "earlier one");
  WriteBytes(path + ".corrupt-3", "earlier three");

  WriteBytes(path, "damaged A");
  // The returned store is dropped at once, which closes the fresh file; the next WriteBytes then
  // overwrites it with new damage.
  Open();
  WriteBytes(path, "damaged B");
  Open();

  EXPECT_EQ(ReadBytes(path + ".corrupt-1"), "earlier one");
  EXPECT_EQ(ReadBytes(path + ".corrupt-2"), "damaged A");
  EXPECT_EQ(ReadBytes(path + ".corrupt-3"), "earlier three");
  EXPECT_EQ(ReadBytes(path + ".corrupt-4"), "damaged B");
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[1].find(".corrupt-4"), std::string::npos) << log.lines[1];
}

TEST_F(SqlitePrefsStoreTest, AJournalLeftByADamagedFileGoesAsideWithIt) {
  // Left in place, a journal would be played back into the fresh store on its first read.
  WriteBytes(path, "damaged");
  WriteBytes(path + "-journal", "its journal");
  auto store = Open();
  store->Set("a", 1);
  // SQLite looks for a journal under the database's name plus "-journal", so the moved journal
  // must follow the new name to stay paired with its file.
  EXPECT_EQ(ReadBytes(path + ".corrupt-1-journal"), "its journal");
  EXPECT_FALSE(fs::exists(path + "-journal"));
  EXPECT_EQ(store->Get("a"), PrefValue(1));
}

// --- locations that cannot be written ----------------------------------------------------------

TEST_F(SqlitePrefsStoreTest, AnUnwritableLocationIsLoggedAndValuesLiveInMemory) {
  // A regular file used as a folder, and a folder that does not exist, fail for every user, root
  // included, which permission bits would not.
  WriteBytes(folder.File("a-file"), "x");
  const std::string cases[] = {folder.File("missing/device.prefs"),
                               folder.File("a-file/device.prefs")};
  for (const std::string& where : cases) {
    SCOPED_TRACE(where);
    log.lines.clear();
    auto store = SqlitePrefsStore::Open(where, log.sink());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("'" + where + "'"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("in memory"), std::string::npos) << log.lines[0];
    store->Set("nickname", std::string("Ada"));
    EXPECT_EQ(store->Get("nickname"), PrefValue(std::string("Ada")));
    EXPECT_FALSE(fs::exists(where));
  }
}

TEST_F(SqlitePrefsStoreTest, AFileFromANewerVersionIsReadButLeftUntouched) {
  // The temporary store closes the file before its version is raised by one; the bytes are then
  // recorded as the state that must survive.
  SqlitePrefsStore::Open(path, {})->Set("nickname", std::string("Ada"));
  RawExec(path, "PRAGMA user_version = " + std::to_string(SqlitePrefsStore::kSchemaVersion + 1));
  const std::string before = ReadBytes(path);

  auto store = Open();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("newer version"), std::string::npos) << log.lines[0];
  EXPECT_EQ(store->Get("nickname"), PrefValue(std::string("Ada")));
  store->Set("nickname", std::string("Bob"));
  store->DeleteAll();
  // Closing comes before the comparison, so a write delayed until the close would be noticed as
  // well.
  store.reset();

  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
}

// --- a writer killed mid-write ------------------------------------------------------------------

PrefValue ValueFor(int i) {
  switch (i % 3) {
    case 0:
      return i * 7;
    case 1:
      return static_cast<float>(i) * 0.37f;
    default:
      return "value " + std::to_string(i) + " ü";
  }
}

/// Runs a child process that writes keys from `first` on and reports each write once Set has
/// returned; kills it after `reportsBeforeKill` reports. Returns every reported index.
std::vector<int> WriteUntilKilled(const std::string& path, int first, int reportsBeforeKill) {
  int fds[2];
  // An empty result reports a failed setup; the caller's demand for at least 20 reports then fails
  // the test.
  if (::pipe(fds) != 0) return {};
  pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return {};
  }
  if (child == 0) {
    ::close(fds[0]);
    // The store is opened after the fork because an SQLite connection must not be carried into a
    // child process. The caller must hold none open on this path either.
    auto store = SqlitePrefsStore::Open(path, {});
    for (int i = first;; ++i) {
      store->Set("key " + std::to_string(i), ValueFor(i));
      store->Set("last", i);
      // Reporting comes last, so a reported index means that both its key and "last" were already
      // written. An int is small enough for a pipe write to be atomic, so the parent gets no half
      // index. _exit keeps the child from running the test program's own shutdown.
      if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(1);
    }
  }
  ::close(fds[1]);
  std::vector<int> reported;
  int i = 0;
  bool killed = false;
  // Reading goes on after the kill, to collect reports still in the pipe. It ends when no write
  // end is open: the parent has closed its copy above and the child's goes with the child.
  while (::read(fds[0], &i, sizeof i) == sizeof i) {
    reported.push_back(i);
    if (!killed && static_cast<int>(reported.size()) >= reportsBeforeKill) {
      ::kill(child, SIGKILL);
      killed = true;
    }
  }
  // Reached without a kill only if the reports stopped early; the signal makes sure the wait below
  // cannot hang.
  if (!killed) ::kill(child, SIGKILL);
  ::close(fds[0]);
  // Waiting removes the dead child and guarantees it is fully gone, with its file locks, before
  // the caller opens the store.
  int status = 0;
  ::waitpid(child, &status, 0);
  return reported;  // includes what was in the pipe when the child died: committed as well
}

TEST_F(SqlitePrefsStoreTest, AKilledWriterLosesNoWriteThatHadReturned) {
  std::vector<int> reported;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Each round continues after the last reported index. The killed child may have written the
    // next key without reporting it; writing it again gives the same value, since ValueFor depends
    // only on the index.
    int first = reported.empty() ? 0 : reported.back() + 1;
    std::vector<int> more = WriteUntilKilled(path, first, 20 + 7 * round);
    ASSERT_GE(more.size(), 20u);
    reported.insert(reported.end(), more.begin(), more.end());

    auto store = Open();
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    // Covers the keys of all rounds so far, so a later crash that damaged older entries would be
    // found too.
    for (int i : reported) {
      std::optional<PrefValue> read = store->Get("key " + std::to_string(i));
      ASSERT_TRUE(read.has_value()) << "lost key " << i;
      ASSERT_EQ(*read, ValueFor(i));
    }
    std::optional<PrefValue> last = store->Get("last");
    ASSERT_TRUE(last && std::holds_alternative<int>(*last));
    // The stored index may be one ahead of the last report, when the child died between its write
    // of "last" and its report.
    EXPECT_GE(std::get<int>(*last), reported.back());
    store.reset();
    EXPECT_EQ(IntegrityOf(path), "ok");
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
  }
}

}  // namespace
}  // namespace scramble

/*
 * Serves preferences from an in-memory map and writes every change through to an SQLite file. Open
 * turns the inspection verdict into either a file-backed store or a memory-only one, replacing a
 * damaged file at most once. Reads touch the map alone. Writes go to the file first, through
 * statements prepared once, and then to the map; the first failed write closes the connection,
 * after which a null db_ makes later writes skip the file.
 */
#include "runtime/prefs/SqlitePrefsStore.h"

#include "runtime/prefs/MemoryPrefsStore.h"
#include "runtime/prefs/SqlitePrefsFile.h"
#include "sqlite/Sqlite.h"

#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace scramble {

namespace fs = std::filesystem;
using prefs_file::Inspection;
using prefs_file::Reporter;
using prefs_file::Values;
using sqlite::BindText;
using sqlite::Describe;
using sqlite::Statement;

// Lives as long as the connection: Run drops both after a failed write, so a non-null db_ means
// these handles are usable.
struct SqlitePrefsStore::Statements {
  Statement upsert;
  Statement remove;
  Statement removeAll;
};

std::unique_ptr<PrefsStore> SqlitePrefsStore::Open(const std::string& path, ErrorLog logError) {
  // Holds references to path and logError, so logError may be moved away only after the last
  // report.
  Reporter report(path, logError);
  auto inMemory = [&](const std::string& problem,
                      Values values = {}) -> std::unique_ptr<PrefsStore> {
    report(problem + "; keeping preferences in memory for this session");
    return std::make_unique<MemoryPrefsStore>(std::move(values));
  };

  std::error_code ec;
  bool exists = fs::exists(fs::status(path, ec));
  // A missing file may set ec too, but that is an ordinary first start and goes on to creation.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return inMemory("the file cannot be inspected (" + ec.message() + ")");

  // At most two rounds: the file as found, then the fresh store that replaced a damaged one.
  for (int round = 0; round < 2; ++round) {
    if (!exists) {
      std::string problem;
      if (!prefs_file::CreateFresh(path, problem)) return inMemory(problem);
    }
    // CreateFresh also succeeds when another process created the file first, so a new file is
    // inspected like an old one.
    Inspection found = prefs_file::Inspect(path, report);
    switch (found.verdict) {
      case Inspection::Verdict::Store: {
        sqlite3* db = found.db.handle;
        // WAL mode is recorded in the database file and survives reopening, so a file left in it
        // is switched back here.
        int rc = sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        auto statements = std::make_unique<Statements>();
        // Does nothing once rc holds an error, so the first failure is kept and one check after
        // the last call covers all steps.
        auto prepare = [&](Statement& s, const char* sql) {
          if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s.handle, nullptr);
        };
        // Kind and value are replaced together because the table's CHECK ties them: a key going
        // from int to string must change both.
        prepare(statements->upsert,
                "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)"
                " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
        prepare(statements->remove, "DELETE FROM prefs WHERE key = ?1");
        prepare(statements->removeAll, "DELETE FROM prefs");
        if (rc != SQLITE_OK) {
          return inMemory("the file cannot be prepared for writing (" + Describe(db, rc) + ")",
                          std::move(found.values));
        }
        // release() hands the connection to the store, whose destructor closes it.
        return std::unique_ptr<PrefsStore>(
            new SqlitePrefsStore(found.db.release(), path, std::move(logError),
                                 std::move(statements), std::move(found.values)));
      }
      case Inspection::Verdict::Unwritable:
        return inMemory(found.problem, std::move(found.values));
      case Inspection::Verdict::Damaged: {
        if (round > 0) return inMemory("the new store is unusable (" + found.problem + ")");
        std::string movedTo, problem;
        if (!prefs_file::MoveAside(path, movedTo, problem))
          return inMemory(found.problem + ", and it " + problem);
        report(found.problem + "; moved it aside to '" + movedTo + "' and started an empty store");
        // Sends the next round through CreateFresh; if that store is also found damaged, round is
        // 1 and Open settles for memory.
        exists = false;
        break;
      }
    }
  }
  return inMemory("the file cannot be opened");  // not reached: round 1 always returns
}

SqlitePrefsStore::SqlitePrefsStore(sqlite3* db, std::string path, ErrorLog logError,
                                   std::unique_ptr<Statements> statements, Values values)
    : db_(db),
      path_(std::move(path)),
      logError_(std::move(logError)),
      statements_(std::move(statements)),
      values_(std::move(values)) {}

SqlitePrefsStore::~SqlitePrefsStore() {
  statements_.reset();  // statements before their connection
  sqlite3_close_v2(db_);
}

std::optional<PrefValue> SqlitePrefsStore::Get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool SqlitePrefsStore::Has(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void SqlitePrefsStore::Set(std::string_view key, PrefValue value) {
  if (db_) {
    sqlite3_stmt* s = statements_->upsert.handle;
    BindText(s, 1, key);
    if (auto* i = std::get_if<int>(&value)) {
      BindText(s, 2, "int");
      sqlite3_bind_int64(s, 3, *i);
    } else if (auto* f = std::get_if<float>(&value)) {
      BindText(s, 2, "float");
      // The unsigned pattern fits the column's 0 to 4294967295 check: 1.0f is stored as
      // 1065353216, and loading casts it back.
      sqlite3_bind_int64(s, 3, std::bit_cast<std::uint32_t>(*f));
    } else {
      BindText(s, 2, "string");
      BindText(s, 3, std::get<std::string>(value));
    }
    Run(s, "save '" + std::string(key) + "'");
  }
  // Reached even when the write failed, so the session still sees the new value.
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
}

void SqlitePrefsStore::Delete(std::string_view key) {
  // Also when memory has no such key: the file may hold a damaged entry that was skipped.
  if (db_) {
    BindText(statements_->remove.handle, 1, key);
    Run(statements_->remove.handle, "delete '" + std::string(key) + "'");
  }
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void SqlitePrefsStore::DeleteAll() {
  if (db_) Run(statements_->removeAll.handle, "delete all entries");
  values_.clear();
}

void SqlitePrefsStore::Run(sqlite3_stmt* statement, const std::string& action) {
  // Outside a transaction each statement is one: it is committed and synced when step returns.
  int rc = sqlite3_step(statement);
  // The message is taken first, while the connection is open and before the reset calls can
  // disturb its error state.
  std::string problem = rc == SQLITE_DONE ? std::string() : Describe(db_, rc);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (rc == SQLITE_DONE) return;
  // The file keeps everything up to the last good write; later ones live in memory only, so the
  // file never mixes values from before and after a failure.
  if (logError_) {
    logError_("Preferences file '" + path_ + "': cannot " + action + " (" + problem +
              "); keeping preferences in memory for this session");
  }
  // Finalizes the statement passed in as well, so callers must not use it after Run returns.
  statements_.reset();
  sqlite3_close_v2(std::exchange(db_, nullptr));
}

}  // namespace scramble

#include "runtime/prefs/SqlitePrefsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

// Durability: the rollback journal (journal_mode=DELETE) with synchronous=EXTRA.
//
// A committed write then exists in exactly one file, the store itself, which is what lets a
// damaged store be moved aside as a unit. WAL would spread committed data over "-wal" and "-shm"
// until a checkpoint, and buys write throughput we do not need: preferences change a few times
// per scene. EXTRA is FULL plus a sync of the folder after the journal is deleted; that deletion
// is the commit point, and without the folder sync a power cut right after a write could bring
// the journal back and roll the write back on the next launch. A killed process can only leave a
// hot journal behind, which SQLite rolls back the next time the file is read.

namespace scramble::prefs_file {

namespace fs = std::filesystem;
using sqlite::ColumnText;
using sqlite::Db;
using sqlite::Describe;
using sqlite::IsDamage;
using sqlite::QueryInt;
using sqlite::Statement;

namespace {

// Floats are stored as their 32-bit pattern: SQLite keeps reals as doubles, turns NaN into NULL
// and may fold -0.0 into 0, so the pattern is the only form that reads back bit for bit.
std::string CreateSchemaSql() {
  return "BEGIN;"
         "PRAGMA application_id = " +
         std::to_string(SqlitePrefsStore::kApplicationId) +
         ";"
         "PRAGMA user_version = " +
         std::to_string(SqlitePrefsStore::kSchemaVersion) +
         ";"
         "CREATE TABLE prefs ("
         "  key TEXT PRIMARY KEY NOT NULL,"
         "  kind TEXT NOT NULL,"
         "  value ANY NOT NULL,"
         "  CHECK ((kind = 'int' AND typeof(value) = 'integer'"
         "          AND value BETWEEN -2147483648 AND 2147483647)"
         "      OR (kind = 'float' AND typeof(value) = 'integer' AND value BETWEEN 0 AND "
         "4294967295)"
         "      OR (kind = 'string' AND typeof(value) = 'text'))"
         ") STRICT, WITHOUT ROWID;"
         "COMMIT;";
}

constexpr const char* kSidecars[] = {"-journal", "-wal", "-shm"};
constexpr int kMaxCorruptCopies = 10000;

/// Renames `from` to `to` unless `to` exists. Returns 0 or an errno value (EEXIST when taken).
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef __linux__
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
    // The filesystem cannot refuse atomically; fall through to check-then-rename.
#endif
  std::error_code ec;
  if (fs::exists(to, ec) || ec) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

/// Makes a rename or a new file in the folder of `path` durable.
void SyncFolderOf(const std::string& path) {
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool FolderWritable(const std::string& path) {
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  return ::access(folder.c_str(), W_OK) == 0;
}

/// Connection settings every store connection gets, for our own files and strangers alike.
void Configure(sqlite3* db) {
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);
  // Also governs the rollback of a journal that a killed process left behind.
  sqlite3_exec(db, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
  // A file from outside is untrusted: no schema-defined functions, no writes to the schema.
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

/// Checks the SQLite header before SQLite sees the file: opening a stranger read-write would let
/// SQLite roll a journal left next to it back into it, changing the file we are about to move
/// aside (or consuming the journal) before we have decided it is not ours.
std::optional<std::string> HeaderProblem(const std::string& path) {
  unsigned char header[100];
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;  // SQLite will say why it cannot open it
  std::size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got < sizeof header)
    return "the file is too short to be a store (" + std::to_string(got) + " bytes)";
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return "the file is not an SQLite database";
  // The application id: big-endian at offset 68.
  std::uint32_t id = (std::uint32_t{header[68]} << 24) | (std::uint32_t{header[69]} << 16) |
                     (std::uint32_t{header[70]} << 8) | std::uint32_t{header[71]};
  if (id != static_cast<std::uint32_t>(SqlitePrefsStore::kApplicationId)) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "the file is another application's database (application id 0x%08x)", id);
    return std::string(text);
  }
  return std::nullopt;
}

/// Reads every row. Rows that break the schema's rules are reported and skipped; a failing read
/// returns its code.
int LoadValues(sqlite3* db, Values& values, const Reporter& report) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &s.handle, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(s.handle)) == SQLITE_ROW) {
    std::string key = ColumnText(s.handle, 0);
    std::string kind = ColumnText(s.handle, 1);
    int type = sqlite3_column_type(s.handle, 2);
    std::int64_t number = sqlite3_column_int64(s.handle, 2);
    if (kind == "int" && type == SQLITE_INTEGER && number >= INT32_MIN && number <= INT32_MAX) {
      values.emplace(std::move(key), static_cast<int>(number));
    } else if (kind == "float" && type == SQLITE_INTEGER && number >= 0 && number <= UINT32_MAX) {
      values.emplace(std::move(key), std::bit_cast<float>(static_cast<std::uint32_t>(number)));
    } else if (kind == "string" && type == SQLITE_TEXT) {
      values.emplace(std::move(key), ColumnText(s.handle, 2));
    } else {
      report("ignoring the damaged entry '" + key + "' (kind '" + kind + "')");
    }
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

Inspection Inspect(const std::string& path, const Reporter& report) {
  using enum Inspection::Verdict;
  Inspection out;
  // Unwritable results keep what could be read; damaged ones keep nothing but the file.
  auto finish = [&out](Inspection::Verdict verdict, std::string problem) {
    out.verdict = verdict;
    out.problem = std::move(problem);
    if (verdict != Store) sqlite3_close_v2(out.db.release());
    if (verdict == Damaged) out.values.clear();
    return std::move(out);
  };

  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec) return finish(Unwritable, "the file cannot be inspected (" + ec.message() + ")");
  if (!fs::is_regular_file(status)) return finish(Unwritable, "the file is not a regular file");
  auto size = fs::file_size(path, ec);
  if (ec) return finish(Unwritable, "the file cannot be inspected (" + ec.message() + ")");
  // We only ever create complete stores (see CreateFresh), so an empty file was damaged from
  // outside; SQLite would otherwise take it for a fresh database of nobody's.
  if (size == 0) return finish(Damaged, "the file is empty");
  if (auto problem = HeaderProblem(path)) return finish(Damaged, *problem);

  int rc = sqlite3_open_v2(path.c_str(), &out.db.handle, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3* db = out.db.handle;
  if (rc != SQLITE_OK)
    return finish(Unwritable, "the file cannot be opened (" + Describe(db, rc) + ")");
  Configure(db);

  // The first read also rolls back a transaction that a killed process left in the journal.
  std::int64_t applicationId = 0;
  rc = QueryInt(db, "PRAGMA application_id", applicationId);
  if (IsDamage(rc)) return finish(Damaged, "the file is damaged (" + Describe(db, rc) + ")");
  if (rc != SQLITE_OK)
    return finish(Unwritable, "the file cannot be read (" + Describe(db, rc) + ")");
  if (applicationId != SqlitePrefsStore::kApplicationId) {
    return finish(Damaged, "the file is another application's database (application id " +
                               std::to_string(applicationId) + ")");
  }
  std::int64_t version = 0;
  rc = QueryInt(db, "PRAGMA user_version", version);
  if (IsDamage(rc)) return finish(Damaged, "the file is damaged (" + Describe(db, rc) + ")");
  if (rc != SQLITE_OK)
    return finish(Unwritable, "the file cannot be read (" + Describe(db, rc) + ")");
  if (version < 1)
    return finish(Damaged, "the file is damaged (store version " + std::to_string(version) + ")");

  {
    Statement check;
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &check.handle, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check.handle);
    if (IsDamage(rc)) return finish(Damaged, "the file is damaged (" + Describe(db, rc) + ")");
    if (rc != SQLITE_ROW)
      return finish(Unwritable, "the file cannot be read (" + Describe(db, rc) + ")");
    std::string verdict = ColumnText(check.handle, 0);
    if (verdict != "ok")
      return finish(Damaged, "the file is damaged (integrity check: " + verdict + ")");
  }

  bool newer = version > SqlitePrefsStore::kSchemaVersion;
  rc = LoadValues(db, out.values, report);
  if (rc != SQLITE_OK) {
    // A newer version may have reshaped the table: we cannot read it, but must not lose it.
    if (newer) {
      out.values.clear();
      return finish(Unwritable, "the file was written by a newer version (" +
                                    std::to_string(version) + ") and cannot be read");
    }
    return finish(Damaged,
                  "the file is damaged (its entries cannot be read: " + Describe(db, rc) + ")");
  }
  if (newer)
    return finish(Unwritable,
                  "the file was written by a newer version (" + std::to_string(version) + ")");
  if (sqlite3_db_readonly(db, "main") == 1) return finish(Unwritable, "the file is read-only");
  // The journal goes next to the file: without the folder, no write could commit.
  if (!FolderWritable(path)) return finish(Unwritable, "the file's folder cannot be written");
  return finish(Store, {});
}

bool CreateFresh(const std::string& path, std::string& problem) {
  std::string staging = path + ".new";
  std::error_code ec;
  fs::remove(staging, ec);  // left by a creation that was interrupted
  for (const char* sidecar : kSidecars) fs::remove(staging + sidecar, ec);

  {
    Db db;
    int rc = sqlite3_open_v2(staging.c_str(), &db.handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
      Configure(db.handle);
      rc = sqlite3_exec(db.handle, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(db.handle, CreateSchemaSql().c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      problem = "the file cannot be created (" + Describe(db.handle, rc) + ")";
      sqlite3_close_v2(db.release());
      fs::remove(staging, ec);
      return false;
    }
  }
  int err = RenameNoReplace(staging, path);
  if (err != 0) {
    fs::remove(staging, ec);
    if (err == EEXIST) return true;  // someone else created it meanwhile; inspect theirs
    problem = "the file cannot be created (" + std::string(std::strerror(err)) + ")";
    return false;
  }
  SyncFolderOf(path);
  return true;
}

bool MoveAside(const std::string& path, std::string& movedTo, std::string& problem) {
  std::error_code ec;
  for (int n = 1; n <= kMaxCorruptCopies; ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    bool taken = fs::exists(candidate, ec);
    for (const char* sidecar : kSidecars) taken = taken || fs::exists(candidate + sidecar, ec);
    if (taken) continue;
    int err = RenameNoReplace(path, candidate);
    if (err == EEXIST) continue;
    if (err != 0) {
      problem = "cannot be moved aside (" + std::string(std::strerror(err)) + ")";
      return false;
    }
    // A journal left next to a fresh store would be played back into it.
    for (const char* sidecar : kSidecars) {
      if (!fs::exists(path + sidecar, ec)) continue;
      err = RenameNoReplace(path + sidecar, candidate + sidecar);
      if (err != 0) {
        problem = "was moved aside to '" + candidate + "' but its '" + sidecar +
                  "' file cannot be (" + std::strerror(err) + ")";
        return false;
      }
    }
    SyncFolderOf(path);
    movedTo = std::move(candidate);
    return true;
  }
  problem = "cannot be moved aside (no free name up to .corrupt-" +
            std::to_string(kMaxCorruptCopies) + ")";
  return false;
}

}  // namespace scramble::prefs_file

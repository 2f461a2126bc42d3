#pragma once
/// The device preference store: one SQLite file per profile.
///
/// Every Set, Delete and DeleteAll is its own transaction, committed and synced to disk before
/// the call returns, so a killed process or a power cut loses at most the call in progress and
/// never leaves the file damaged. Values keep their kind (int, float, string) and read back
/// bit for bit. The store reads the whole file once when it opens and answers reads from
/// memory; it assumes it is the only writer of its file while it lives.

#include "platform/prefs.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace scramble {

class SqlitePrefsStore final : public PrefsStore {
 public:
  /// Receives one line per problem with the file, naming the file and what went wrong.
  using ErrorLog = std::function<void(const std::string&)>;

  /// Opens the store file at `path`, creating it (with a fresh, empty store) when missing.
  /// Never fails:
  /// - a file that is damaged or not a preference store (not SQLite, empty, another
  ///   application's database) is logged and moved aside to "<path>.corrupt-<n>" (the first
  ///   free n from 1, never overwriting an earlier one), and an empty store takes its place;
  /// - a location that cannot be written (missing or read-only folder, read-only file, file
  ///   written by a newer version) is logged and the returned store keeps values in memory
  ///   for the session, starting with whatever the file held if it could be read.
  /// `logError` may be empty. It is called only during Open and when a later write fails.
  static std::unique_ptr<PrefsStore> Open(const std::string& path, ErrorLog logError);

  ~SqlitePrefsStore() override;
  SqlitePrefsStore(const SqlitePrefsStore&) = delete;
  SqlitePrefsStore& operator=(const SqlitePrefsStore&) = delete;

  std::optional<PrefValue> Get(std::string_view key) const override;
  /// When the write fails (disk full, file removed), logs it and keeps the value for the
  /// session; from then on the store writes nothing more to its file, which keeps every value
  /// written before the failure.
  void Set(std::string_view key, PrefValue value) override;
  bool Has(std::string_view key) const override;
  void Delete(std::string_view key) override;
  void DeleteAll() override;

  /// The SQLite application id our files carry ('SCPF'): a database without it is foreign.
  static constexpr int kApplicationId = 0x53435046;
  /// The schema version our files carry; a file with a higher one is left untouched.
  static constexpr int kSchemaVersion = 1;

 private:
  struct Statements;
  SqlitePrefsStore(sqlite3* db, std::string path, ErrorLog logError,
                   std::unique_ptr<Statements> statements,
                   std::map<std::string, PrefValue, std::less<>> values);
  /// Steps a bound write; on failure logs `action` and turns into a memory-only store.
  void Run(sqlite3_stmt* statement, const std::string& action);

  sqlite3* db_;
  std::string path_;
  ErrorLog logError_;
  std::unique_ptr<Statements> statements_;
  std::map<std::string, PrefValue, std::less<>> values_;
};

}  // namespace scramble

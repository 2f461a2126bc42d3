#pragma once
// The preference store's file: creating a complete empty one, inspecting what is there, and
// moving a damaged one aside. Used by SqlitePrefsStore alone.

#include "platform/prefs.h"
#include "runtime/prefs/SqlitePrefsStore.h"
#include "sqlite/Sqlite.h"

#include <map>
#include <string>

namespace scramble::prefs_file {

using Values = std::map<std::string, PrefValue, std::less<>>;

/// One problem line per call, always naming the file.
class Reporter {
 public:
  Reporter(const std::string& path, const SqlitePrefsStore::ErrorLog& log) : path_(path), log_(log) {}
  void operator()(const std::string& problem) const {
    if (log_) log_("Preferences file '" + path_ + "': " + problem);
  }

 private:
  const std::string& path_;
  const SqlitePrefsStore::ErrorLog& log_;
};

/// What opening an existing file found.
struct Inspection {
  enum class Verdict { Store, Damaged, Unwritable } verdict = Verdict::Damaged;
  std::string problem;
  Values values;
  sqlite::Db db;  // open and valid when Store
};

/// Opens the file at `path` and reads it whole: a store of ours that can be written, a
/// damaged or foreign file (nothing kept), or one that cannot be written (what could be read).
Inspection Inspect(const std::string& path, const Reporter& report);

/// Creates a complete, empty store at `path`, which must not exist. The store is built under a
/// temporary name and renamed into place, so a process killed while creating leaves either no
/// store or a whole one, never an empty file.
bool CreateFresh(const std::string& path, std::string& problem);

/// Moves a damaged store (and any journal it left) to the first free "<path>.corrupt-<n>".
bool MoveAside(const std::string& path, std::string& movedTo, std::string& problem);

}  // namespace scramble::prefs_file

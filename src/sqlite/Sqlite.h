#pragma once
/// The SQLite wrapper of every store on SQLite (the device preferences, the backend): owned
/// connections and statements, binding and reading text, and failure texts.
///
/// Thin on purpose: callers still speak SQLite's own calls and result codes; these only close
/// what was opened, whichever way a call ends, and read text without its pitfalls.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace scramble::sqlite {

/// An open connection (or none), closed when it goes.
struct Db {
  sqlite3* handle = nullptr;
  Db() = default;
  Db(Db&& other) noexcept : handle(other.release()) {}
  Db& operator=(Db&& other) noexcept {
    if (this != &other) {
      sqlite3_close_v2(handle);
      handle = other.release();
    }
    return *this;
  }
  ~Db() { sqlite3_close_v2(handle); }
  sqlite3* release() { return std::exchange(handle, nullptr); }
};

/// A prepared statement (or none), finalised when it goes: before its connection closes.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(handle); }
  sqlite3_stmt* release() { return std::exchange(handle, nullptr); }
};

/// One use of a kept statement: binds through it, and resets the statement and clears its
/// bindings when the scope ends, whichever way it ends.
struct Use {
  sqlite3_stmt* s;
  explicit Use(sqlite3_stmt* statement) : s(statement) {}
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  ~Use() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  void Text(int index, std::string_view value);
  void Real(int index, double value) { sqlite3_bind_double(s, index, value); }
  void Int(int index, std::int64_t value) { sqlite3_bind_int64(s, index, value); }
};

/// Text of a failure: SQLite's message for the connection, or the code's text.
std::string Describe(sqlite3* db, int rc);

/// Whether a result code says the file is damaged or not a database at all.
bool IsDamage(int rc);

/// Binds text (copied); an empty view binds the empty text, never NULL.
void BindText(sqlite3_stmt* statement, int index, std::string_view text);

/// A column's text with its length (text may hold zero bytes); NULL reads as empty.
std::string ColumnText(sqlite3_stmt* statement, int column);

/// Runs a statement that returns one integer (a pragma, a count); the result code, or
/// SQLITE_OK with `out` set. No row at all counts as damage (SQLITE_CORRUPT).
int QueryInt(sqlite3* db, const char* sql, std::int64_t& out);

}  // namespace scramble::sqlite

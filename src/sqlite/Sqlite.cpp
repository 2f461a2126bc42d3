/*
 * Implements the text, error and single-value helpers that sit on top of SQLite's own calls.
 */
#include "sqlite/Sqlite.h"

#include <cstring>

namespace scramble::sqlite {

void Use::Text(int index, std::string_view value) { BindText(s, index, value); }

std::string Describe(sqlite3* db, int rc) {
  const char* message = db ? sqlite3_errmsg(db) : nullptr;
  // "not an error" is SQLite's text for success: the connection then has no failure recorded, so
  // the text comes from rc instead.
  if (!message || !*message || std::strcmp(message, "not an error") == 0) message = sqlite3_errstr(rc);
  return message;
}

bool IsDamage(int rc) {
  // Extended codes keep the primary code in their low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // A null pointer would bind NULL; an empty view may carry one.
  sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  // Asked after the text, because reading the text may convert the value and change its length.
  int bytes = sqlite3_column_bytes(statement, column);
  return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

int QueryInt(sqlite3* db, const char* sql, std::int64_t& out) {
  // Finalised on every return; after a failed prepare the handle is null, which SQLite ignores.
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s.handle, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(s.handle);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
  out = sqlite3_column_int64(s.handle, 0);
  return SQLITE_OK;
}

}  // namespace scramble::sqlite

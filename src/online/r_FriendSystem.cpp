/*
 * Keeps the friends in memory and stores them as text in the preference store. Adding or deleting
 * saves the whole list at once through `Encode`; `Load` reads it back through `Decode`. Presence
 * and room codes are held in memory only. The identifier is the key throughout, so two friends may
 * share a name.
 */
#include "online/r_FriendSystem.h"

#include "platform/prefs.h"

#include <algorithm>

namespace scramble {

namespace {

// One friend per line, "identifier;name", with "%", ";" and control characters as %XX.
std::string Escape(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so bytes from 0x80 up pass unchanged instead of counting as negative and below 0x20.
  // ";" is 0x3B and becomes "%3B".
  for (unsigned char c : s) {
    if (c == '%' || c == ';' || c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must be present: "%3" fails, while "%3B" gives 3 * 16 + 11 = 59, which is ";".
    // On failure `out` may hold a partial result.
    if (i + 2 >= s.size() || Hex(s[i + 1]) < 0 || Hex(s[i + 2]) < 0) return false;
    out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
    i += 2;
  }
  return true;
}

}  // namespace

void r_FriendSystem::AddFriend(const std::string& _username, const std::string& _guid) {
  // A listed identifier keeps its old name; a full list ignores the new friend.
  if (GetUserDetails(_guid)) return;
  if (m_Friends.size() >= kMaxFriends) return;
  m_Friends.emplace_back(_username, _guid);
  Save();
}

void r_FriendSystem::DeleteFriend(const std::string& _guid) {
  auto it = std::find_if(m_Friends.begin(), m_Friends.end(), [&](const r_UserAccount& a) { return a.m_UserGUID == _guid; });
  if (it == m_Friends.end()) return;
  m_Friends.erase(it);
  Save();
}

void r_FriendSystem::UpdateStatus(const std::string& _guid, bool _status, const std::string& _roomCode) {
  if (r_UserAccount* a = GetUserDetails(_guid)) {
    a->m_Status = _status;
    // Going offline clears the room code, so the friend's row offers no join. Nothing is saved, as
    // `Encode` writes neither value.
    a->m_RoomCode = _status ? _roomCode : std::string();
  }
}

// The pointer refers into `m_Friends` and must not be kept across an add or delete.
r_UserAccount* r_FriendSystem::GetUserDetails(const std::string& _guid) {
  for (r_UserAccount& a : m_Friends) {
    if (a.m_UserGUID == _guid) return &a;
  }
  return nullptr;
}

void r_FriendSystem::Load() {
  if (!PlayerPrefs::HasKey(m_PrefsFriendsKey)) return;
  m_Friends = Decode(PlayerPrefs::GetString(m_PrefsFriendsKey));
}

void r_FriendSystem::Save() const { PlayerPrefs::SetString(m_PrefsFriendsKey, Encode(m_Friends)); }

std::string r_FriendSystem::Encode(const std::vector<r_UserAccount>& friends) {
  std::string out;
  for (const r_UserAccount& a : friends) out += Escape(a.m_UserGUID) + ";" + Escape(a.m_Username) + "\n";
  return out;
}

std::vector<r_UserAccount> r_FriendSystem::Decode(const std::string& text) {
  std::vector<r_UserAccount> out;
  std::size_t start = 0;
  while (start < text.size() && out.size() < kMaxFriends) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // Moves on before the checks below, so a skipped line cannot stall the loop. A last line
    // without a newline ends it too.
    start = end + 1;
    // The first ";" is the separator, because `Escape` encodes those inside the fields.
    const std::size_t sep = line.find(';');
    if (sep == std::string_view::npos) continue;
    std::string guid, name;
    // A damaged line or an empty identifier loses that one friend, not the rest of the list.
    if (!Unescape(line.substr(0, sep), guid) || !Unescape(line.substr(sep + 1), name) || guid.empty()) continue;
    const bool listed = std::any_of(out.begin(), out.end(), [&](const r_UserAccount& a) { return a.m_UserGUID == guid; });
    if (!listed) out.emplace_back(name, guid);
  }
  return out;
}

}  // namespace scramble

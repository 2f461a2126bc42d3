// The maps of `--maps`: names or indices resolved against the game's map pool, checked as the
// lobby checks the maps of a room.

#include "content/GameContent.h"
#include "match/GameModeHandler.h"
#include "match/LobbyNetworkingManager.h"
#include "match/RoundMap.h"
#include "sim/SimOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace scramble::sim {

namespace {
std::string Lower(std::string_view text) {
  std::string out(text);
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF,
  // which a plain char can hold for non-ASCII bytes.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}
}  // namespace

// Loads the map pool in a temporary world, then turns each entry into an index, trying a number
// before a name. The first bad entry fills error and ends the call with nullopt.
std::optional<std::vector<std::uint8_t>> ResolveMaps(const std::vector<std::string>& names, std::string& error) {
  WorldSettings settings;
  settings.name = "maps";
  settings.content = content::MakeGameContent();
  World world(std::move(settings));
  World::Scope scope(world);

  std::vector<Template> pool;
  for (int i = 0;; ++i) {
    Template map = Resources::Load(MapTemplatePath(i));
    // The first missing template ends the pool, so a position in pool is also the map's index.
    if (!map) break;
    pool.push_back(map);
  }
  auto known = [&] {
    std::string list;
    for (std::size_t i = 0; i < pool.size(); ++i) {
      const GameModeHandler* rules = pool[i].Peek<GameModeHandler>();
      list += (i ? ", " : "") + std::to_string(i) + " \"" + (rules ? rules->MapName : std::string("?")) + "\"";
    }
    return list;
  };

  ByteArray modes;
  for (const std::string& name : names) {
    int index = -1;
    auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), index);
    // The number must use up the whole text: "3" is index 3, while "3x" is looked up as a name.
    // "-1" parses fully and falls to the range check.
    if (failed != std::errc() || end != name.data() + name.size()) {
      index = -1;
      for (std::size_t i = 0; i < pool.size() && index < 0; ++i) {
        const GameModeHandler* rules = pool[i].Peek<GameModeHandler>();
        if (rules && Lower(rules->MapName) == Lower(name)) index = static_cast<int>(i);
      }
      if (index < 0) {
        error = "--maps: no map is called \"" + name + "\" (maps: " + known() + ")";
        return std::nullopt;
      }
    }
    // An index over 255 would wrap in the byte stored below: 256 would become 0.
    if (index < 0 || index >= static_cast<int>(pool.size()) || index > 255) {
      error = "--maps: no map has index " + name + " (maps: " + known() + ")";
      return std::nullopt;
    }
    modes.push_back(static_cast<std::uint8_t>(index));
  }
  // Checks the list as a whole, once each entry is known to be in the pool.
  if (std::string problem = LobbyNetworkingManager::CheckModes(modes, pool); !problem.empty()) {
    error = "--maps: " + problem;
    return std::nullopt;
  }
  return modes;
}

}  // namespace scramble::sim

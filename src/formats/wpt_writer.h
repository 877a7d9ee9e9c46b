#pragma once
// OziExplorer waypoint file (WPT 1.1): the user's relief and fish marks.
#include <cstdint>
#include <string>
#include <string_view>

namespace sondrex {

// The two kinds of mark. Their codes are the waypoints' background colours
// (Windows colour values, red in the low byte) and the window's request codes.
enum class WptKind : int32_t { Relief = 65535, Fish = 16776960 };

// What the map program is told about a mark besides its position.
struct WptStyle {
  int32_t symbol;
  int32_t pointerDirection;
  int32_t backColour;
};
WptStyle WptStyleOf(WptKind kind);
// The kind of a request code, or false for any other code.
bool WptKindOf(int32_t requestCode, WptKind& kind);

// Lines 1 to 4, each ending in CR LF.
std::string WptHeader();

// One record line with its CR LF; lat/lon are degree texts as the point file
// writes them, description "scan speedtext".
std::string WptRecord(int32_t number, std::string_view name, std::string_view lat,
                      std::string_view lon, WptKind kind, std::string_view description);

}  // namespace sondrex

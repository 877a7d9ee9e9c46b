/*
 * Builds the text of a waypoint file: the header lines and one line per mark. A request code is
 * first mapped to a kind, and the kind then decides symbol, pointer direction and background
 * colour in the record.
 */
#include "formats/wpt_writer.h"

#include <cstdio>

namespace sondrex {

// The values stand in the order of the struct: symbol, pointer direction, background colour, the
// last being the kind's own code.
WptStyle WptStyleOf(WptKind kind) {
  if (kind == WptKind::Fish) return {23, 2, static_cast<int32_t>(WptKind::Fish)};
  return {70, 0, static_cast<int32_t>(WptKind::Relief)};
}

// On false, kind is left as the caller set it.
bool WptKindOf(int32_t requestCode, WptKind& kind) {
  if (requestCode == static_cast<int32_t>(WptKind::Relief)) {
    kind = WptKind::Relief;
    return true;
  }
  if (requestCode == static_cast<int32_t>(WptKind::Fish)) {
    kind = WptKind::Fish;
    return true;
  }
  return false;
}

std::string WptHeader() {
  return "OziExplorer Waypoint File Version 1.1\r\n"
         "WGS 84\r\n"
         "Reserved 2\r\n"
         "garmin\r\n";
}

std::string WptRecord(int32_t number, std::string_view name, std::string_view lat,
                      std::string_view lon, WptKind kind, std::string_view description) {
  // Fixed date 41569.5, status 0, display format 3, foreground 0; symbol,
  // background colour and pointer padded to the field widths OziExplorer
  // itself writes.
  const WptStyle style = WptStyleOf(kind);
  char styleText[64], pointerText[16];
  std::snprintf(styleText, sizeof styleText, ",41569.5000000,%3d, 0, 3,         0,%10d,#",
                static_cast<int>(style.symbol), static_cast<int>(style.backColour));
  // Kept apart from the style text because the description stands between the two.
  std::snprintf(pointerText, sizeof pointerText, ",%2d", static_cast<int>(style.pointerDirection));
  std::string s = std::to_string(number);
  s += ',';
  // Texts go in unchanged, so a comma in one would begin a new field.
  s += name;
  s += ",  ";
  s += lat;
  s += ",  ";
  s += lon;
  s += styleText;
  s += description;
  s += pointerText;
  s += ", 0,    0,     -0, 6, 0,17,0,10.0,2,,,,240\r\n";
  return s;
}

}  // namespace sondrex

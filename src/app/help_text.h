#pragma once
// The mini help file that the help button writes beside the program.
#include <cstdint>
#include <string>

namespace sondrex {

struct HelpSystemInfo {
  int osMajor = 0;
  int osMinor = 0;
  int32_t systemLangId = 0;
  int32_t userLangId = 0;
  std::string fontName;  // of the depth-correction label
  int charset = 0;       // 204 Cyrillic, 0 Western
};

// The language block of `langId` (none for an unknown identifier), three line
// ends, the three system lines. CR LF line ends; the writer adds the last one.
std::string HelpText(int32_t langId, const HelpSystemInfo& info);

}  // namespace sondrex

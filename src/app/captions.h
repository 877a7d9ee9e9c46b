#pragma once
// Captions and tooltips of the window's controls in the three languages.
#include <cstdint>
#include <string_view>
#include <vector>

namespace sondrex {

enum class CaptionProperty { Caption, ToolTip };

struct CaptionRow {
  const char* control;
  CaptionProperty property;
  const char* rus;
  const char* eng;
  const char* deu;
  // The column of a language; nullptr for any other identifier.
  const char* text(int32_t langId) const;
};

const std::vector<CaptionRow>& CaptionTable();

// The German tooltip of the rounding box sits on its label; the box keeps the
// tooltip it had.
std::string_view CaptionTarget(const CaptionRow& row, int32_t langId);

}  // namespace sondrex

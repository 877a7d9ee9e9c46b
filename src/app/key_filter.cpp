/*
 * Matches a field's name against two short lists, one letting digits and a minus through, the
 * other digits alone, both with backspace.
 */
#include "app/key_filter.h"

#include "core/controls.h"

namespace sondrex {

namespace {
bool IsOneOf(std::string_view field, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (field == n) return true;
  return false;
}
}  // namespace

// Judges one character without its position or the text around it.
bool KeyAllowed(std::string_view field, char32_t ch) {
  const bool digit = ch >= U'0' && ch <= U'9';
  if (IsOneOf(field, {ctl::DepthSm, ctl::DucerX, ctl::DucerY})) return digit || ch == U'-' || ch == kBackspace;
  if (IsOneOf(field, {ctl::DepthDiff, ctl::MaxDiff, ctl::MaxSide, ctl::MaxGrad})) return digit || ch == kBackspace;
  return true;
}

int TypedLengthLimit(std::string_view field) { return field == ctl::MaxProc ? 2 : 0; }

}  // namespace sondrex

#pragma once
// Which typed characters the numeric fields accept.
#include <string_view>

namespace sondrex {

constexpr char32_t kBackspace = 8;

// True when `ch`, typed into the field `field`, is kept. Fields without a
// filter accept everything.
bool KeyAllowed(std::string_view field, char32_t ch);

// Characters the user can type into a field; 0 for no limit.
int TypedLengthLimit(std::string_view field);

}  // namespace sondrex

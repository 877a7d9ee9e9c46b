#include "app/key_filter.h"

#include "core/settings.h"

namespace sondrex {

// The settings table says what each number field lets a user type.
bool KeyAllowed(std::string_view field, char32_t ch) {
  const SettingKey* key = FindSettingKey(field);
  if (!key || !key->number || !key->number->typed || ch == kBackspace) return true;
  return ch < 128 && std::string_view(key->number->typed).find(static_cast<char>(ch)) != std::string_view::npos;
}

int TypedLengthLimit(std::string_view field) {
  const SettingKey* key = FindSettingKey(field);
  return key && key->number ? key->number->typedLength : 0;
}

}  // namespace sondrex

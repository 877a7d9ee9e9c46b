#pragma once
// The keys of the settings file, their built-in values, and the conversion
// of the window's field texts into JobSettings.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/job_state.h"

namespace sondrex {

class Host;

enum class KeyKind { Text, CheckBox, ScrollBar, Channel, Language, Hidden };

struct SettingKey {
  const char* name;
  KeyKind kind;
  const char* builtIn;
  const char* meaning;
};

// The 31 keys of section "Main" in the order the window writes them, then the
// two values that are not kept (UseRad, ViewOzi).
const std::vector<SettingKey>& SettingKeys();
const SettingKey* FindSettingKey(std::string_view name);  // case-insensitive
// A control a job may read or set through the host: a key above or the speed box.
bool IsControlName(std::string_view name);

// Reads a number as the window's fields are read; `point` is the decimal
// point of the system's number conversion.
using NumberReader = bool (*)(std::string_view text, double& value);
bool ReadNumberDot(std::string_view text, double& value);
// The window's fields: "." or "," as the decimal point, whatever the locale,
// so a number typed under any regional setting reads as typed.
bool ReadNumberAnyPoint(std::string_view text, double& value);

// The echogram job's delay in ms from the text of `DefSlp`: its whole number,
// at least 100 (empty or not a number: 100); for the 3D channel (9) divided by
// 50, ties to even. Throws Failure(6, "Overflow") beyond 32 bits.
int32_t EchoDelayMs(std::string_view defSlp, uint8_t channel);

// Converts the fields in the order of the table. A DepthSm that is neither
// empty nor a number throws Failure(13, "Type mismatch").
JobSettings ConvertJobSettings(const Host& host, NumberReader read);

}  // namespace sondrex

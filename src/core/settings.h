#pragma once
// The keys of the settings file, their built-in values, and the conversion
// of the window's field texts into JobSettings.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/job_state.h"

namespace sondrex {

class Host;

// The contrast scroll bar's range.
constexpr int kContrastLow = -100;
constexpr int kContrastHigh = 50;

enum class KeyKind { Text, CheckBox, ScrollBar, Channel, Language, Hidden };

// A text key that holds a number: the range a job can use, and what the
// window's field lets a user type (its key filter).
struct NumberField {
  double low;
  double high;
  const char* typed;  // the characters a user can type; nullptr: any
  int typedLength;    // at most so many characters are typed; 0: no limit
  bool pointOnly = false;  // the job reads it with "." as the decimal point only
};

struct SettingKey {
  const char* name;
  KeyKind kind;
  const char* builtIn;
  const char* meaning;
  const NumberField* number = nullptr;  // text keys that hold a number
};

// The 31 keys of section "Main" in the order the window writes them, then the
// two values that are not kept (UseRad, ViewOzi).
const std::vector<SettingKey>& SettingKeys();
const SettingKey* FindSettingKey(std::string_view name);  // case-insensitive
// A control a job may read or set through the host: a key above or the speed box.
bool IsControlName(std::string_view name);

// Why the command line (--set and --settings alike) refuses a value of a key;
// nothing when the key takes it. An empty number field is taken: the job then
// uses its default. The channel and the language are checked where they are read.
struct SettingProblem {
  bool notNumber;      // else beyond what the key takes
  std::string reason;  // "not a number", "takes 0 to 99", "a check box takes 0 or 1"
};
std::optional<SettingProblem> SettingValueProblem(const SettingKey& key, std::string_view value);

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

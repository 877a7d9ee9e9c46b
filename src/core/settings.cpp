/*
 * Holds one table of setting keys and the rules that turn their texts into numbers. The table
 * drives lookup by name and the refusal of values, where each numeric text key points to its own
 * range. Conversion for a job is a separate path: it reads the texts from the host's controls
 * through the reader the caller passes, turns centimetres into metres and degrees into radians,
 * and does not consult the table's ranges. Most unreadable fields fall back quietly there, but
 * DepthSm and overflowing numbers throw.
 */
#include "core/settings.h"

#include <cmath>

#include "core/controls.h"
#include "core/host.h"
#include "base/failure.h"
#include "base/text.h"
#include "geo/numeric.h"

namespace sondrex {

namespace {

// The largest finite float. RangeText also takes it as the sign of an open upper end, so a field
// limited only by its storage gets a message without a huge number.
constexpr double kFloatMax = 3.4028234663852886e38;  // a job holds these fields in 32-bit floats
constexpr double kInt32Max = 2147483647;
constexpr const char* kDigits = "0123456789";
constexpr const char* kSignedDigits = "0123456789-";

// Distances, depths and angles that cannot be negative; the window's field
// takes digits only.
constexpr NumberField kUnsignedTyped{0, kFloatMax, kDigits, 0};
// Offsets and corrections either way.
constexpr NumberField kSignedTyped{-kFloatMax, kFloatMax, kSignedDigits, 0};
constexpr NumberField kUnsigned{0, kFloatMax, nullptr, 0};
// The last value sets pointOnly: "1,5" counts as a number at first, then is refused because of its
// comma.
constexpr NumberField kScanIndex{0, kInt32Max, nullptr, 0, true};  // the crop interval
constexpr NumberField kDelay{0, kInt32Max, nullptr, 0};
// The length of two limits typing only; a value given as text is held to 99 by the range.
constexpr NumberField kPercent{0, 99, nullptr, 2};  // two characters

}  // namespace

// Built on the first call and never changed afterwards, so pointers to its entries stay valid
// until the program ends. The order of the rows matters: settings are read, checked and written in
// it, and the first failure reported depends on it.
const std::vector<SettingKey>& SettingKeys() {
  static const std::vector<SettingKey> keys = {
      {ctl::Source, KeyKind::Text, "", "source file path"},
      {ctl::TargetPath, KeyKind::Text, "", "target folder (the command line's default: the current folder)"},
      {ctl::TargetName, KeyKind::Text, "", "base name of the target files (empty: the source's name)"},
      {ctl::DepthMP, KeyKind::Text, "", "POI type written into MP files (empty: 0x1000)"},
      {ctl::MaxDiff, KeyKind::Text, "300", "distance of too distant points, m", &kUnsignedTyped},
      {ctl::DistDiff, KeyKind::Text, "1", "minimum distance between points, m", &kUnsigned},
      {ctl::MaxGrad, KeyKind::Text, "5", "limit of the change of the rotation angle for 3D, degrees", &kUnsignedTyped},
      {ctl::DepthDiff, KeyKind::Text, "10", "minimum depth difference, cm", &kUnsignedTyped},
      {ctl::DepthSm, KeyKind::Text, "", "depth correction, cm (may be negative)", &kSignedTyped},
      {ctl::DefLvl, KeyKind::Text, "1000", "threshold of the calculated depth, cm", &kUnsigned},
      {ctl::DefSlp, KeyKind::Text, "100", "pause on a defect / scrolling speed, ms", &kDelay},
      {ctl::ScanSkip, KeyKind::Text, "", "first scan to process", &kScanIndex},
      {ctl::ScanCut, KeyKind::Text, "", "last scan to process", &kScanIndex},
      {ctl::DucerX, KeyKind::Text, "", "transducer to starboard of the GPS antenna, cm (negative: port)",
       &kSignedTyped},
      {ctl::DucerY, KeyKind::Text, "", "transducer ahead of the GPS antenna, cm (negative: behind)", &kSignedTyped},
      {ctl::MaxSide, KeyKind::Text, "", "limit of sidescan distance for 3D, m", &kUnsignedTyped},
      {ctl::MaxProc, KeyKind::Text, "80", "limit of sidescan distance for 3D, %", &kPercent},
      {ctl::EhoSens, KeyKind::ScrollBar, "0", "echogram contrast, -100 to 50"},
      {ctl::MakeCut, KeyKind::CheckBox, "0", "crop the echogram into a new file (0/1)"},
      {ctl::HideCut, KeyKind::CheckBox, "0", "remove coordinates in the cropped echogram (0/1)"},
      {ctl::SaveGraf, KeyKind::CheckBox, "0", "save defective graphs automatically (0/1)"},
      {ctl::UseBeep, KeyKind::CheckBox, "0", "beep on scans with fish (0/1)"},
      {ctl::UseDcm, KeyKind::CheckBox, "1", "round depths to decimetres (0/1)"},
      {ctl::UseMet, KeyKind::CheckBox, "0", "hidden box \"to meters\"; nothing reads it (0/1)"},
      {ctl::UseRev, KeyKind::CheckBox, "0", "transducer mounted backwards (0/1)"},
      {ctl::UseHead, KeyKind::CheckBox, "1", "use heading instead of course (0/1)"},
      {ctl::UseXYZ, KeyKind::CheckBox, "0", "output order XYZ instead of YXZ (0/1)"},
      {ctl::UseUTM, KeyKind::CheckBox, "0", "output WGS84 UTM (0/1)"},
      {ctl::MakeGraf, KeyKind::CheckBox, "1", "display graphs of echograms (0/1; the command line's default: 0)"},
      {ctl::UseEho, KeyKind::Channel, "2", "selected channel 0, 2, 5 or 9 as --channel takes it (a settings file's value is not read)"},
      {ctl::DefLang, KeyKind::Language, "", "interface language RUS, ENG or DEU (see --lang)"},
      {ctl::UseRad, KeyKind::Hidden, "0", "cropping writes the heading as course, \"Track Course = Heading\" (0/1)"},
      {ctl::ViewOzi, KeyKind::Hidden, "0", "show track and points in OziExplorer (0/1)"},
  };
  return keys;
}

// The result points into the static table, so the caller must not free it and may keep it; nullptr
// means no such key.
const SettingKey* FindSettingKey(std::string_view name) {
  for (const SettingKey& k : SettingKeys()) {
    if (EqualsNoCase(k.name, name)) return &k;
  }
  return nullptr;
}

// Compares letter case exactly, unlike FindSettingKey, so a name spelt in another case is found
// there but is no control name here.
bool IsControlName(std::string_view name) {
  if (name == ctl::SPD) return true;
  for (const SettingKey& k : SettingKeys())
    if (name == k.name) return true;
  return false;
}

namespace {

std::string RangeText(const NumberField& f) {
  const auto whole = [](double v) { return std::to_string(static_cast<long long>(v)); };
  // This test must come before the conversion to long long, which cannot hold a limit of 3.4e38.
  // The percent field passes it and gives "takes 0 to 99".
  if (f.high >= kFloatMax) return f.low >= 0 ? "takes no negative number" : "takes a number within ±3.4e38";
  return "takes " + whole(f.low) + " to " + whole(f.high);
}

}  // namespace

// Separates text that is no number from a number the key cannot take, because callers report the
// two with different failure codes. For MaxProc, "abc" is the first kind and "100" the second, as
// it exceeds 99.
std::optional<SettingProblem> SettingValueProblem(const SettingKey& key, std::string_view value) {
  double v = 0;
  // The window reads both decimal points; no "nan", "inf" nor a unit.
  const bool number = ReadNumberAnyPoint(value, v) && std::isfinite(v);
  const SettingProblem notNumber{true, "not a number"};
  switch (key.kind) {
    case KeyKind::Text:
      // A text key without a NumberField, such as a path, takes any text.
      if (!key.number || Trim(value).empty()) return std::nullopt;
      if (!number) return notNumber;
      if (key.number->pointOnly && !ReadNumberDot(value, v))
        return SettingProblem{true, "not a number: this field takes \".\" as the decimal point"};
      if (v < key.number->low || v > key.number->high) return SettingProblem{false, RangeText(*key.number)};
      return std::nullopt;
    case KeyKind::CheckBox:
    case KeyKind::Hidden:
      // Ticked or not: the window's third, grey state (2) would only read as
      // "not ticked".
      if (value == "0" || value == "1") return std::nullopt;
      // The comparison is by text, so "1.0" is refused too, but as a number beyond what the box
      // takes.
      return SettingProblem{!number, "a check box takes 0 or 1"};
    case KeyKind::ScrollBar:
      if (!number) return notNumber;
      // Rounding comes before the comparison, as the load rounds as well: "50.4" becomes 50 and
      // passes, "50.6" becomes 51 and is refused.
      if (std::nearbyint(v) < kContrastLow || std::nearbyint(v) > kContrastHigh)
        return SettingProblem{
            false, "the contrast takes " + std::to_string(kContrastLow) + " to " + std::to_string(kContrastHigh)};
      return std::nullopt;
    case KeyKind::Channel:
    case KeyKind::Language:
      return std::nullopt;
  }
  return std::nullopt;
}

bool ReadNumberDot(std::string_view text, double& value) { return ParseDecimal(text, value, '.'); }

bool ReadNumberAnyPoint(std::string_view text, double& value) {
  // One comma anywhere makes the comma the decimal point for the whole text: "2,5" reads as 2.5.
  if (text.find(',') == std::string_view::npos) return ParseDecimal(text, value, '.');
  return ParseDecimal(text, value, ',');
}

int32_t EchoDelayMs(std::string_view defSlp, uint8_t channel) {
  constexpr double kLeastMs = 100;
  constexpr double k3dDivisor = 50;
  constexpr uint8_t k3dChannel = 9;
  double v = 0;
  const double whole = ReadNumberAnyPoint(defSlp, v) ? std::nearbyint(v) : kLeastMs;
  // The limits are tested before the lower bound is applied, so -3000000000 throws instead of
  // turning into 100. Written as a negated range, the test also throws for a value that is not a
  // number, which fails both comparisons.
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) throw Failure(kFailOverflow, "Overflow");
  double delay = whole < kLeastMs ? kLeastMs : whole;
  // The minimum of 100 is applied before the division, so channel 9 never gets less than 2. "250"
  // gives 5, and "125" gives 2.5, which rounds to 2.
  if (channel == k3dChannel) delay = std::nearbyint(delay / k3dDivisor);
  return static_cast<int32_t>(delay);
}

namespace {

// Text the reader does not take counts as 0, without a message. The division is done in double
// before narrowing: "10" with divisor 100 gives 0.1.
float FieldOr0(const Host& host, const char* name, NumberReader read, double divisor) {
  double v = 0;
  if (!read(host.control(name), v)) return 0;
  return static_cast<float>(v / divisor);
}

}  // namespace

// Reads the controls afresh on each call and changes none of them. The order of the steps decides
// which failure is thrown when several fields are bad: DepthSm comes before MaxProc.
JobSettings ConvertJobSettings(const Host& host, NumberReader read) {
  JobSettings s;
  {
    const std::string text = host.control(ctl::DepthSm);
    double v = 0;
    // Empty text leaves v at 0, meaning no correction. Other text must be a number, so a mistyped
    // correction stops the job instead of being dropped; "-25" gives -0.25 m.
    if (!text.empty() && !read(text, v)) throw Failure(kFailTypeMismatch, "Type mismatch");
    s.DepthSm = static_cast<float>(v / 100);
  }
  s.DepthDiff = FieldOr0(host, ctl::DepthDiff, read, 100);
  s.DistDiff = FieldOr0(host, ctl::DistDiff, read, 1);
  s.MaxDiff = FieldOr0(host, ctl::MaxDiff, read, 1);
  s.MaxSide = FieldOr0(host, ctl::MaxSide, read, 1);
  {
    double v = 0;
    if (read(host.control(ctl::MaxProc), v)) {
      const double r = std::nearbyint(v);
      // The limits are checked after rounding and before the cast, since a 16-bit field cannot
      // hold more. Unreadable text skips the block and keeps the default of JobSettings.
      if (r < -32768 || r > 32767) throw Failure(kFailOverflow, "Overflow");
      s.MaxProc = static_cast<int16_t>(r);
    }
  }
  {
    double v = 0;
    // Degrees become radians: "5" gives about 0.0873.
    if (read(host.control(ctl::MaxGrad), v)) s.MaxGrad = static_cast<float>(v * kPi / 180);
  }
  {
    double v = 0;
    if (read(host.control(ctl::DucerX), v)) s.DucerX = static_cast<float>(v / 100);
    v = 0;
    if (read(host.control(ctl::DucerY), v)) s.DucerY = static_cast<float>(v / 100);
  }
  // Turns the two offsets into a distance and an angle. 30 cm to starboard and 40 cm ahead give
  // 0.5 m. With both at zero the defaults stay and no angle is asked for, as a zero offset has no
  // direction.
  if (s.DucerX != 0 || s.DucerY != 0) {
    const double x = s.DucerX, y = s.DucerY;
    s.OffsetDistance = std::sqrt(x * x + y * y);
    s.OffsetAzimuth = Atan2(x, y);
  }
  return s;
}

}  // namespace sondrex

#include "core/settings.h"

#include <cmath>

#include "core/host.h"
#include "base/failure.h"
#include "base/text.h"
#include "geo/numeric.h"

namespace sondrex {

const std::vector<SettingKey>& SettingKeys() {
  static const std::vector<SettingKey> keys = {
      {"Source", KeyKind::Text, "", "source file path"},
      {"TargetPath", KeyKind::Text, "", "target folder (the command line's default: the current folder)"},
      {"TargetName", KeyKind::Text, "", "base name of the target files (empty: the source's name)"},
      {"DepthMP", KeyKind::Text, "", "POI type written into MP files (empty: 0x1000)"},
      {"MaxDiff", KeyKind::Text, "300", "distance of too distant points, m"},
      {"DistDiff", KeyKind::Text, "1", "minimum distance between points, m"},
      {"MaxGrad", KeyKind::Text, "5", "limit of the change of the rotation angle for 3D, degrees"},
      {"DepthDiff", KeyKind::Text, "10", "minimum depth difference, cm"},
      {"DepthSm", KeyKind::Text, "", "depth correction, cm (may be negative)"},
      {"DefLvl", KeyKind::Text, "1000", "threshold of the calculated depth, cm"},
      {"DefSlp", KeyKind::Text, "100", "pause on a defect / scrolling speed, ms"},
      {"ScanSkip", KeyKind::Text, "", "first scan to process"},
      {"ScanCut", KeyKind::Text, "", "last scan to process"},
      {"DucerX", KeyKind::Text, "", "transducer to starboard of the GPS antenna, cm (negative: port)"},
      {"DucerY", KeyKind::Text, "", "transducer ahead of the GPS antenna, cm (negative: behind)"},
      {"MaxSide", KeyKind::Text, "", "limit of sidescan distance for 3D, m"},
      {"MaxProc", KeyKind::Text, "80", "limit of sidescan distance for 3D, %"},
      {"EhoSens", KeyKind::ScrollBar, "0", "echogram contrast, -100 to 50"},
      {"MakeCut", KeyKind::CheckBox, "0", "crop the echogram into a new file (0/1)"},
      {"HideCut", KeyKind::CheckBox, "0", "remove coordinates in the cropped echogram (0/1)"},
      {"SaveGraf", KeyKind::CheckBox, "0", "save defective graphs automatically (0/1)"},
      {"UseBeep", KeyKind::CheckBox, "0", "beep on scans with fish (0/1)"},
      {"UseDcm", KeyKind::CheckBox, "1", "round depths to decimetres (0/1)"},
      {"UseMet", KeyKind::CheckBox, "0", "hidden box \"to meters\"; nothing reads it (0/1)"},
      {"UseRev", KeyKind::CheckBox, "0", "transducer mounted backwards (0/1)"},
      {"UseHead", KeyKind::CheckBox, "1", "use heading instead of course (0/1)"},
      {"UseXYZ", KeyKind::CheckBox, "0", "output order XYZ instead of YXZ (0/1)"},
      {"UseUTM", KeyKind::CheckBox, "0", "output WGS84 UTM (0/1)"},
      {"MakeGraf", KeyKind::CheckBox, "1", "display graphs of echograms (0/1)"},
      {"UseEho", KeyKind::Channel, "2", "selected channel (written only; see --channel)"},
      {"DefLang", KeyKind::Language, "", "interface language RUS, ENG or DEU (see --lang)"},
      {"UseRad", KeyKind::Hidden, "0", "cropping writes the heading as course, \"Track Course = Heading\" (0/1)"},
      {"ViewOzi", KeyKind::Hidden, "0", "show track and points in OziExplorer (0/1)"},
  };
  return keys;
}

const SettingKey* FindSettingKey(std::string_view name) {
  for (const SettingKey& k : SettingKeys()) {
    if (EqualsNoCase(k.name, name)) return &k;
  }
  return nullptr;
}

bool ReadNumberDot(std::string_view text, double& value) { return ParseDecimal(text, value, '.'); }

namespace {

float FieldOr0(const Host& host, const char* name, NumberReader read, double divisor) {
  double v = 0;
  if (!read(host.control(name), v)) return 0;
  return static_cast<float>(v / divisor);
}

}  // namespace

JobSettings ConvertJobSettings(const Host& host, NumberReader read) {
  JobSettings s;
  {
    const std::string text = host.control("DepthSm");
    double v = 0;
    if (!text.empty() && !read(text, v)) throw Failure(kFailTypeMismatch, "Type mismatch");
    s.DepthSm = static_cast<float>(v / 100);
  }
  s.DepthDiff = FieldOr0(host, "DepthDiff", read, 100);
  s.DistDiff = FieldOr0(host, "DistDiff", read, 1);
  s.MaxDiff = FieldOr0(host, "MaxDiff", read, 1);
  s.MaxSide = FieldOr0(host, "MaxSide", read, 1);
  {
    double v = 0;
    if (read(host.control("MaxProc"), v)) {
      const double r = std::nearbyint(v);
      if (r < -32768 || r > 32767) throw Failure(kFailOverflow, "Overflow");
      s.MaxProc = static_cast<int16_t>(r);
    }
  }
  {
    double v = 0;
    if (read(host.control("MaxGrad"), v)) s.MaxGrad = static_cast<float>(v * kPi / 180);
  }
  {
    double v = 0;
    if (read(host.control("DucerX"), v)) s.DucerX = static_cast<float>(v / 100);
    v = 0;
    if (read(host.control("DucerY"), v)) s.DucerY = static_cast<float>(v / 100);
  }
  {
    double v = 0;
    if (read(host.control("DefSlp"), v) && std::nearbyint(v) > 100 && std::nearbyint(v) <= 2147483647.0)
      s.DefSlpMs = static_cast<int32_t>(std::nearbyint(v));
  }
  if (s.DucerX != 0 || s.DucerY != 0) {
    const double x = s.DucerX, y = s.DucerY;
    s.OffsetDistance = std::sqrt(x * x + y * y);
    s.OffsetAzimuth = Atan2(x, y);
  }
  return s;
}

}  // namespace sondrex

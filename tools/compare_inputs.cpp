// sondrex-compare-inputs: writes the made-up inputs of tools/compare_builds.sh
// into one folder: recordings of both formats (north-east, south-west, across
// midnight, damaged, 3D), sounder CSV logs, NMEA logs and a Polish-format map.
// The same program gives the same bytes on every run.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/sl_layout.h"
#include "platform/files.h"
#include "slbuilder/sample_survey.h"
#include "slbuilder/sl_builder.h"

namespace {

using sondrex::slb::FrameSpec;
using sondrex::slb::Record3d;
using sondrex::slb::RecordingBuilder;
using sondrex::slb::SurveyOptions;

constexpr double kPi = 3.14159265358979323846;
constexpr double kGridRadiusM = 6356752.31424518;  // sphere of the Lowrance grid
constexpr double kFeetPerMetre = 1 / 0.3048;
constexpr int32_t kBeforeMidnightS = 1718495980;   // 2024-06-15 23:59:40 UTC

std::vector<FrameSpec> Survey(int format, int64_t scans, uint64_t seed) {
  SurveyOptions o;
  o.format = format;
  o.scans = scans;
  o.seed = seed;
  std::vector<FrameSpec> frames;
  sondrex::slb::GenerateSurvey(o, [&](const FrameSpec& f) { frames.push_back(f); });
  return frames;
}

RecordingBuilder Build(int format, const std::vector<FrameSpec>& frames) {
  RecordingBuilder b(format);
  for (const FrameSpec& f : frames) b.add(f);
  return b;
}

// The survey turned half round the grid's origin: the same lake at 55.8 S 37.9 W.
std::vector<FrameSpec> SouthWest(std::vector<FrameSpec> frames) {
  for (FrameSpec& f : frames) {
    f.gridEasting = -f.gridEasting;
    f.gridNorthing = -f.gridNorthing;
    f.courseRad = static_cast<float>(std::fmod(f.courseRad + kPi, 2 * kPi));
    f.headingRad = static_cast<float>(std::fmod(f.headingRad + kPi, 2 * kPi));
  }
  return frames;
}

// The survey started 20 s before midnight: the date changes in the middle.
std::vector<FrameSpec> AcrossMidnight(std::vector<FrameSpec> frames) {
  frames.front().recordingTime = kBeforeMidnightS;
  return frames;
}

// Stretches of garbage inside frames, a frame whose size field lies, stray
// bytes between frames and a cut frame at the end.
RecordingBuilder Damaged(int format, std::vector<FrameSpec> frames) {
  frames[37].frameSizeField = 17;
  frames[90].packetSizeField = -4;
  RecordingBuilder b(format);
  for (size_t i = 0; i < frames.size(); ++i) {
    b.add(frames[i]);
    if (i == 150) b.addRaw(std::vector<uint8_t>(33, 0x5A));
  }
  const size_t frameBytes = b.size() / frames.size();
  b.damage(frameBytes * 12 + 60, 200, 3);
  b.damage(frameBytes * 61 + 10, 3 * frameBytes, 4);
  b.damage(frameBytes * 120 + 2, 40, 5);
  std::vector<uint8_t> cut = sondrex::slb::EncodeFrame(format, frames.back(), static_cast<uint32_t>(b.size()));
  cut.resize(cut.size() / 2);
  b.addRaw(cut);
  return b;
}

// A Primary frame and a 3D frame per scan of the survey's path: the 3D
// records lie on a bottom sloping across the track, a few of them broken.
std::vector<FrameSpec> Swath3d(const std::vector<FrameSpec>& survey) {
  std::vector<FrameSpec> out;
  int scan = 0;
  for (const FrameSpec& f : survey) {
    if (f.channel != sondrex::kChannelPrimary) continue;
    out.push_back(f);
    FrameSpec t = f;
    t.channel = sondrex::kChannel3d;
    t.frequency = 4;
    t.samples.assign(96, 0);
    t.left3d.clear();
    t.right3d.clear();
    const int records = 10 + scan % 7;
    for (int i = 0; i < records; ++i) {
      const float w = 2.5f * static_cast<float>(i + 1) + 0.1f * static_cast<float>(scan % 5);
      t.left3d.push_back({f.depthFt + 0.05f * w, w});
      t.right3d.push_back({f.depthFt - 0.03f * w + 0.2f * static_cast<float>(i % 3), w * 1.1f});
    }
    if (scan % 41 == 17) t.left3d[3].vFt = std::nanf("");
    if (scan % 53 == 29) t.right3d[2].wFt = 300;  // beyond a byte of distance
    if (scan % 67 == 40) t.right3d[1].vFt = -1;   // above the surface
    if (scan == 150) t.leftLengthField = 7;       // a length that is no whole record
    out.push_back(t);
    ++scan;
  }
  return out;
}

double GridEastingDeg(int32_t e) { return e / kGridRadiusM * 180 / kPi; }
double GridNorthingDeg(int32_t n) { return (2 * std::atan(std::exp(n / kGridRadiusM)) - kPi / 2) * 180 / kPi; }

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = sondrex::OpenFile(path, "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

std::string Format(const char* pattern, auto... values) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, values...);
  return buf;
}

// Sounder CSV log of full rows from the survey's Primary and Downscan scans:
// grid position, depth in feet, some rows without depth, one far jump.
std::string CsvLog(const std::vector<FrameSpec>& survey) {
  std::string s = "Channel;Frame;Time1;Time2;Range;Depth;Keel;Temp;Speed;Track;Heading;Easting;Northing;Ms\r\n";
  int row = 0;
  for (const FrameSpec& f : survey) {
    const char* name = f.channel == sondrex::kChannelPrimary    ? "Primary"
                       : f.channel == sondrex::kChannelDownscan ? "Downscan"
                                                                : nullptr;
    if (!name) continue;
    const float depth = row % 300 == 5 ? 0.0f : f.depthFt;
    const int32_t east = f.gridEasting + (row == 200 ? 900 : 0);
    s += Format("%s;%d;0;0;%.6f;%.6f;0;%.2f;%.4f;%.4f;%.4f;%d;%d;%d\r\n", name, f.frameIndex, f.lowerLimitFt,
                depth, f.temperature, f.speed, f.courseRad, f.headingRad, east, f.gridNorthing, f.elapsedMs);
    ++row;
  }
  return s;
}

// Short rows (lat,lon,depth in metres) south of the equator and west of
// Greenwich, with a blank line, a text depth and a row of two fields.
std::string ShortCsv(const std::vector<FrameSpec>& survey) {
  std::string s = "lat,lon,depth\r\n";
  int row = 0;
  for (const FrameSpec& f : survey) {
    if (f.channel != sondrex::kChannelDownscan) continue;
    const double lat = -GridNorthingDeg(f.gridNorthing) + 20;
    const double lon = -GridEastingDeg(f.gridEasting) + 37;
    if (row == 40) s += "\r\n";
    if (row == 41) s += Format("%.7f,%.7f,deep\r\n", lat, lon);
    if (row == 42) s += Format("%.7f,%.7f\r\n", lat, lon);
    s += Format("%.7f,%.7f,%.3f\n", lat, lon, f.depthFt / kFeetPerMetre);
    ++row;
  }
  return s;
}

std::string Nmea(const std::string& body) {
  unsigned c = 0;
  for (char ch : body) c ^= static_cast<unsigned char>(ch);
  return Format("$%s*%02X\r\n", body.c_str(), c);
}

std::string NmeaAngle(double deg, bool latitude) {
  const double a = std::fabs(deg);
  const int whole = static_cast<int>(a);
  const double minutes = (a - whole) * 60;
  return Format(latitude ? "%02d%07.4f,%c" : "%03d%07.4f,%c", whole, minutes,
                latitude ? (deg < 0 ? 'S' : 'N') : (deg < 0 ? 'W' : 'E'));
}

// OpenLog NMEA log along the survey, one fix a second from `startS` (seconds
// of the day on 15 June 2026), `sign` -1 for the mirrored south-west lake:
// RMC every tenth fix, GGA, GSA and DBT, with a lost fix, a zero depth, a
// bad checksum, a far jump and a cut line.
std::string NmeaLog(const std::vector<FrameSpec>& survey, int startS, int sign) {
  std::string s;
  int fix = 0;
  for (size_t i = 0; i < survey.size(); i += 40) {
    const FrameSpec& f = survey[i];
    const double lat = sign * GridNorthingDeg(f.gridNorthing);
    const double lon = sign * GridEastingDeg(f.gridEasting) + (fix == 70 ? 0.01 : 0);
    const int t = (startS + fix) % 86400;
    const int day = 15 + (startS + fix) / 86400;
    const std::string hms = Format("%02d%02d%02d.00", t / 3600, t / 60 % 60, t % 60);
    const std::string pos = NmeaAngle(lat, true) + "," + NmeaAngle(lon, false);
    if (fix % 10 == 0)
      s += Nmea("GPRMC," + hms + ",A," + pos + Format(",2.7,%.1f,%02d0626,,,A", f.courseRad * 180 / kPi, day));
    s += Nmea("GPGGA," + hms + "," + pos + (fix % 200 == 11 ? ",0,00,,,M,,M,," : ",1,08,0.9,148.0,M,14.0,M,,"));
    if (fix % 5 == 0) s += Nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    const double ft = fix % 300 == 7 ? 0 : f.depthFt;
    std::string dbt = Nmea(Format("SDDBT,%.1f,f,%.1f,M,%.1f,F", ft, ft * 0.3048, ft / 6));
    if (fix == 50) dbt[dbt.size() - 3] ^= 1;  // checksum no longer matches
    s += dbt;
    if (fix == 90) s += "$SDDBT,12.";  // cut short
    ++fix;
  }
  return s;
}

// Polish-format map of depth contours (Windows-1251 labels) beside the lake,
// and the same shapes south-west.
std::string MpMap() {
  std::string s = "; contours\r\n[IMG ID]\r\nName=lake\r\nCodePage=1251\r\n[END-IMG ID]\r\n\r\n";
  for (int sign : {1, -1}) {
    for (int depth = 1; depth <= 6; ++depth) {
      s += "[POLYLINE]\r\nType=0x22\r\n";
      s += depth == 4 ? "Label=\xE3\xEB\xF3\xE1\xE8\xED\xE0 4\r\n" : Format("Label=%d\r\n", depth);
      s += "Data0=";
      for (int k = 0; k < 12; ++k) {
        const double a = 2 * kPi * k / 12;
        const double r = 0.0004 * (7 - depth);
        s += Format("%s(%.6f,%.6f)", k ? "," : "", sign * (55.7990 + r * std::sin(a)),
                    sign * (37.9045 + 1.8 * r * std::cos(a)));
      }
      s += "\r\n[END]\r\n\r\n";
    }
    s += Format("[POI]\r\nType=0x6616\r\nLabel=7,5\r\nData0=(%.5f,%.5f)\r\n[END]\r\n\r\n", sign * 55.7991,
                sign * 37.9047);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs("usage: sondrex-compare-inputs DIR\n"
               "Writes the made-up recordings, logs and map that tools/compare_builds.sh runs both builds on.\n",
               argc == 2 && std::string(argv[1]) == "--help" ? stdout : stderr);
    return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  try {
    std::filesystem::create_directories(sondrex::FsPath(dir));
    const std::vector<FrameSpec> sl2 = Survey(2, 400, 1);
    const std::vector<FrameSpec> sl3 = Survey(3, 300, 2);
    Build(2, sl2).writeTo(dir + "lake.sl2");
    Build(3, sl3).writeTo(dir + "lake.sl3");
    Build(2, SouthWest(sl2)).writeTo(dir + "south_west.sl2");
    Build(3, SouthWest(sl3)).writeTo(dir + "south_west.sl3");
    Build(2, AcrossMidnight(sl2)).writeTo(dir + "midnight.sl2");
    Damaged(2, Survey(2, 200, 3)).writeTo(dir + "damaged.sl2");
    Damaged(3, Survey(3, 200, 4)).writeTo(dir + "damaged.sl3");
    Build(3, Swath3d(sl3)).writeTo(dir + "swath3d.sl3");
    Build(3, Swath3d(SouthWest(AcrossMidnight(Survey(3, 120, 5))))).writeTo(dir + "swath3d_south_west.sl3");
    WriteText(dir + "track.csv", CsvLog(sl2));
    WriteText(dir + "short.csv", ShortCsv(sl3));
    const std::vector<FrameSpec> long3 = Survey(3, 4000, 6);
    WriteText(dir + "boat.log", NmeaLog(long3, 10 * 3600, 1));
    WriteText(dir + "south_west.log", NmeaLog(long3, 86400 - 60, -1));
    WriteText(dir + "contours.mp", MpMap());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sondrex-compare-inputs: %s\n", e.what());
    return 1;
  }
  return 0;
}

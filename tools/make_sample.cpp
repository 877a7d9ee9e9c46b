// sondrex-make-sample: writes the sample lake survey as an SL2 or SL3 recording.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "slbuilder/sample_survey.h"
#include "platform/files.h"

namespace {

// Bad command lines exit with this code, failures while writing exit with 1, and success or --help
// with 0.
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: sondrex-make-sample [--format 2|3] [--scans N | --size-mb M] [--seed S]\n"
    "                           [--no-secondary] [--3d] OUT.sl2|OUT.sl3|OUT.csv|OUT.log|OUT.mp|OUT.gpx\n"
    "Writes a made-up survey of a small lake near 55.8 N 37.9 E: Primary, Secondary,\n"
    "Downscan and Sidescan scans, 3000 per channel unless told (--size-mb: as many\n"
    "as make about M megabytes); --3d adds 3D scans (SL3 only). The same options give\n"
    "the same file. OUT.sl3 is SL3 unless --format says otherwise; OUT.csv is the survey\n"
    "as a sounder CSV log, OUT.log as an NMEA log, OUT.mp the lake's depth contours,\n"
    "OUT.gpx its shore.\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "sondrex-make-sample: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// The whole text must be one number: "12x", an empty string, a leading space or plus, and a value
// too large for T all fail. With an unsigned T, as for --seed, "-1" fails too.
template <typename T>
bool ParseWhole(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
  sondrex::slb::SurveyOptions options;
  std::string out;
  // Zero means --size-mb was not given, since the option itself accepts nothing below 1.
  int64_t sizeMb = 0;
  bool formatGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop doesn't read
    // it again as an option or the output file.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string_view v;
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--format") {
      if (!value(v) || !ParseWhole(v, options.format) || (options.format != 2 && options.format != 3))
        return Usage("--format takes 2 (SL2) or 3 (SL3)");
      formatGiven = true;
    } else if (a == "--scans") {
      if (!value(v) || !ParseWhole(v, options.scans) || options.scans < 1)
        return Usage("--scans takes a whole number above 0");
    } else if (a == "--size-mb") {
      if (!value(v) || !ParseWhole(v, sizeMb) || sizeMb < 1) return Usage("--size-mb takes a whole number above 0");
    } else if (a == "--seed") {
      if (!value(v) || !ParseWhole(v, options.seed)) return Usage("--seed takes a whole number");
    } else if (a == "--no-secondary") {
      options.secondary = false;
    } else if (a == "--3d") {
      options.threeD = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option " + std::string(a));
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage("one output file only");
    }
  }
  if (out.empty()) return Usage("no output file");
  // The checks from here on wait until all arguments are read, so options may come in any order
  // and before or after the file name.
  const std::string ext = sondrex::Utf8Path(sondrex::FsPath(out).extension());
  if (!formatGiven && (ext == ".sl3" || ext == ".SL3")) options.format = 3;
  if (options.threeD && options.format != 3) return Usage("--3d needs --format 3 (SL2 has no 3D channel)");
  // A size overrides --scans. It is worked out last because the bytes per scan depend on the
  // format, --no-secondary and --3d. The division rounds up: were a scan 9000 bytes, 1 MB would
  // give 1008999 / 9000 = 112 scans, or 1008000 bytes.
  if (sizeMb > 0) {
    const int64_t perScan = sondrex::slb::SurveyBytesPerScan(options);
    options.scans = (sizeMb * 1'000'000 + perScan - 1) / perScan;
  }

  try {
    const std::filesystem::path parent = sondrex::FsPath(out).parent_path();
    // A bare file name has an empty parent, and there is no directory to create for it.
    if (!parent.empty()) std::filesystem::create_directories(parent);
    if (ext == ".csv" || ext == ".log" || ext == ".mp" || ext == ".gpx") {
      const std::string text = ext == ".csv"   ? sondrex::slb::SurveyCsvLog(options)
                               : ext == ".log" ? sondrex::slb::SurveyNmeaLog(options)
                               : ext == ".mp"  ? sondrex::slb::SurveyContoursMp()
                                               : sondrex::slb::SurveyShoreGpx();
      // Binary mode keeps the CR LF line ends already in the text from being translated on
      // Windows.
      std::FILE* f = sondrex::OpenFile(out, "wb");
      // fclose is checked too, because buffered bytes may reach the disk only then, and a full
      // disk can first show up there.
      if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        throw std::runtime_error(std::strerror(errno));
      std::printf("%s: %zu bytes\n", out.c_str(), text.size());
      return 0;
    }
    sondrex::slb::RecordingWriter writer(out, options.format);
    int64_t frames = 0;
    // Called once per channel for each scan: the default four channels and 3000 scans give 12000
    // frames, and --3d adds 3000 more. The generator reuses f for the next frame, so its contents
    // hold only during the call.
    sondrex::slb::GenerateSurvey(options, [&](const sondrex::slb::FrameSpec& f) {
      writer.add(f);
      ++frames;
    });
    const uint64_t bytes = writer.size();
    // Closed before the summary is printed, so an exception here leads to the error message and
    // not to a report of success.
    writer.close();
    std::printf("%s: SL%d, %lld scans per channel, %lld frames, %llu bytes\n", out.c_str(), options.format,
                static_cast<long long>(options.scans), static_cast<long long>(frames),
                static_cast<unsigned long long>(bytes));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sondrex-make-sample: %s: %s\n", out.c_str(), e.what());
    return 1;
  }
  return 0;
}

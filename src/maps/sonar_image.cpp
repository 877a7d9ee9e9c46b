#include "maps/sonar_image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>
#include <thread>

#include "core/start.h"
#include "echogram/echo_display.h"
#include "maps/bottom_echo.h"
#include "maps/canvas.h"
#include "maps/map_files.h"
#include "maps/sonar_scans.h"
#include "platform/files.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kSidescan = 5;
// A range above this is a reading error (the window's depth scale says so too).
constexpr float kMaxRangeM = 150;
constexpr uint8_t kInk[3] = {0, 0, 0};
constexpr uint8_t kPaper[3] = {255, 255, 255};
constexpr uint8_t kDepthLine[3] = {0, 0, 255};
constexpr uint8_t kCanopyMark[3] = {0, 190, 0};
constexpr uint8_t kSecondEchoMark[3] = {255, 140, 0};
// Length in pixels of a scale mark, measured from the edge of the echo area into the margin.
constexpr int kTick = 6;

// The scale shared by every picture of the recording.
struct Layout {
  bool sidescan = false;
  // The count of the first walk. It fixes the number of pictures, so the second walk draws no scan
  // beyond it.
  int64_t scans = 0;
  // Scan n belongs to picture n / scansPerPicture, counted from 0.
  int scansPerPicture = 0;
  int echoPixels = 0;  // rows of a 2D picture, columns of a Sidescan one
  double fromM = 0;    // metres at the first echo pixel's outer edge
  double pxPerM = 1;
  int timeStepS = 60;
  int depthStepM = 2;
};

// The smallest step of `steps` that puts marks at least `minPx` apart.
template <size_t N>
int StepFor(const int (&steps)[N], double pxPerUnit, double minPx) {
  // The steps must ascend, since the first one wide enough is taken. With 20 pixels a metre and
  // minPx 30, step 1 gives 20 and fails, step 2 gives 40 and is taken. When even the largest is
  // too narrow it is used all the same.
  for (int s : steps)
    if (s * pxPerUnit >= minPx) return s;
  return steps[N - 1];
}

// Derives the common scale from the extremes of all scans, so a metre has the same length in every
// picture even when the range changes during the recording.
Layout PlanLayout(const std::vector<ScanInfo>& scans, bool sidescan) {
  Layout l;
  l.sidescan = sidescan;
  l.scans = static_cast<int64_t>(scans.size());
  int samples = 0;
  double top = 0, bottom = 0, reach = 0;
  for (const ScanInfo& s : scans) {
    samples = std::max<int>(samples, s.sampleCount);
    // A scan with an absurd limit would squeeze all others into a few pixels, so it has no say in
    // the range. Its sample count has already been taken into account above.
    if (s.lowerM > kMaxRangeM || s.upperM < -kMaxRangeM) continue;
    // Both limits start from 0, so a 2D scale begins at 0 m even when every scan starts deeper,
    // and goes above 0 only for a negative upper limit.
    top = std::min<double>(top, s.upperM);
    bottom = std::max<double>(bottom, s.lowerM);
    reach = std::max({reach, std::abs(static_cast<double>(s.upperM)), std::abs(static_cast<double>(s.lowerM))});
  }
  if (sidescan) {
    // One pixel for each sample of the longest scan, but at least 200 and at most what the longest
    // side leaves beside the margin: 8192 - 110 = 8082.
    l.echoPixels = std::clamp(samples, 200, kImageMaxSide - kTimeScaleWidth);
    if (reach <= 0) reach = 1;
    // The scale is symmetrical about 0 m, which puts the track in the middle of the echo area. A
    // reach of 40 m and 1600 samples give fromM -40 and 1600 / 80 = 20 pixels a metre.
    l.fromM = -reach;
    l.pxPerM = l.echoPixels / (2 * reach);
    l.scansPerPicture = kImageMaxSide - kTopStrip;
  } else {
    l.echoPixels = std::clamp(samples, 200, kImageMaxSide - kTopStrip);
    // Without a usable range the division below would be by zero; one metre stands in.
    if (bottom <= top) bottom = top + 1;
    l.fromM = top;
    l.pxPerM = l.echoPixels / (bottom - top);
    l.scansPerPicture = kImageMaxSide - kDepthScaleWidth;
  }
  static const int kDepthSteps[] = {1, 2, 5, 10, 20, 50, 100};
  // Labels stand side by side above a Sidescan picture and below one another in a 2D one, so the
  // first need more room.
  l.depthStepM = StepFor(kDepthSteps, l.pxPerM, sidescan ? 40 : 30);
  // Scans a second, for the time marks.
  double perSecond = 10;
  if (scans.size() > 1) {
    // The conversion to double comes before the subtraction, which could overflow in 32 bits.
    const double seconds = (static_cast<double>(scans.back().elapsedMs) - scans.front().elapsedMs) / 1000;
    // N scans span N - 1 intervals. When the times don't advance, the 10 scans a second set above
    // stay.
    if (seconds > 0) perSecond = static_cast<double>(scans.size() - 1) / seconds;
  }
  static const int kTimeSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 21600, 86400};
  // A scan is one pixel along the time axis, so scans a second are also pixels a second. At 10 a
  // second a 2D picture needs 150 pixels and gets 15 s; a Sidescan one needs 60 and gets 10 s.
  l.timeStepS = StepFor(kTimeSteps, perSecond, sidescan ? 60 : 150);
  return l;
}

std::string MetresText(int m) { return std::to_string(m); }

// What the marks show of a scan's bottom measures, metres; NaN where none.
struct ScanMarks {
  float canopyTopM = NAN;  // only where weed stands on the bottom
  float e2FromM = NAN, e2ToM = NAN;
};

ScanMarks MarksOf(const SlFrame& f) {
  const BottomScan scan = BottomScanOf(f);
  const BottomMeasures m = MeasureBottom(scan);
  const double mps = MetresPerSample(scan);
  ScanMarks marks;
  if (m.canopyM > 0) marks.canopyTopM = static_cast<float>(m.canopyTopM);
  if (m.e2FromRow >= 0) {
    marks.e2FromM = static_cast<float>(scan.upperM + m.e2FromRow * mps);
    marks.e2ToM = static_cast<float>(scan.upperM + m.e2ToRow * mps);
  }
  return marks;
}

// One picture: its scans' samples and what it draws them into.
struct Sheet {
  size_t index = 0;
  int64_t firstScan = 0;
  std::vector<std::vector<uint8_t>> samples;
  std::vector<ScanMarks> marks;  // one a scan when the marks are drawn
};

class Painter {
public:
  Painter(const Layout& l, const std::vector<ScanInfo>& scans, int32_t recordingTime, int contrast,
          std::string portWord, std::string starboardWord)
      : l_(l), scans_(scans), recordingTime_(recordingTime), contrast_(contrast), portWord_(std::move(portWord)),
        starboardWord_(std::move(starboardWord)) {}

  // The picture's pixels: RGB for 2D (the depth line is blue), grey for Sidescan.
  std::vector<uint8_t> draw(const Sheet& sheet, int& width, int& height, int& bands) const {
    const int count = static_cast<int>(sheet.samples.size());
    bands = l_.sidescan ? 1 : 3;
    width = l_.sidescan ? kTimeScaleWidth + l_.echoPixels : kDepthScaleWidth + count;
    height = l_.sidescan ? kTopStrip + count : kTopStrip + l_.echoPixels;
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * bands, 255);
    // Sidescan as the mosaic shows it: strong echoes bright, where no sample lies black.
    if (l_.sidescan)
      for (int y = kTopStrip; y < height; ++y)
        std::fill_n(&px[static_cast<size_t>(y) * width + kTimeScaleWidth], l_.echoPixels, uint8_t{0});
    Canvas canvas(px.data(), width, height, bands);
    // The sample of every echo pixel, worked out again only when the range changes.
    std::vector<int32_t> sampleAt(static_cast<size_t>(l_.echoPixels), -1);
    float tableUpper = NAN, tableLower = NAN;
    size_t tableSamples = 0;
    uint8_t grey[256];
    for (int v = 0; v < 256; ++v) grey[v] = l_.sidescan ? 255 - EchoGrey(v, contrast_) : EchoGrey(v, contrast_);
    const size_t stride = l_.sidescan ? 1 : static_cast<size_t>(width) * bands;  // between echo pixels
    for (int k = 0; k < count; ++k) {
      const ScanInfo& s = scans_[static_cast<size_t>(sheet.firstScan + k)];
      const std::vector<uint8_t>& v = sheet.samples[static_cast<size_t>(k)];
      if (v.empty() || s.lowerM <= s.upperM) continue;
      if (s.upperM != tableUpper || s.lowerM != tableLower || v.size() != tableSamples) {
        tableUpper = s.upperM, tableLower = s.lowerM, tableSamples = v.size();
        const double perM = static_cast<double>(v.size()) / (static_cast<double>(s.lowerM) - s.upperM);
        for (int p = 0; p < l_.echoPixels; ++p) {
          const double j = std::floor((l_.fromM + (p + 0.5) / l_.pxPerM - s.upperM) * perM);
          sampleAt[static_cast<size_t>(p)] = j >= 0 && j < static_cast<double>(v.size()) ? static_cast<int32_t>(j) : -1;
        }
      }
      uint8_t* at = l_.sidescan ? &px[(static_cast<size_t>(kTopStrip + k) * width + kTimeScaleWidth)]
                                : &px[(static_cast<size_t>(kTopStrip) * width + kDepthScaleWidth + k) * bands];
      for (int p = 0; p < l_.echoPixels; ++p, at += stride) {
        const int32_t j = sampleAt[static_cast<size_t>(p)];
        if (j < 0) continue;
        const uint8_t g = grey[v[static_cast<size_t>(j)]];
        for (int b = 0; b < bands; ++b) at[b] = g;
      }
    }
    if (l_.sidescan) {
      sideScales(canvas, sheet, width, height);
    } else {
      bottomMarks(canvas, sheet);
      depthScales(canvas, sheet, width, height);
      marksLegend(canvas, sheet);
    }
    return px;
  }

private:
  int depthRow(double m) const { return kTopStrip + static_cast<int>(std::floor((m - l_.fromM) * l_.pxPerM)); }

  // Time marks at every whole step of the clock that a scan of the sheet passes.
  template <class Mark>
  void eachTimeMark(const Sheet& sheet, Mark&& mark) const {
    // The scan before the sheet supplies the starting slot, so a step of the clock that falls
    // exactly between two pictures is marked on the first line of the second.
    const int64_t first = sheet.firstScan, end = first + static_cast<int64_t>(sheet.samples.size());
    // Marks at round times only: the recording's first scan gets none of its own.
    int64_t previous = Slot(scans_[static_cast<size_t>(first > 0 ? first - 1 : 0)].elapsedMs);
    for (int64_t i = first; i < end; ++i) {
      const int64_t slot = Slot(scans_[static_cast<size_t>(i)].elapsedMs);
      // The mark gets the line within the sheet, not the scan's number in the recording.
      if (slot != previous) mark(static_cast<int>(i - first), ScanClockText(recordingTime_, scans_[static_cast<size_t>(i)].elapsedMs));
      previous = slot;
    }
  }
  // Number of the time step a scan falls in, counted from 1970 when the start is known, so marks
  // land on round clock times. Negative seconds are rounded down too: with a step of 60, -1 and
  // -60 give -1 and -61 gives -2. Plain division would merge -59 to 59 into one slot.
  int64_t Slot(int32_t elapsedMs) const {
    const int64_t s = (recordingTime_ > 0 ? recordingTime_ : 0) + static_cast<int64_t>(std::floor(elapsedMs / 1000.0));
    return s >= 0 ? s / l_.timeStepS : -((-s + l_.timeStepS - 1) / l_.timeStepS);
  }

  // The canopy top a line of green, the second echo's window between two of orange.
  // The second echo's edges each a line from scan to scan, as the depth line
  // is, broken where a scan has none.
  void bottomMarks(Canvas& canvas, const Sheet& sheet) const {
    const auto mark = [&](int x, float m, float previous, const uint8_t colour[3]) {
      if (std::isnan(m)) return;
      const int row = depthRow(m), from = std::isnan(previous) ? row : depthRow(previous);
      canvas.box(x, std::min(row, from) - 1, x + 1, std::max(row, from) + 1, colour);
    };
    ScanMarks previous;
    for (size_t k = 0; k < sheet.marks.size(); ++k) {
      const ScanMarks& m = sheet.marks[k];
      const int x = kDepthScaleWidth + static_cast<int>(k);
      // The canopy's top a dot a scan: weed stands in tufts, not as one line.
      if (!std::isnan(m.canopyTopM))
        canvas.box(x - 1, depthRow(m.canopyTopM) - 1, x + 2, depthRow(m.canopyTopM) + 2, kCanopyMark);
      mark(x, m.e2FromM, previous.e2FromM, kSecondEchoMark);
      mark(x, m.e2ToM, previous.e2ToM, kSecondEchoMark);
      previous = m;
    }
  }

  // Where the marks' legend begins in the top strip; -1 when the sheet has
  // none (no marks, or too narrow a sheet).
  static int MarksLegendX(const Sheet& sheet) {
    if (sheet.marks.empty()) return -1;
    const int x = kDepthScaleWidth + static_cast<int>(sheet.samples.size()) - 15 * Canvas::kCharWidth;
    return x < kDepthScaleWidth + 10 * Canvas::kCharWidth ? -1 : x;
  }

  // What the marks' colours mean, in the strip above the picture at its right end.
  void marksLegend(Canvas& canvas, const Sheet& sheet) const {
    int x = MarksLegendX(sheet);
    if (x < 0) return;
    canvas.box(x - 4, 0, x + 15 * Canvas::kCharWidth, kTopStrip - kTick, kPaper);
    canvas.box(x, 6, x + 10, 14, kCanopyMark);
    x += 14 + canvas.text(x + 14, 2, "canopy", kInk) + Canvas::kCharWidth;
    canvas.box(x, 6, x + 10, 14, kSecondEchoMark);
    canvas.text(x + 14, 2, "E2", kInk);
  }

  void depthScales(Canvas& canvas, const Sheet& sheet, int width, int height) const {
    // The logged depth, a line from scan to scan.
    int previousRow = -1;
    for (size_t k = 0; k < sheet.samples.size(); ++k) {
      const ScanInfo& s = scans_[static_cast<size_t>(sheet.firstScan) + k];
      const int x = kDepthScaleWidth + static_cast<int>(k);
      if (s.depthM <= 0) {
        previousRow = -1;
        continue;
      }
      const int row = depthRow(s.depthM);
      if (previousRow >= 0) canvas.line(x, std::min(row, previousRow), x, std::max(row, previousRow), kDepthLine);
      else canvas.pixel(x, row, kDepthLine);
      previousRow = row;
    }
    canvas.box(0, 0, kDepthScaleWidth, height, kPaper);
    canvas.box(0, 0, width, kTopStrip, kPaper);
    canvas.text(4, kTopStrip, "m", kInk);
    const double bottomM = l_.fromM + l_.echoPixels / l_.pxPerM;
    for (int m = l_.depthStepM; m < bottomM; m += l_.depthStepM) {
      const int y = depthRow(m);
      canvas.box(kDepthScaleWidth - kTick, y, kDepthScaleWidth, y + 1, kInk);
      const std::string t = MetresText(m);
      canvas.text(kDepthScaleWidth - kTick - 2 - static_cast<int>(t.size()) * Canvas::kCharWidth,
                  std::max(kTopStrip + Canvas::kCharHeight + 2, y - Canvas::kCharHeight / 2), t, kInk);
    }
    // A label that would run under the marks' legend is left out, not cut.
    const int legendX = MarksLegendX(sheet);
    const int labelsEnd = legendX < 0 ? width : legendX - 4;
    eachTimeMark(sheet, [&](int k, const std::string& clock) {
      const int x = kDepthScaleWidth + k;
      canvas.box(x, kTopStrip - kTick, x + 1, kTopStrip, kInk);
      if (x + 2 + Canvas::TextWidth(clock, Canvas::kTextScale) <= labelsEnd) canvas.text(x + 2, 2, clock, kInk);
    });
  }

  void sideScales(Canvas& canvas, const Sheet& sheet, int width, int height) const {
    canvas.box(0, 0, width, kTopStrip, kPaper);
    const double reach = -l_.fromM;
    const int nadir = kTimeScaleWidth + static_cast<int>(std::floor(reach * l_.pxPerM));
    // Which side is which, at the outer end of each half; the metre marks keep clear of them.
    const int portEnd = kTimeScaleWidth + 4 + Canvas::TextWidth(portWord_, Canvas::kTextScale);
    const int starboardStart = width - 4 - Canvas::TextWidth(starboardWord_, Canvas::kTextScale);
    const bool words = portEnd + Canvas::kCharWidth < nadir && starboardStart - Canvas::kCharWidth > nadir;
    if (words) {
      canvas.text(kTimeScaleWidth + 4, 2, portWord_, kInk);
      canvas.text(starboardStart, 2, starboardWord_, kInk);
    }
    for (int m = 0; m <= reach; m += l_.depthStepM) {
      for (int side : {-1, 1}) {
        if (m == 0 && side < 0) continue;
        const int x = nadir + side * static_cast<int>(std::floor(m * l_.pxPerM));
        canvas.box(x, kTopStrip - kTick, x + 1, kTopStrip, kInk);
        const std::string t = MetresText(m);
        const int w = static_cast<int>(t.size()) * Canvas::kCharWidth;
        const bool clear = !words || (x - w / 2 > portEnd + 4 && x + w / 2 < starboardStart - 4);
        if (clear && x - w / 2 >= kTimeScaleWidth && x + w / 2 <= width) canvas.text(x - w / 2, 2, t, kInk);
      }
    }
    canvas.text(2, 2, "m", kInk);
    eachTimeMark(sheet, [&](int k, const std::string& clock) {
      const int y = kTopStrip + k;
      canvas.box(kTimeScaleWidth - kTick, y, kTimeScaleWidth, y + 1, kInk);
      // A mark near the bottom has its label above the tick, inside the picture.
      canvas.text(2, std::max(kTopStrip, std::min(y, height - Canvas::kCharHeight)), clock, kInk);
    });
  }

  const Layout& l_;
  const std::vector<ScanInfo>& scans_;
  int32_t recordingTime_;
  int contrast_;
  std::string portWord_, starboardWord_;
};

// Writes one picture through GDAL; the empty text or the reason.
std::string WritePicture(const std::string& path, std::vector<uint8_t>& px, int width, int height, int bands) {
  const std::string name = fs::path(path).filename().string();
  QuietGdal quiet;  // per thread: GDAL's error handlers are
  DatasetPtr mem = Create("MEM", "", width, height, 0, GDT_Byte);
  if (!mem) return GdalError(name.c_str());
  for (int b = 0; b < bands; ++b) {
    char pixel[32], line[48];
    const std::string pointer = DataPointerOption(px.data() + b);
    std::snprintf(pixel, sizeof pixel, "PIXELOFFSET=%d", bands);
    std::snprintf(line, sizeof line, "LINEOFFSET=%lld", static_cast<long long>(width) * bands);
    const char* options[] = {pointer.c_str(), pixel, line, nullptr};
    if (mem->AddBand(GDT_Byte, const_cast<char**>(options)) != CE_None)
      return GdalError(name.c_str());
  }
  GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
  const char* options[] = {"ZLEVEL=1", nullptr};
  DatasetPtr out(png ? png->CreateCopy(path.c_str(), mem.get(), FALSE, const_cast<char**>(options), nullptr,
                                       nullptr)
                     : nullptr);
  // The PNG driver's side file of metadata it could not put in the picture
  // stays in memory with the draft.
  if (!out || !CloseWritten(out)) return GdalError(name.c_str());
  return {};
}

}  // namespace

std::string PictureName(const std::string& targetName, size_t index, size_t count) {
  std::string number = std::to_string(index + 1);
  // The total sets the digits for all names, so they sort in scan order: picture index 6 of 1200
  // becomes 0007, of 20 it becomes 007.
  const size_t digits = std::max<size_t>(3, std::to_string(count).size());
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return targetName + "_" + number + ".png";
}

namespace {

std::string DrawPictures(JobContext& ctx, const std::string& file, const ImageOptions& options) {
  ctx.flags.StopRequest = false;
  ctx.host.setStatus(ctx.text(Msg::BeginProcessing));
  if (file.empty()) return SetStatus(ctx, ctx.text(Msg::SelectSource));
  const std::string name = options.targetName.empty() ? AutoTargetName(file) : options.targetName;
  fs::path target;
  if (!PrepareTarget(options.targetPath, target)) return SetStatus(ctx, ctx.text(Msg::TargetAccessDenied));

  ScanWalk walk;
  if (std::string f = CollectScans(ctx, file, options.channel, 0, 0.3, walk); !f.empty()) return SetStatus(ctx, f);
  const bool sidescan = options.channel == kSidescan;
  const Layout layout = PlanLayout(walk.scans, sidescan);
  const size_t pictures =
      static_cast<size_t>((layout.scans + layout.scansPerPicture - 1) / layout.scansPerPicture);
  std::vector<std::string> names;
  for (size_t i = 0; i < pictures; ++i) names.push_back(PictureName(name, i, pictures));
  if (std::string f = RefuseSources(ctx, target, names, {MapSource{file, 0}}, Msg::ImageWriteFailed); !f.empty())
    return SetStatus(ctx, f);
  MapOutputs out;
  if (std::string f = out.open(ctx, Msg::ImageWriteFailed, target, name, names); !f.empty()) return SetStatus(ctx, f);

  ctx.host.setStatus(Replace(ctx.text(Msg::ImageDrawing), std::to_string(layout.scans)));
  const Painter painter(layout, walk.scans, walk.recordingTime, ctx.host.echoContrast(), ctx.text(Msg::PortSide),
                        ctx.text(Msg::StarboardSide));
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // Pictures are drawn and encoded on threads; each goes to disk here, on the
  // job's own thread, where its batch of outputs is.
  std::vector<std::pair<size_t, std::future<std::string>>> running;
  std::string error;
  const auto collect = [&](size_t keep) {
    while (running.size() > keep) {
      const std::string e = running.front().second.get();
      if (error.empty()) error = e;
      if (error.empty()) out.complete(names[running.front().first]);
      running.erase(running.begin());
    }
  };
  Sheet sheet;
  const auto dispatch = [&] {
    collect(threads - 1);
    const size_t index = sheet.index;
    const std::string path = out.draft(names[index]);
    // The stop signals are the job thread's: it holds them while it makes and
    // lists a temporary file, and taken here they would find one half made. The
    // painter is born holding them.
    const StopSignalsHeld bornHolding;
    running.emplace_back(index, std::async(std::launch::async, [&painter, path, s = std::move(sheet)]() mutable {
      const StopSignalsHeld held;
      int w = 0, h = 0, bands = 0;
      std::vector<uint8_t> px = painter.draw(s, w, h, bands);
      std::vector<std::vector<uint8_t>>().swap(s.samples);
      return WritePicture(path, px, w, h, bands);
    }));
    sheet = Sheet{};
  };
  int64_t scan = 0;
  const std::string failure = WalkScans(ctx, file, options.channel, 0.3, 0.65, [&](const SlFrame& f) {
    if (scan >= layout.scans) return;
    if (sheet.samples.empty()) {
      sheet.index = static_cast<size_t>(scan / layout.scansPerPicture);
      sheet.firstScan = scan;
    }
    sheet.samples.emplace_back(f.samples.begin(), f.samples.end());
    if (options.marks) sheet.marks.push_back(MarksOf(f));
    ++scan;
    if (static_cast<int>(sheet.samples.size()) == layout.scansPerPicture) dispatch();
  });
  if (!sheet.samples.empty() && failure.empty()) dispatch();
  collect(0);
  if (!failure.empty()) return SetStatus(ctx, failure);
  if (!error.empty()) return SetStatus(ctx, ctx.text(Msg::ImageWriteFailed) + error);
  if (PollStop(ctx, 50)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  out.publish();
  ctx.host.progress(1.0);
  return SetStatus(ctx, Replace(Replace(ctx.text(Msg::ImageDone), std::to_string(layout.scans)),
                                std::to_string(pictures)));
}

}  // namespace

std::string ImageJob(JobContext& ctx, const std::string& file, const ImageOptions& options) {
  RegisterGdal();
  QuietGdal quiet;
  return WithOutputs(ctx, Msg::ImageWriteFailed, [&] { return DrawPictures(ctx, file, options); });
}

}  // namespace sondrex::maps

/*
 * Draws each scan into the host's pictures and compares its logged depth with the depth found in
 * its samples. BeginEchoView and SetupEchoView reset the state and scale the pictures; after that
 * each scan passes through the needles, the depth scale, DrawScanColumn and, for 2D, ReviewScan.
 * The column loop does two jobs at once: it draws the samples and leaves the strongest row in
 * review_, so it has to run before ReviewScan, which hands that row to FinishReview. With the
 * display off nothing is drawn, yet the review state and the status line still move on.
 */
#include "echogram/echo_display.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text.h"
#include "core/controls.h"
#include "core/job_context.h"
#include "core/surface.h"
#include "echogram/snapshots.h"
#include "formats/sl_layout.h"
#include "geo/numeric.h"

namespace sondrex {

namespace {

// Scale units of the pictures.
constexpr double kEchoWidth = 512;
constexpr double kEchoLastColumn = 511;
constexpr double kSmplWidth = 256;
constexpr double kMetrWidth = 100;
constexpr double k3dEchoHeight = 512;
constexpr double k3dHeight = 256;
constexpr double kNeedleCentre = 19;
constexpr double kNeedleLength = 40;
constexpr double kNeedleHub = 2;
constexpr double kTickLength = 20;
constexpr double kLabelX = 22;
constexpr double kLabelAboveTick = 20;
constexpr double kDeltaX = 210, kDeltaY = 1350;  // rows: below pictures of 1350 rows or fewer
constexpr double kDefectX = 200, kOwnBelowRow = 10, kLoggedAboveRow = 50;
constexpr double kKmPerMile = 1.609344;

// Drawing that goes nowhere: the review runs the same without pictures.
class NoSurface : public Surface {
public:
  void setScale(double, double) override {}
  double scaleWidth() const override { return 1; }
  double scaleHeight() const override { return 1; }
  void clear() override {}
  void line(double, double, double, double, Rgb) override {}
  void point(double, double, Rgb) override {}
  void circle(double, double, double, Rgb) override {}
  void text(double, double, std::string_view, Rgb) override {}
  void scrollLeft(int) override {}
  bool saveBitmap(const std::string&) override { return false; }
};

// Holds no state, so one object can stand in for several pictures at once.
NoSurface gNoSurface;

bool DisplayOn(const EchoState& s) { return s.displayOn; }

}  // namespace

// A space takes the place of the minus sign, so 2.5 becomes " 2.5". NaN fails v >= 0 and is tested
// separately to get the space too.
std::string PictureNumber(double v) {
  const std::string t = DecText32(static_cast<float>(v));
  return v >= 0 || std::isnan(v) ? " " + t : t;
}

// Miles to kilometres, cut to tenths and not rounded: 3.7 gives 59.5 tenths, then 59, so 5.9. The
// result is empty for a speed that is not finite, and ShowSpeed then leaves the control as it was.
std::string SpeedText(float speed) {
  const double tenths = std::trunc(static_cast<double>(speed) * kKmPerMile * 10);
  if (!std::isfinite(tenths)) return {};
  return DecText(tenths / 10);
}

Surface& EchoDisplay::surface(EchoState& s, Picture picture) {
  Surface* p = s.host->surface(picture);
  return p ? *p : gNoSurface;
}

void EchoDisplay::BeginEchoView(EchoState& s) {
  review_ = DepthReview{};
  thresholdCm_ = ReviewThresholdCm(s.host->control(ctl::DefLvl));  // locked while the job runs
  // No range above 0 equals this, so the first valid scan draws the depth scale.
  previousRangeM_ = 0;
  searched_ = false;
  surface(s, Picture::CRS).clear();
  surface(s, Picture::HED).clear();
}

void EchoDisplay::SetupEchoView(EchoState& s) {
  Surface& echo = surface(s, Picture::ECHO);
  Surface& smpl = surface(s, Picture::SMPL);
  Surface& metr = surface(s, Picture::METR);
  const bool is3d = s.channel == kChannel3d;
  // One unit per sample row in 2D. In 3D the cross-section has 256 rows, while the echo picture
  // has 512 because draw3d paints two rows per record.
  const double rows = is3d ? k3dHeight : s.viewHeight;
  echo.setScale(kEchoWidth, is3d ? k3dEchoHeight : rows);
  echo.clear();
  smpl.setScale(kSmplWidth, rows);
  smpl.clear();
  metr.setScale(kMetrWidth, rows);
  metr.clear();
  if (is3d) {
    // The 3D depth scale, drawn once: 10 ft rows per 30 view rows from the middle.
    for (int i = 0; i <= 120; i += 30) {
      metr.line(0, i + 128, kTickLength, i + 128, kBlack);
      if (i > 0) metr.text(kLabelX, i + 128 - 5, PictureNumber(i / 3), kBlack);
    }
  }
  s.host->processEvents();
}

void EchoDisplay::ShowSpeed(EchoState& s) {
  if (!DisplayOn(s)) return;
  const std::string v = SpeedText(s.scan->speed);
  if (!v.empty()) s.host->setControl(ctl::SPD, v + s.ctx->text(Msg::SpeedUnit));
}

// Angle 0 puts the tip at (19, -21) and a quarter turn at (59, 19), so the needle turns clockwise
// from the top. An angle that is not finite leaves only the hub.
void EchoDisplay::drawNeedle(EchoState& s, Picture picture, float angleRad, bool blue) {
  if (!DisplayOn(s)) return;
  Surface& p = surface(s, picture);
  const Rgb colour = blue ? kBlue : kBlack;
  const double a = angleRad;
  const double x = std::nearbyint(kNeedleCentre + kNeedleLength * std::sin(a));
  const double y = std::nearbyint(kNeedleCentre - kNeedleLength * std::cos(a));
  p.clear();
  if (std::isfinite(x) && std::isfinite(y)) p.line(kNeedleCentre, kNeedleCentre, x, y, colour);
  p.circle(kNeedleCentre, kNeedleCentre, kNeedleHub, colour);
}

void EchoDisplay::ShowCourse(EchoState& s) { drawNeedle(s, Picture::CRS, s.scan->courseRad, false); }
void EchoDisplay::ShowHeading(EchoState& s) { drawNeedle(s, Picture::HED, s.scan->headingRad, true); }

// Whole rows only, so ticks can sit slightly high: 1000 samples over 30 m give 33, and the 20 m
// tick lands on row 660 instead of 666. The negated test also catches the NaN of 0 / 0, which
// would pass a plain "rows < 0".
int32_t DepthScaleRowsPerM(int32_t sampleCount, float rangeM) {
  // Divided in 32-bit float: 1920 samples over 6.4 m are 300 rows per metre.
  const float rows = std::floor(static_cast<float>(sampleCount) / rangeM);
  if (!(rows >= 0 && rows <= 2147483647.0f)) return 0;
  return static_cast<int32_t>(rows);
}

void EchoDisplay::DrawDepthScale(EchoState& s) {
  if (!DisplayOn(s)) return;
  const float R = DisplayRangeM(s.scan->rangeM);
  if (R > 0 && R != previousRangeM_) {
    Surface& metr = surface(s, Picture::METR);
    metr.clear();
    const double rowsPerM = DepthScaleRowsPerM(s.scan->packetSize, R);
    const int step = s.channel == kChannelSidescan ? 10 : 2;
    // Every tick is drawn; a label that would run into the one above it is
    // left out, and labels are kept inside the picture.
    const double labelHeight = metr.textHeight();
    double freeFrom = 0;  // first row below the last label drawn
    for (int d = step; d < R; d += step) {
      const double y = rowsPerM * d;
      metr.line(0, y, kTickLength, y, kBlack);
      const std::string label = PictureNumber(d);
      double top = y - kLabelAboveTick;
      // Without a known text height, labels are neither moved nor skipped. With 5 rows per metre
      // and labels 16 high, 2 m is written at row 0, 4 m and 6 m would start above row 16 and are
      // skipped, and 8 m goes to row 20. The inner max keeps the upper bound from falling below 0,
      // which std::clamp requires.
      if (labelHeight > 0) {
        top = std::clamp(top, 0.0, std::max(0.0, metr.scaleHeight() - labelHeight));
        if (top < freeFrom) continue;
      }
      const double x = std::max(0.0, std::min(kLabelX, metr.scaleWidth() - metr.textWidth(label)));
      metr.text(x, top, label, kBlack);
      freeFrom = top + labelHeight;
    }
  }
  // Stored even when the range is 0 or less, so the next valid range redraws the scale.
  previousRangeM_ = R;
}

void EchoDisplay::DrawScanColumn(EchoState& s) {
  // Cleared before any return, so ReviewScan cannot take an earlier scan's search for this one's.
  searched_ = false;
  if (!DisplayOn(s)) return;
  const SlFrame& f = *s.scan;
  Surface& smpl = surface(s, Picture::SMPL);
  Surface& echo = surface(s, Picture::ECHO);
  if (s.channel == kChannel3d) {
    // The pause comes before the picture is cleared, so the window shows the
    // last whole cross-section while it waits, not an empty picture.
    if (s.ctx->flags.DelayMs > 0) s.host->sleepMs(s.ctx->flags.DelayMs);
    smpl.clear();
    const std::pair<double, const char*> grid[] = {{64, "15"}, {128, "10"}, {192, "5"}};
    for (const auto& [x, label] : grid) {
      smpl.line(x, 0, x, k3dHeight, kLightGrey);
      smpl.text(x + 2, 1, std::string(" ") + label, kBlack);
    }
    echo.scrollLeft(1);
    draw3d(s);
    return;
  }
  smpl.clear();

  const int32_t n = f.packetSize;
  // Must come before the search, which stores rows in 16 bits.
  CheckReviewRows(n);
  // A scan of another length does not move the picture; its points go over the last column.
  if (n == s.viewHeight) echo.scrollLeft(1);
  // Uses the previous scan's logged row, which FinishReview replaces later: row 150 starts the
  // search after row 120, row 20 after row 30.
  searchStart_ = ReviewSearchStart(review_.prevLoggedRow);
  BeginSearch(review_);
  const uint8_t* v = f.samples.data();
  // The samples held can be fewer than the packet size; the loop must not read past them. The
  // search still measures its bottom margin from n.
  const int32_t rows = std::min<int32_t>(n, static_cast<int32_t>(f.samples.size()));
  // Ends at 1 because each line joins row i to row i - 1.
  for (int32_t i = rows - 1; i >= 1; --i) {
    smpl.line(v[i - 1], i - 1, v[i], i, kBlue);
    echo.point(kEchoLastColumn, i, Grey(EchoGrey(v[i], v[i] > 0 ? s.host->echoContrast() : 0)));
    SearchRow(review_, i, v[i], searchStart_, n);
  }
  searched_ = true;
}

void EchoDisplay::draw3d(EchoState& s) {
  Surface& smpl = surface(s, Picture::SMPL);
  Surface& echo = surface(s, Picture::ECHO);
  if (s.scan->depthM > 0) smpl.text(3, 124, PictureNumber(s.scan->depthM), kBlack);
  if (!s.swath) return;
  // Draws one half outward from the middle row 128. Each segment starts where the last one ended:
  // on the left, record 0 runs from row 128 to 127 and record 1 from 127 to 126. Larger values
  // reach further left from x = 256.
  const auto half = [&](const std::vector<uint8_t>& ys, bool left) {
    if (!DisplayOn(s)) return;
    const int n = static_cast<int>(ys.size());
    const double dir = left ? -1 : 1;  // rows grow upward on the left half
    int prev = 0;
    for (int k = 0; k < n; ++k) {
      const int y = ys[k];
      const double rowFrom = 128 + dir * k, rowTo = left ? 127 - k : 129 + k;
      if (k == 0) smpl.line(256, 128, 256 - y, rowTo, kBlue);
      else smpl.line(256 - prev, rowFrom, 256 - y, rowTo, kBlue);
      const Rgb g = Grey(EchoGrey(y, y > 0 ? s.host->echoContrast() : 0));
      if (left) {
        // Record 0 takes rows 255 and 254, record 1 rows 253 and 252; the right half mirrors this
        // from 257 down, and row 256 between them is not painted.
        echo.point(kEchoLastColumn, 255 - 2 * k, g);
        echo.point(kEchoLastColumn, 254 - 2 * k, g);
      } else {
        echo.point(kEchoLastColumn, 257 + 2 * k, g);
        echo.point(kEchoLastColumn, 258 + 2 * k, g);
      }
      prev = y;
    }
    if (left) {
      smpl.line(256 - prev, 127 - n, 256, 128, kRed);
      // Whitens the rest of the column beyond the last record: 100 records end at row 56, so the
      // line runs from 55 to 0. From 128 records on there is nothing left to fill.
      if (255 - 2 * n >= 0) echo.line(kEchoLastColumn, 255 - 2 * n, kEchoLastColumn, 0, kWhite);
    } else {
      smpl.line(256 - prev, 129 + n, 256, 128, kRed);
      if (257 + 2 * n < k3dEchoHeight) echo.line(kEchoLastColumn, 257 + 2 * n, kEchoLastColumn, k3dEchoHeight - 1, kWhite);
    }
  };
  half(s.swath->leftY, true);
  half(s.swath->rightY, false);
}

namespace {

// " p%  scan k ^h:mm:ss": how far the job is, for the status line.
void AppendProgressText(std::string& att, const EchoState& s) {
  att += " ";
  AppendInt(att, PercentOfRecording(s.scan->fileOffset, s.recordingBytes));
  att += "% ";
  att += s.ctx->text(Msg::WordScan);
  AppendInt(att, s.scanCount);
  att += " ^";
  AppendMsToHms(att, s.scan->elapsedMs);
}

}  // namespace

void EchoDisplay::ReviewScan(EchoState& s) {
  const SlFrame& f = *s.scan;
  JobContext& ctx = *s.ctx;
  Host& host = *s.host;
  const bool on = searched_ && DisplayOn(s);
  // For Sidescan FinishReview takes the logged depth as the own depth, so there is no difference
  // to mark or report.
  const bool marks = f.channel != kChannelSidescan;

  ReviewScanInput in;
  in.sampleCount = f.packetSize;
  in.rangeM = on ? DisplayRangeM(f.rangeM) : f.rangeM;
  in.loggedM = f.depthM;
  in.channel = f.channel;
  in.scanCount = s.scanCount;
  in.displayOn = on;
  in.thresholdCm = thresholdCm_;
  // Call once per scan, since it also moves review_ on to this scan. With the display off, the
  // best row is still the one left by earlier scans.
  const ReviewOutcome r = FinishReview(review_, in);

  // review_ has already moved on with the searched depth, so the next scan is smoothed from that.
  if (on && r.cutShort) {
    // Only this scan's review stops; the report names it by its place in the file.
    std::string att;
    AppendProgressText(att, s);
    att += ctx.text(Msg::ReviewCutShort);
    att += ctx.text(Msg::WordOffset);
    att += " ";
    AppendInt(att, f.fileOffset);
    *s.report += att;
    *s.report += "\r\n";
    host.setStatus(att);
    return;
  }

  if (on && marks) {
    Surface& smpl = surface(s, Picture::SMPL);
    Surface& echo = surface(s, Picture::ECHO);
    // Order decides what shows when both rows are equal: the red line covers the blue one here,
    // while the blue point covers the red one in the echo picture.
    smpl.line(0, r.loggedRow, kSmplWidth, r.loggedRow, kBlue);
    smpl.line(0, r.ownRow, kSmplWidth, r.ownRow, kRed);
    echo.point(kEchoLastColumn, r.ownRow, kRed);
    echo.point(kEchoLastColumn, r.loggedRow, kBlue);
    smpl.text(kDeltaX, kDeltaY, PictureNumber(r.deltaM), kBlack);
    if (r.defect) {
      smpl.text(kDefectX, r.ownRow + kOwnBelowRow, PictureNumber(r.ownM), kRed);
      smpl.text(kDefectX, r.loggedRow - kLoggedAboveRow, PictureNumber(f.depthM), kBlue);
    }
  }
  if (on) host.processEvents();

  std::string& att = status_;  // made at every scan: the buffer is kept
  att.clear();
  AppendProgressText(att, s);
  if (on) {
    if (r.fish) {
      att += ctx.text(Msg::Fish);
      if (host.checked(ctl::UseBeep)) host.beep();
    }
    if (marks) {
      att += " ";
      att += ctx.text(Msg::WordOffset);
      att += " ";
      AppendInt(att, f.fileOffset);
      att += " - L";
      att += DecText32(f.depthM);
      att += "<>A";
      att += DecText32(r.ownM);
      att += "...";
      *s.report += att;
      *s.report += "\r\n";
    }
  }
  host.setStatus(att);
  // Comes last, when this scan's column and marks are already drawn.
  if (on && host.checked(ctl::SaveGraf)) SaveReviewSnapshot(host, s.scanCount);
}

}  // namespace sondrex

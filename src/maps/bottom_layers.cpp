#include "maps/bottom_layers.h"

#include <cmath>
#include <exception>
#include <numbers>

#include "core/controls.h"
#include "core/messages.h"
#include "core/settings.h"
#include "echogram/point_output.h"
#include "formats/sl_layout.h"
#include "maps/sonar_scans.h"
#include "platform/files.h"

namespace sondrex::maps {

namespace {

constexpr double kMetresPerDegree = 111'320;  // along a meridian, near enough to tell places apart
// Positions looked at past the previous point's for the next point: the
// distance filter leaves a few between two points, never this many.
constexpr size_t kPositionsAhead = 4096;

// The sum and count of one value over a position's scans.
struct Mean {
  double sum = 0;
  int count = 0;
  void add(double v) {
    if (!Measured(v)) return;
    sum += v;
    ++count;
  }
  double value() const { return count > 0 ? sum / count : kNotMeasured; }
};

struct ScanKept {
  BottomMeasures measures;
  size_t position = 0;
};

// The point job's transducer placement from the host's settings; none
// where they are no numbers (the point job then refuses to run anyway).
PointPlacement PlacementOf(const JobContext& ctx) {
  PointPlacement how;
  how.useHeading = ctx.host.checked(ctl::UseHead);
  try {
    const JobSettings s = ConvertJobSettings(ctx.host, ReadNumberDot);
    how.offsetDistanceM = s.OffsetDistance;
    how.offsetAzimuthRad = s.OffsetAzimuth;
  } catch (const std::exception&) {
  }
  return how;
}

std::string MeasurePlaced(JobContext& ctx, const std::string& path, uint8_t channel, const PointPlacement& how,
                          double progressFrom, double progressShare, std::vector<PositionBottom>& out) {
  out.clear();
  TransducerPlacer placer;
  std::vector<ScanKept> scans;
  int32_t lastE = 0, lastN = 0;
  bool any = false;
  const std::string failure = WalkScans(ctx, path, channel, progressFrom, progressShare, [&](const SlFrame& f) {
    // A new position where the grid position changes: the recording repeats
    // a fix for every scan until the next one.
    if (!any || f.gridEasting != lastE || f.gridNorthing != lastN) {
      TransducerPlace at;
      PositionBottom p;
      if (placer.place(f, how, at) == Placed::Point) p.latDeg = at.latDeg, p.lonDeg = at.lonDeg;
      else p.latDeg = p.lonDeg = kNotMeasured;
      out.push_back(p);
      lastE = f.gridEasting, lastN = f.gridNorthing;
      any = true;
    }
    scans.push_back({MeasureBottom(BottomScanOf(f)), out.size() - 1});
  });
  if (!failure.empty()) {
    out.clear();
    return failure;
  }
  std::vector<BottomMeasures> measures;
  measures.reserve(scans.size());
  for (const ScanKept& s : scans) measures.push_back(s.measures);
  const HardnessScale scale = ScaleHardness(measures);
  struct Means {
    Mean hardness, e1, e2, canopy, biovolume;
  };
  std::vector<Means> means(out.size());
  for (const ScanKept& s : scans) {
    Means& m = means[s.position];
    m.hardness.add(HardnessIndex(s.measures, scale));
    m.e1.add(s.measures.e1);
    m.e2.add(s.measures.e2);
    m.canopy.add(s.measures.canopyM);
    m.biovolume.add(s.measures.biovolume);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    BottomValues& v = out[i].values;
    v.hardness = means[i].hardness.value();
    v.e1 = means[i].e1.value();
    v.e2 = means[i].e2.value();
    v.canopyM = means[i].canopy.value();
    v.biovolume = means[i].biovolume.value();
  }
  return {};
}

}  // namespace

uint8_t BottomChannel(uint8_t chosen) { return chosen == kChannelDownscan ? kChannelDownscan : kChannelPrimary; }

// A host of the thread's own: no status, no progress; the stop comes from cancel().
struct BackgroundBottom::Quiet : Host {
  explicit Quiet(const std::atomic<bool>& cancel, JobFlags& flags) : cancel_(cancel), flags_(flags) {}
  std::string control(std::string_view) const override { return {}; }
  void setControl(std::string_view, const std::string&) override {}
  std::string status() const override { return {}; }
  void setStatus(const std::string&) override {}
  void processEvents() override {
    if (cancel_) flags_.StopRequest = true;
  }
  void sleepMs(int) override {}
  void beep() override {}
  bool askYesNo(const std::string&, const std::string&) override { return true; }
  void messageBox(const std::string&, const std::string&) override {}
  void setBusyPointer(bool) override {}

  const std::atomic<bool>& cancel_;
  JobFlags& flags_;
};

BackgroundBottom::BackgroundBottom(JobContext& ctx, std::string path, uint8_t channel) {
  struct Owned {
    JobFlags flags;
    JobSettings settings;
  };
  auto owned = std::make_shared<Owned>();
  quiet_ = std::make_unique<Quiet>(cancel_, owned->flags);
  // What the thread reads of the caller is copied before it starts.
  const PointPlacement how = PlacementOf(ctx);
  const MessageTable& msg = ctx.msg;
  // The stop signals go to the job's thread, which holds them while it makes
  // and lists a temporary file; taken here they would find one half made. The
  // thread is born holding them.
  const StopSignalsHeld bornHolding;
  thread_ = std::thread([this, owned, how, &msg, path = std::move(path), channel] {
    const StopSignalsHeld held;
    JobContext quiet{*quiet_, owned->settings, owned->flags, msg, nullptr};
    try {
      failure_ = MeasurePlaced(quiet, path, channel, how, 0, 1, positions_);
    } catch (const std::exception& e) {
      failure_ = std::string(" ! ") + e.what();
    }
  });
}

BackgroundBottom::~BackgroundBottom() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

std::string BackgroundBottom::finish(std::vector<PositionBottom>& out) {
  if (thread_.joinable()) thread_.join();
  out = std::move(positions_);
  return failure_;
}

void AttachBottom(const std::vector<PositionBottom>& positions, std::vector<DepthPoint>::iterator begin,
                  std::vector<DepthPoint>::iterator end, double toleranceM) {
  size_t from = 0;
  for (auto p = begin; p != end; ++p) {
    const double east = kMetresPerDegree * std::cos(p->latDeg * std::numbers::pi / 180);
    size_t best = positions.size();
    double bestM = toleranceM;
    for (size_t i = from; i < positions.size() && i < from + kPositionsAhead; ++i) {
      const PositionBottom& q = positions[i];
      if (!Measured(q.latDeg)) continue;
      const double d = std::hypot((q.latDeg - p->latDeg) * kMetresPerDegree, (q.lonDeg - p->lonDeg) * east);
      if (d <= bestM) {
        bestM = d;
        best = i;
      } else if (best < positions.size()) {
        break;  // past the nearest run of places near the point
      }
    }
    if (best == positions.size()) continue;
    p->bottom = positions[best].values;
    from = best;
  }
}

}  // namespace sondrex::maps

#include "maps/bottom_layers.h"

#include <cmath>
#include <exception>

#include "core/controls.h"
#include "core/settings.h"
#include "echogram/point_output.h"
#include "formats/sl_layout.h"
#include "maps/sonar_scans.h"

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

}  // namespace

uint8_t BottomChannel(uint8_t chosen) { return chosen == kChannelDownscan ? kChannelDownscan : kChannelPrimary; }

std::string MeasureRecordingBottom(JobContext& ctx, const std::string& path, uint8_t channel, double progressFrom,
                                   double progressShare, std::vector<PositionBottom>& out) {
  out.clear();
  const PointPlacement how = PlacementOf(ctx);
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

void AttachBottom(const std::vector<PositionBottom>& positions, std::vector<DepthPoint>::iterator begin,
                  std::vector<DepthPoint>::iterator end, double toleranceM) {
  size_t from = 0;
  for (auto p = begin; p != end; ++p) {
    const double east = kMetresPerDegree * std::cos(p->latDeg * M_PI / 180);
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

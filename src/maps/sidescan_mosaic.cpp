#include "maps/sidescan_mosaic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <gdal_priv.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include "base/failure.h"
#include "core/controls.h"
#include "core/output_file.h"
#include "echogram/point_output.h"
#include "geo/constants.h"
#include "maps/map_files.h"
#include "maps/map_grid.h"
#include "maps/sidescan_track.h"
#include "maps/sonar_scans.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kSidescan = 5;
// A position farther than this from the last is a gap (a new pass, a bad
// fix), not ground one scan covers.
constexpr double kMaxBridgeM = 25;
// Across-track directions further apart than this between two scans are
// heading noise, not a turn: the scan's own direction is kept.
constexpr double kMaxTurnRad = 45 * kPi / 180;
constexpr uint16_t kNoRank = 0xFFFF;
constexpr double kRankStepDeg = 0.005;
// Samples of two scans whose grazing angles rank this close are mixed.
constexpr double kSeamDeg = 2;
// Longest side of the preview, pixels.
constexpr int kPreviewMaxSide = 2000;

// A scan laid on the ground: where its transducer is and where the next
// scan's is (its footprint reaches there), both in grid metres.
struct Footprint {
  // Port lies against this vector. Where scans follow each other, the far end repeats the next
  // scan's near end, so neighbouring footprints meet without a seam.
  double x = 0, y = 0, ux = 0, uy = 0;      // position, starboard unit vector
  double x1 = 0, y1 = 0, ux1 = 0, uy1 = 0;  // the same at the far end
  float portM = 0, starboardM = 0;          // ground reach of each side
  float upperM = 0, lowerM = 0, depthM = 0;
  int16_t samples = 0;
  // The defaults are an empty range, so a scan that never gets a footprint is skipped by paint.
  int64_t row0 = 0, row1 = -1;  // rows of cells it touches
};

// Where a scan's transducer lies after the placement, before it is projected.
struct ScanPlace {
  bool ok = false;
  double latDeg = 0, lonDeg = 0, directionRad = 0;
};

// Pythagoras with the slant range as the long side: 50 m of slant over 30 m of depth reach 40 m
// across the ground. A slant no longer than the depth ends in the water column and gives 0.
double GroundReach(float slantM, float depthM) {
  const double s = std::abs(static_cast<double>(slantM)), d = depthM;
  return s > d ? std::sqrt(s * s - d * d) : 0;
}

// Each scan of a pass reaches to the next one's place, turning as it goes;
// the last goes on by the step before it. A boat that hardly moves still
// lays a strip of a cell.
void LinkFootprints(const std::vector<size_t>& pass, const std::vector<double>& x, const std::vector<double>& y,
                    const std::vector<double>& ux, const std::vector<double>& uy, double cellM,
                    std::vector<Footprint>& out) {
  const auto near = [&](size_t a, size_t b) { return std::hypot(x[b] - x[a], y[b] - y[a]) <= kMaxBridgeM; };
  for (size_t k = 0; k < pass.size(); ++k) {
    const size_t i = pass[k];
    Footprint& f = out[i];
    f.x = x[i], f.y = y[i], f.ux = ux[i], f.uy = uy[i];
    f.ux1 = f.ux, f.uy1 = f.uy;
    double stepX = 0, stepY = 0;
    if (k + 1 < pass.size() && near(i, pass[k + 1])) {
      const size_t n = pass[k + 1];
      stepX = x[n] - x[i], stepY = y[n] - y[i];
      if (std::acos(std::clamp(ux[n] * ux[i] + uy[n] * uy[i], -1.0, 1.0)) <= kMaxTurnRad) f.ux1 = ux[n], f.uy1 = uy[n];
    } else if (k > 0 && near(pass[k - 1], i)) {
      stepX = x[i] - x[pass[k - 1]], stepY = y[i] - y[pass[k - 1]];
    }
    const double length = std::hypot(stepX, stepY);
    if (length < cellM) {
      // Along the step when there is one, else along the boat's direction.
      const double ax = length > 0 ? stepX / length : -f.uy, ay = length > 0 ? stepY / length : f.ux;
      stepX = ax * cellM, stepY = ay * cellM;
    }
    f.x1 = f.x + stepX, f.y1 = f.y + stepY;
  }
}

// Cells of the footprint of one scan: for each cell, the place along the
// footprint (a, 0..1) and the ground range g, signed (+ starboard).
template <class Cell>
void EachCell(const Footprint& f, const GridPlan& plan, int64_t rowFrom, int64_t rowTo, Cell&& cell) {
  const double px[4] = {f.x - f.portM * f.ux, f.x + f.starboardM * f.ux, f.x1 + f.starboardM * f.ux1,
                        f.x1 - f.portM * f.ux1};
  const double py[4] = {f.y - f.portM * f.uy, f.y + f.starboardM * f.uy, f.y1 + f.starboardM * f.uy1,
                        f.y1 - f.portM * f.uy1};
  const double dPx = f.x1 - f.x, dPy = f.y1 - f.y, dUx = f.ux1 - f.ux, dUy = f.uy1 - f.uy;
  const double qa = -(dPx * dUy - dPy * dUx);
  const double crossPU = dPx * f.uy - dPy * f.ux;
  // The edges as x = ax + (y - ay) k between their lowest and highest y.
  struct Edge {
    double ax, ay, k, yLo, yHi, xLo, xHi;
    bool level;  // the row meets it along its whole length
  } edges[4];
  for (int e = 0; e < 4; ++e) {
    const double ax = px[e], ay = py[e], bx = px[(e + 1) % 4], by = py[(e + 1) % 4];
    edges[e] = Edge{ax, ay, by != ay ? (bx - ax) / (by - ay) : 0, std::min(ay, by), std::max(ay, by),
                    std::min(ax, bx), std::max(ax, bx), by == ay};
  }
  const int64_t r0 = std::max(rowFrom, f.row0), r1 = std::min(rowTo, f.row1);
  for (int64_t r = r0; r <= r1; ++r) {
    const double cy = plan.centreY(r);
    // The span between the outermost crossings may hold cells outside the footprint, as when a
    // sharp turn makes its sides cross; the tests on a and g below decide.
    double lo = INFINITY, hi = -INFINITY;
    for (const Edge& d : edges) {
      if (cy < d.yLo || cy > d.yHi) continue;
      const double xe = d.level ? d.xLo : std::clamp(d.ax + (cy - d.ay) * d.k, d.xLo, d.xHi);
      lo = std::min(lo, xe), hi = std::max(hi, d.level ? d.xHi : xe);
    }
    if (!(lo <= hi)) continue;
    // Half a cell is taken off to count in cell centres, and both ends are rounded outwards: 10 m
    // from the west edge with 0.5 m cells is 19.5, hence column 19 as a left end and 20 as a right
    // end.
    const int64_t c0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor((lo - plan.westM) / plan.cellM - 0.5)));
    const int64_t c1 =
        std::min<int64_t>(plan.width - 1, static_cast<int64_t>(std::ceil((hi - plan.westM) / plan.cellM - 0.5)));
    const double wy = cy - f.y;
    for (int64_t c = c0; c <= c1; ++c) {
      const double wx = plan.centreX(c) - f.x;
      // (W - a dP) x (u + a dU) = 0 gives the place along the footprint: a
      // quadratic whose square term is small (the direction turns little
      // from one scan to the next), so its linear root and a Newton step.
      const double qc = wx * f.uy - wy * f.ux;
      const double qb = (wx * dUy - wy * dUx) - crossPU;
      if (qb == 0) continue;
      double a = -qc / qb;
      if (qa != 0) {
        const double slope = 2 * qa * a + qb;
        if (slope != 0) a -= ((qa * a + qb) * a + qc) / slope;
      }
      // Half open, so a cell on the line shared by two scans goes to the later one; the negated
      // form also drops NaN.
      if (!(a >= 0 && a < 1)) continue;
      const double vx = f.ux + a * dUx, vy = f.uy + a * dUy;
      // The blended direction is shorter than 1 when the two ends differ, so dividing by its
      // squared length gives the range that both end lines share at this cell.
      const double g = ((wx - a * dPx) * vx + (wy - a * dPy) * vy) / (vx * vx + vy * vy);
      if (g < -f.portM || g > f.starboardM) continue;
      cell(r, c, g);
    }
  }
}

// Rank of a sample for a cell where scans overlap (lower is better): the
// distance from its own track in cm (the nearest rule), or its grazing
// angle's distance from the mid value of its side in steps of kRankStepDeg,
// the nearer of two equal ones first (the rank rule).
uint16_t NearestRank(double groundM) {
  const double cm = std::abs(groundM) * 100;
  return cm >= kNoRank ? kNoRank - 1 : static_cast<uint16_t>(cm);
}
uint16_t GrazingRank(double groundM, double depthM, double midDeg) {
  const double grazingDeg = std::atan2(depthM, std::abs(groundM)) * 180 / kPi;
  const double off = std::abs(grazingDeg - midDeg) / kRankStepDeg;
  return static_cast<uint16_t>(std::min(off, 30000.0)) * 2 + (grazingDeg < midDeg ? 1 : 0);
}

// The mid value of a side's grazing angles: where it reaches half its ground
// range, beyond the glare under the boat and before the weak,
// shadow-stretched far range.
double MidGrazingDeg(double reachM, double depthM) { return std::atan2(depthM, reachM / 2) * 180 / kPi; }

class Mosaic {
public:
  Mosaic(const GridPlan& plan, OverlapRule rule) : plan_(plan), rule_(rule) {
    echo_.assign(static_cast<size_t>(plan.cells()), 0);
    rank_.assign(static_cast<size_t>(plan.cells()), kNoRank);
    if (rule_ == OverlapRule::Rank) {
      secondEcho_.assign(static_cast<size_t>(plan.cells()), 0);
      secondRank_.assign(static_cast<size_t>(plan.cells()), kNoRank);
    }
  }

  // Paints the scans [from, to) with their samples; bands of rows on threads
  // of their own, each band in scan order, so the result does not depend on
  // the threads.
  void paint(const std::vector<Footprint>& fp, size_t from, size_t to, const std::vector<std::vector<uint8_t>>& samples,
             unsigned threads) {
    const int64_t band = (plan_.height + threads - 1) / threads;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
      const int64_t r0 = static_cast<int64_t>(t) * band, r1 = std::min(plan_.height, r0 + band) - 1;
      if (r0 > r1) break;
      pool.emplace_back([&, r0, r1] {
        for (size_t i = from; i < to; ++i) {
          const Footprint& f = fp[i];
          const std::vector<uint8_t>& s = samples[i - from];
          if (f.row1 < r0 || f.row0 > r1 || s.empty() || f.lowerM <= f.upperM) continue;
          const double n = static_cast<double>(s.size());
          const double perM = n / (static_cast<double>(f.lowerM) - f.upperM);
          const double d = f.depthM, d2 = d * d;
          // Without a depth there is no grazing angle: the nearer track ranks first.
          const bool byGrazing = rule_ == OverlapRule::Rank && d > 0;
          const double portMid = MidGrazingDeg(f.portM, d), starboardMid = MidGrazingDeg(f.starboardM, d);
          EachCell(f, plan_, r0, r1, [&](int64_t r, int64_t c, double g) {
            const size_t at = static_cast<size_t>(r * plan_.width + c);
            const uint16_t rank = byGrazing ? GrazingRank(g, d, g < 0 ? portMid : starboardMid) : NearestRank(g);
            if (rank >= (rule_ == OverlapRule::Rank ? secondRank_[at] : rank_[at])) return;
            const double slant = std::copysign(std::sqrt(g * g + d2), g);
            const double j = std::floor((slant - f.upperM) * perM);
            if (!(j >= 0 && j < n)) return;
            const uint8_t echo = std::max<uint8_t>(1, s[static_cast<size_t>(j)]);
            if (rank >= rank_[at]) {
              secondRank_[at] = rank, secondEcho_[at] = echo;
              return;
            }
            if (rule_ == OverlapRule::Rank) secondRank_[at] = rank_[at], secondEcho_[at] = echo_[at];
            rank_[at] = rank, echo_[at] = echo;
          });
        }
      });
    }
    for (std::thread& t : pool) t.join();
  }

  // The rank rule's seam: where the second best sample of a cell ranks
  // within kSeamDeg of the best, the two are mixed, half and half where
  // they rank alike, so two passes meet without a hard edge.
  void blendSeams() {
    if (rule_ != OverlapRule::Rank) return;
    const double seam = kSeamDeg / kRankStepDeg;
    for (size_t at = 0; at < echo_.size(); ++at) {
      if (secondRank_[at] == kNoRank) continue;
      const double apart = (secondRank_[at] >> 1) - (rank_[at] >> 1);
      if (apart >= seam) continue;
      const double w = 0.5 * (1 - apart / seam);
      echo_[at] = static_cast<uint8_t>(std::lround((1 - w) * echo_[at] + w * secondEcho_[at]));
    }
  }

  std::vector<uint8_t>& echo() { return echo_; }
  void dropRanks() {
    std::vector<uint16_t>().swap(rank_);
    std::vector<uint16_t>().swap(secondRank_);
    std::vector<uint8_t>().swap(secondEcho_);
  }

private:
  const GridPlan& plan_;
  OverlapRule rule_;
  std::vector<uint8_t> echo_, secondEcho_;
  std::vector<uint16_t> rank_, secondRank_;
};

// Meridian convergence of UTM at a place: grid north lies this far clockwise of true north.
double ConvergenceRad(int epsg, double latDeg, double lonDeg) {
  // The last two digits of a UTM code are the zone: 32633 is zone 33, central meridian 15 degrees
  // east. At 16 east, 60 north the angle is about 0.87 degrees; on the central meridian it is 0.
  const int zone = epsg % 100;
  const double centralDeg = zone * 6.0 - 183.0;
  return std::atan(std::tan((lonDeg - centralDeg) * kPi / 180) * std::sin(latDeg * kPi / 180));
}

// Puts the finished folder `made` where `to` is, after the job's files: the
// folder there before goes into `made`'s scratch parent, removed with it (a
// folder is not renamed over one that holds files); back when the new one
// cannot take its place.
void PublishFolder(const fs::path& made, const fs::path& to) {
  std::error_code ec;
  const fs::path old = made.parent_path() / ("replaced-" + to.filename().string());
  const bool replacing = fs::exists(to, ec);
  if (replacing && (fs::rename(to, old, ec), ec))
    throw Failure(kFailPathFileAccess, to.filename().string() + ": " + ec.message());
  fs::rename(made, to, ec);
  if (!ec) return;
  const std::string why = ec.message();
  if (replacing) fs::rename(old, to, ec);
  throw Failure(kFailPathFileAccess, to.filename().string() + ": " + why);
}

// The echo as a grey picture (red, green and blue alike, or one band) with an
// alpha band (no data transparent), at most maxSide pixels a side,
// georeferenced as the mosaic.
DatasetPtr GreyAlpha(GDALDataset& mosaic, const std::vector<uint8_t>& echo, const GridPlan& plan, int maxSide,
                     int greyBands) {
  // Not below 1, so a small mosaic is not enlarged. 10000 by 3000 cells with maxSide 2000 give
  // scale 5 and 2000 by 600 pixels.
  const double scale =
      std::max(1.0, static_cast<double>(std::max(plan.width, plan.height)) / static_cast<double>(maxSide));
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<double>(plan.width) / scale)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<double>(plan.height) / scale)));
  // Nearest cells: an average would mix the echo with no data at the edges.
  std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::vector<int64_t> column(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x)
    column[static_cast<size_t>(x)] = std::min<int64_t>(plan.width - 1, static_cast<int64_t>((x + 0.5) * plan.width / w));
  for (int y = 0; y < h; ++y) {
    const int64_t row = std::min<int64_t>(plan.height - 1, static_cast<int64_t>((y + 0.5) * plan.height / h));
    const uint8_t* from = &echo[static_cast<size_t>(row * plan.width)];
    uint8_t* to = &grey[static_cast<size_t>(y) * static_cast<size_t>(w)];
    for (int x = 0; x < w; ++x) to[x] = from[column[static_cast<size_t>(x)]];
  }
  std::vector<uint8_t> alpha(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) alpha[i] = grey[i] ? 255 : 0;
  DatasetPtr ds = Create("MEM", "", w, h, greyBands + 1, GDT_Byte);
  if (!ds) return nullptr;
  double gt[6];
  mosaic.GetGeoTransform(gt);
  // Worked out from the rounded size and not from scale, so the picture spans exactly the mosaic's
  // ground.
  gt[1] *= static_cast<double>(plan.width) / w;
  gt[5] *= static_cast<double>(plan.height) / h;
  ds->SetGeoTransform(gt);
  ds->SetSpatialRef(mosaic.GetSpatialRef());
  ds->GetRasterBand(greyBands + 1)->SetColorInterpretation(GCI_AlphaBand);
  for (int b = 1; b <= greyBands + 1; ++b)
    if (ds->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, w, h, b <= greyBands ? grey.data() : alpha.data(), w, h,
                                       GDT_Byte, 0, 0) != CE_None)
      return nullptr;
  return ds;
}

}  // namespace

namespace {

std::string MakeMosaic(JobContext& ctx, const std::vector<std::string>& files, const MosaicOptions& options) {
  ctx.flags.StopRequest = false;
  ctx.host.setStatus(ctx.text(Msg::BeginProcessing));
  const std::string& name = options.targetName;
  std::vector<std::string> outputs = {name + ".tif", name + ".png", name + ".kmz"};
  if (options.gain != GainMode::None) outputs.push_back(name + "_gain.csv");
  const std::string tiles = options.tiles == TileFormat::Xyz       ? name + "_tiles"
                            : options.tiles == TileFormat::MbTiles ? name + ".mbtiles"
                                                                   : std::string();
  // One file goes with the others; a folder of tiles is made aside and put in place after them.
  if (options.tiles == TileFormat::MbTiles) outputs.push_back(tiles);
  if (files.empty()) return SetStatus(ctx, ctx.text(Msg::SelectSource));
  fs::path target;
  if (!PrepareTarget(options.targetPath, target)) return SetStatus(ctx, ctx.text(Msg::TargetAccessDenied));
  std::vector<MapSource> sources;
  for (const std::string& f : files) sources.push_back(MapSource{f, 0});
  if (std::string f = RefuseSources(ctx, target, outputs, sources, Msg::MosaicWriteFailed); !f.empty())
    return SetStatus(ctx, f);
  MapOutputs out;
  if (std::string f = out.open(ctx, Msg::MosaicWriteFailed, target, name, outputs); !f.empty())
    return SetStatus(ctx, f);
  std::optional<ScratchFolder> tileFolder;
  if (options.tiles == TileFormat::Xyz) tileFolder.emplace((target / tiles).string());

  const bool useHeading = ctx.host.checked(ctl::UseHead);
  PointPlacement how;
  how.offsetDistanceM = ctx.settings.OffsetDistance;
  how.offsetAzimuthRad = ctx.settings.OffsetAzimuth;

  // First walk: what every scan logged, and where.
  constexpr double kReadShare = 0.25, kGainShare = 0.1, kPaintShare = 0.4;
  std::vector<ScanInfo> scans;
  std::vector<ScanNav> nav;
  std::vector<size_t> fileEnds;
  for (size_t s = 0; s < files.size(); ++s) {
    ctx.host.setStatus(ctx.text(Msg::MosaicReading) + files[s]);
    ScanWalk walk;
    const double from = kReadShare * static_cast<double>(s) / static_cast<double>(files.size());
    const std::string failure =
        CollectScans(ctx, files[s], kSidescan, from, kReadShare / static_cast<double>(files.size()), walk,
                     [&](const SlFrame& f) {
                       nav.push_back(ScanNav{f.gridEasting != 0 || f.gridNorthing != 0, f.elapsedMs, f.gridEasting,
                                             f.gridNorthing, f.headingRad, f.courseRad});
                     },
                     // mosaic takes no --channel: it reads Sidescan alone.
                     ChannelNaming::Button);
    if (!failure.empty()) return SetStatus(ctx, failure);
    scans.insert(scans.end(), walk.scans.begin(), walk.scans.end());
    fileEnds.push_back(scans.size());
  }

  // The boat's direction per scan, smoothed along each stretch of track, and
  // the transducer placed by it.
  const size_t n = scans.size();
  std::vector<double> direction(n, 0);
  std::vector<std::pair<size_t, size_t>> stretches;
  size_t begin = 0;
  size_t byCourse = 0;
  for (const size_t end : fileEnds) {
    const Bearing bearing = ChooseBearing(nav, begin, end, useHeading);
    if (useHeading && bearing == Bearing::Course) ++byCourse;
    for (const auto& stretch : TrackStretches(nav, begin, end)) {
      SmoothBearings(nav, stretch, bearing, direction);
      stretches.push_back(stretch);
    }
    begin = end;
  }
  if (byCourse > 0)
    ctx.host.note((files.size() == 1 ? std::string("the recording logs no heading of its own")
                                     : std::to_string(byCourse) + " of " + std::to_string(files.size()) +
                                           " recordings log no heading of their own") +
                  " (none, 0, or a constant while the course changes: no compass): laid by the course");
  std::vector<ScanPlace> placed(n);
  TransducerPlacer placer;
  for (const auto& [a, b] : stretches)
    for (size_t i = a; i < b; ++i) {
      SlFrame f;
      f.gridEasting = nav[i].gridE, f.gridNorthing = nav[i].gridN;
      f.courseRad = static_cast<float>(direction[i]);
      TransducerPlace at;
      ScanPlace& p = placed[i];
      p.ok = placer.place(f, how, at) == sondrex::Placed::Point;
      p.latDeg = at.latDeg, p.lonDeg = at.lonDeg, p.directionRad = direction[i];
    }

  std::vector<size_t> usable;
  std::vector<DepthPoint> where;
  for (size_t i = 0; i < placed.size(); ++i) {
    placed[i].ok = placed[i].ok && std::abs(placed[i].latDeg) <= 90 && std::abs(placed[i].lonDeg) <= 180;
    if (placed[i].ok) {
      usable.push_back(i);
      where.push_back(DepthPoint{placed[i].latDeg, placed[i].lonDeg, 0});
    }
  }
  ProjectedPoints grid;
  if (where.empty() || !ProjectPoints(where, grid)) return SetStatus(ctx, ctx.text(Msg::MapBadCoordinates) + files[0]);

  // Starboard in grid terms, per scan; the positions along the smoothed track.
  std::vector<double> x(n), y(n), ux(n), uy(n);
  for (size_t k = 0; k < usable.size(); ++k) {
    const size_t i = usable[k];
    x[i] = grid.x[k], y[i] = grid.y[k];
    const double across = placed[i].directionRad + kPi / 2 - ConvergenceRad(grid.epsg, placed[i].latDeg, placed[i].lonDeg);
    ux[i] = std::sin(across), uy[i] = std::cos(across);
  }
  std::vector<Footprint> fp(n);
  for (const auto& [a, b] : stretches) {
    std::vector<size_t> pass;
    for (size_t i = a; i < b; ++i)
      if (placed[i].ok) pass.push_back(i);
    SmoothTrack(nav, pass, x, y);
    LinkFootprints(pass, x, y, ux, uy, options.cellM, fp);
  }
  ProjectedPoints corners;
  int64_t unlevelled = 0;
  for (const size_t i : usable) {
    Footprint& f = fp[i];
    const ScanInfo& s = scans[i];
    f.upperM = s.upperM, f.lowerM = s.lowerM, f.depthM = s.depthM, f.samples = s.sampleCount;
    // Another channel's depth that leaves no sample on the ground does not
    // fit this scan's range: its slant ranges are taken as they are.
    if (s.depthBorrowed && s.depthM >= std::max(std::abs(s.upperM), std::abs(s.lowerM))) {
      f.depthM = 0;
      ++unlevelled;
    }
    f.portM = static_cast<float>(s.upperM < 0 ? GroundReach(s.upperM, f.depthM) : 0);
    f.starboardM = static_cast<float>(s.lowerM > 0 ? GroundReach(s.lowerM, f.depthM) : 0);
    for (const double side : {-static_cast<double>(f.portM), static_cast<double>(f.starboardM)}) {
      corners.x.push_back(f.x + side * f.ux), corners.y.push_back(f.y + side * f.uy);
      corners.x.push_back(f.x1 + side * f.ux1), corners.y.push_back(f.y1 + side * f.uy1);
    }
  }
  const GridPlan plan = PlanGrid(corners, options.cellM, 0, options.maxCells);
  if (!plan.fits() || plan.width > INT32_MAX || plan.height > INT32_MAX) {
    char count[32], fit[32];
    std::snprintf(count, sizeof count, "%.0f", plan.cellCount);
    std::snprintf(fit, sizeof fit, "%g", CellThatFitsM(corners, options.cellM, 0, options.maxCells));
    return SetStatus(ctx, Replace(Replace(Replace(ctx.text(Msg::MosaicTooLarge), count),
                                          std::to_string(options.maxCells)),
                                  fit));
  }
  for (const size_t i : usable) {
    Footprint& f = fp[i];
    double top = -INFINITY, bottom = INFINITY;
    for (const double side : {-static_cast<double>(f.portM), static_cast<double>(f.starboardM)}) {
      top = std::max({top, f.y + side * f.uy, f.y1 + side * f.uy1});
      bottom = std::min({bottom, f.y + side * f.uy, f.y1 + side * f.uy1});
    }
    f.row0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor((plan.northM - top) / plan.cellM - 0.5)));
    f.row1 = std::min<int64_t>(plan.height - 1, static_cast<int64_t>(std::ceil((plan.northM - bottom) / plan.cellM - 0.5)));
  }

  // The gain of each recording across range, from a walk of its samples.
  const auto fileOf = [&](size_t i) {
    return static_cast<size_t>(std::upper_bound(fileEnds.begin(), fileEnds.end(), i) - fileEnds.begin());
  };
  const auto geometry = [&](size_t i) { return SlantGeometry{fp[i].upperM, fp[i].lowerM, fp[i].depthM}; };
  std::vector<GainTable> gains(files.size(), GainTable(options.gain));
  if (options.gain != GainMode::None) {
    begin = 0;
    for (size_t s = 0; s < files.size(); ++s) {
      const double from = kReadShare + kGainShare * static_cast<double>(s) / static_cast<double>(files.size());
      size_t index = begin;
      const std::string failure = WalkScans(ctx, files[s], kSidescan, from, kGainShare / static_cast<double>(files.size()),
                                            [&](const SlFrame& f) {
                                              if (index >= fileEnds[s]) return;
                                              if (placed[index].ok) gains[s].add(geometry(index), f.samples);
                                              ++index;
                                            });
      if (!failure.empty()) return SetStatus(ctx, failure);
      gains[s].finish();
      begin = fileEnds[s];
    }
  }

  // Last walk: the samples, evened out and painted in batches.
  ctx.host.setStatus(Replace(ctx.text(Msg::MosaicPainting), std::to_string(plan.cells())));
  // Memory that runs out here is the catch ladder's "Out of memory", as in every job.
  Mosaic mosaic(plan, options.overlap);
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  constexpr size_t kBatch = 2048;
  std::vector<std::vector<uint8_t>> batch;
  size_t batchFrom = 0;
  const auto flush = [&] {
    if (options.gain != GainMode::None) {
      std::vector<std::thread> pool;
      for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
          for (size_t k = t; k < batch.size(); k += threads)
            if (!batch[k].empty()) gains[fileOf(batchFrom + k)].apply(geometry(batchFrom + k), batch[k]);
        });
      for (std::thread& th : pool) th.join();
    }
    mosaic.paint(fp, batchFrom, batchFrom + batch.size(), batch, threads);
    batchFrom += batch.size();
    batch.clear();
  };
  begin = 0;
  for (size_t s = 0; s < files.size(); ++s) {
    const double from = kReadShare + kGainShare + kPaintShare * static_cast<double>(s) / static_cast<double>(files.size());
    size_t index = begin;
    const std::string failure = WalkScans(ctx, files[s], kSidescan, from, kPaintShare / static_cast<double>(files.size()),
                                          [&](const SlFrame& f) {
                                            if (index >= fileEnds[s]) return;
                                            const bool use = placed[index].ok;
                                            batch.push_back(use ? std::vector<uint8_t>(f.samples.begin(), f.samples.end()) : std::vector<uint8_t>());
                                            ++index;
                                            if (batch.size() == kBatch) flush();
                                          });
    if (!failure.empty()) return SetStatus(ctx, failure);
    begin = fileEnds[s];
  }
  flush();
  mosaic.blendSeams();
  mosaic.dropRanks();
  std::vector<uint8_t>& echo = mosaic.echo();
  const int64_t filled = std::count_if(echo.begin(), echo.end(), [](uint8_t v) { return v != 0; });

  if (filled == 0) return SetStatus(ctx, ctx.text(Msg::MosaicNoGround) + files[0]);
  if (unlevelled > 0)
    ctx.host.note(std::to_string(unlevelled) +
                  " scans log no depth and the other channel's depth lies beyond their range: laid without the "
                  "water column taken out");
  ctx.host.setStatus(ctx.text(Msg::MosaicWriting));
  double centreLatDeg = 0, centreLonDeg = 0;
  CentreOf(where, centreLatDeg, centreLonDeg);
  auto fail = [&](const std::string& what) { return SetStatus(ctx, ctx.text(Msg::MosaicWriteFailed) + what); };
  OGRSpatialReference utm;
  utm.importFromEPSG(grid.epsg);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  DatasetPtr mem = Create("MEM", "", static_cast<int>(plan.width), static_cast<int>(plan.height), 0, GDT_Byte);
  if (!mem) return fail(GdalError("mosaic"));
  {
    const std::string pointer = DataPointerOption(echo.data());
    const char* bandOptions[] = {pointer.c_str(), nullptr};
    if (mem->AddBand(GDT_Byte, const_cast<char**>(bandOptions)) != CE_None) return fail(GdalError("mosaic"));
  }
  double gt[6] = {plan.westM, plan.cellM, 0, plan.northM, 0, -plan.cellM};
  mem->SetGeoTransform(gt);
  mem->SetSpatialRef(&utm);
  mem->GetRasterBand(1)->SetNoDataValue(0);
  {
    GDALDriver* tiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    const char* tiffOptions[] = {"COMPRESS=DEFLATE", "PREDICTOR=2", "ZLEVEL=1", "TILED=YES", "BIGTIFF=IF_SAFER",
                                 "NUM_THREADS=ALL_CPUS", nullptr};
    ProgressArg arg{&ctx, 0.75, 0.1};
    DatasetPtr tif(tiff ? tiff->CreateCopy(out.draft(outputs[0]).c_str(), mem.get(), FALSE,
                                           const_cast<char**>(tiffOptions), JobProgress, &arg)
                        : nullptr);
    if (ctx.flags.StopRequest) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
    if (!tif) return fail(GdalError(outputs[0].c_str()));
    // Overviews down to a tile or so, for viewers that zoom out.
    std::vector<int> levels;
    for (int f = 2; std::max(plan.width, plan.height) / f >= 256; f *= 2) levels.push_back(f);
    CPLSetThreadLocalConfigOption("COMPRESS_OVERVIEW", "DEFLATE");
    CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", "ALL_CPUS");
    ProgressArg ov{&ctx, 0.85, 0.05};
    const CPLErr built = levels.empty() ? CE_None
                                        : tif->BuildOverviews("AVERAGE", static_cast<int>(levels.size()), levels.data(),
                                                              0, nullptr, JobProgress, &ov);
    CPLSetThreadLocalConfigOption("COMPRESS_OVERVIEW", nullptr);
    CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", nullptr);
    if (ctx.flags.StopRequest) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
    if (built != CE_None || !CloseWritten(tif)) return fail(GdalError(outputs[0].c_str()));
  }
  out.complete(outputs[0]);
  {
    DatasetPtr preview = GreyAlpha(*mem, echo, plan, kPreviewMaxSide, 1);
    GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
    const char* pngOptions[] = {"ZLEVEL=3", nullptr};
    DatasetPtr picture(preview && png ? png->CreateCopy(out.draft(outputs[1]).c_str(), preview.get(), FALSE,
                                                        const_cast<char**>(pngOptions), nullptr, nullptr)
                                      : nullptr);
    if (!picture || !CloseWritten(picture)) return fail(GdalError(outputs[1].c_str()));
  }
  out.complete(outputs[1]);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  ctx.host.progress(0.92);
  {
    // The overlay's driver takes red, green, blue and alpha in degrees of WGS 84.
    // At the mosaic's own cells: the driver cuts it into a pyramid of tiles.
    DatasetPtr rgba = GreyAlpha(*mem, echo, plan, static_cast<int>(std::max(plan.width, plan.height)), 3);
    // Cells about as long as wide on the ground, of the mosaic's size.
    double eastM = 0, northM = 0;
    MetresPerDegree(centreLatDeg, eastM, northM);
    char res[2][40];
    std::snprintf(res[0], sizeof res[0], "%.12g", options.cellM / eastM);
    std::snprintf(res[1], sizeof res[1], "%.12g", options.cellM / northM);
    // Warped once: the overlay's driver reads every tile of every level.
    DatasetPtr overlay(rgba ? WarpInMemory(*rgba, {"-t_srs", "EPSG:4326", "-tr", res[0], res[1], "-r", "near", "-dstalpha"})
                            : nullptr);
    GDALDriver* kml = GetGDALDriverManager()->GetDriverByName("KMLSUPEROVERLAY");
    const std::string title = "NAME=" + name;
    const char* kmlOptions[] = {"FORMAT=AUTO", title.c_str(), nullptr};
    ProgressArg arg{&ctx, 0.92, 0.07};
    DatasetPtr kmz(overlay && kml ? kml->CreateCopy(out.draft(outputs[2]).c_str(), overlay.get(), FALSE,
                                                    const_cast<char**>(kmlOptions), JobProgress, &arg)
                                  : nullptr);
    if (ctx.flags.StopRequest) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
    if (!kmz || !CloseWritten(kmz)) return fail(GdalError(outputs[2].c_str()));
  }
  out.complete(outputs[2]);
  if (!tiles.empty()) {
    DatasetPtr greyAlpha = GreyAlpha(*mem, echo, plan, static_cast<int>(std::max(plan.width, plan.height)), 1);
    if (!greyAlpha) return fail(GdalError(tiles.c_str()));
    const fs::path at = options.tiles == TileFormat::Xyz ? fs::path(tileFolder->path()) / tiles : fs::path(out.draft(tiles));
    if (std::string e = WriteWebTiles(ctx, *greyAlpha, options.cellM, centreLatDeg, options.tiles, at, name, 0.99, 0.01);
        !e.empty())
      return fail(e);
    if (PollStop(ctx, 0)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
    if (options.tiles == TileFormat::MbTiles) out.complete(tiles);
  }
  mem.reset();
  if (options.gain != GainMode::None) {
    std::string table = GainTable::TableHeader(options.gain);
    for (size_t s = 0; s < files.size(); ++s) table += gains[s].rows(fs::path(files[s]).filename().string());
    OutputFile& csv = out.file(outputs[3]);
    csv.write(table);
    csv.commit();
  }
  if (PollStop(ctx, 50)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  out.publish();
  if (options.tiles == TileFormat::Xyz) PublishFolder(fs::path(tileFolder->path()) / tiles, target / tiles);
  ctx.host.progress(1.0);
  return SetStatus(ctx, Replace(Replace(ctx.text(Msg::MosaicDone), std::to_string(usable.size())),
                                std::to_string(filled)));
}

}  // namespace

std::string MosaicJob(JobContext& ctx, const std::vector<std::string>& files, const MosaicOptions& options) {
  RegisterGdal();
  QuietGdal quiet;
  return WithOutputs(ctx, Msg::MosaicWriteFailed, [&] { return MakeMosaic(ctx, files, options); });
}

}  // namespace sondrex::maps

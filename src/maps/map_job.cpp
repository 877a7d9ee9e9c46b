/*
 * Turns sounded points from one or more sources into a set of map outputs, or into plain point
 * files. Both paths start in Gather, which opens the outputs and reads the points into one vector,
 * with `ends` marking where a source's run stops; offsets, notes and table rows follow that same
 * source order. The map path then levels the depths, projects them, plans the grid, merges the
 * trips, builds and masks the surface, and writes the formats from it. Drafts are published as the
 * last step, so an early return leaves before that. A stop arrives through Poll, and StopRequest
 * tells it from a failure. The GeoPackage points are written on a second thread meanwhile, so the
 * projected points must not change once it runs.
 */
#include "maps/map_job.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <map>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <thread>

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "base/failure.h"
#include "base/read_file.h"
#include "core/command_line.h"
#include "core/output_file.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "formats/mp_writer.h"
#include "geo/datetime.h"
#include "maps/bottom_layers.h"
#include "maps/depth_cog.h"
#include "maps/map_contours.h"
#include "maps/map_files.h"
#include "maps/map_grid.h"
#include "maps/map_picture.h"
#include "maps/map_shore.h"
#include "maps/parallel.h"
#include "maps/surface_grid.h"
#include "maps/trip_merge.h"
#include "maps/trip_offsets.h"
#include "maps/water_level.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

namespace {

// Fixed-point text of at most `decimals` decimals, trailing zeros dropped,
// "." as point whatever the locale.
std::string FixedText(double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  // Zeros go only from text with a point, else 100 at no decimals would shrink to "1". At two
  // decimals 2.5 gives "2.50" and then "2.5"; 3 gives "3.00", then "3." and at last "3".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative rounds to a signed zero: -0.001 at two decimals is "-0.00", stripped to "-0".
  if (s == "-0") s = "0";
  return s;
}

// The shortest text that reads back as `v` ("20", "0.0021", "1e+308").
std::string ShortText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A cell count: whole up to where doubles hold every integer, else shortest.
std::string CountText(double cells) { return cells < 1e15 ? FixedText(cells, 0) : ShortText(cells); }

// The grid's UTM frame, WGS 84 and the way from the first to the second. The UTM import goes
// unchecked because ProjectPoints has already imported the same code with success. `toWgs84` is
// null when no transformation can be made; MakeMap tests that once, and the writers after it use
// the pointer without asking again.
struct Srs {
  OGRSpatialReference wgs84, utm;
  std::unique_ptr<OGRCoordinateTransformation> toWgs84;
  explicit Srs(int epsg) {
    wgs84.importFromEPSG(4326);
    // Without this order EPSG 4326 puts latitude first, and WgsParts would take latitudes for
    // longitudes.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    utm.importFromEPSG(epsg);
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    toWgs84.reset(OGRCreateCoordinateTransformation(&utm, &wgs84));
  }
};

// The grid as a raster in memory, for the contours and the GeoTIFF.
DatasetPtr GridDataset(const GridPlan& plan, std::vector<float>& depths, const Srs& srs) {
  return GridRaster(plan, {&depths}, srs.utm);
}

// Traces the depth lines in the grid's metres. There are three ways out: the lines, `stopped` set
// with `error` left empty, or `error` filled. The caller has to look at both before it uses the
// result, as the returned vector is empty in the last two cases.
std::vector<Polyline> Contours(GDALDataset& grid, double intervalM, JobContext& ctx, bool& stopped,
                               std::string& error) {
  std::vector<Polyline> lines;
  DatasetPtr mem = Create("Memory", "", 0, 0, 0, GDT_Unknown);
  if (!mem) {
    error = GdalError("no memory vector driver");
    return lines;
  }
  OGRLayer* layer = mem->CreateLayer("contours", nullptr, wkbLineString, nullptr);
  // The order matters: the generator below gets field 0 for the id and field 1 for the depth, and
  // the reading loop takes the depth from field 1.
  OGRFieldDefn id("id", OFTInteger), depth("depth", OFTReal);
  layer->CreateField(&id);
  layer->CreateField(&depth);
  // Starts at 0.75, where the surface's progress (0.3 + 0.45 * f) ends.
  ProgressArg arg{&ctx, 0.75, 0.1};
  // Levels are whole multiples of the interval counted from base 0, so 0.5 gives 0.5, 1, 1.5 and
  // so on. Cells holding kNoDepth are passed as nodata, so no line is drawn down to -9999 around
  // the edge of the water.
  if (GDALContourGenerate(grid.GetRasterBand(1), intervalM, 0.0, 0, nullptr, TRUE, kNoDepth, layer, 0, 1,
                          JobProgress, &arg) != CE_None) {
    // A progress function that says stop also makes GDAL return an error, so the flag decides
    // whether this was the user or a real failure.
    stopped = ctx.flags.StopRequest;
    if (!stopped) error = GdalError("contours failed");
    return lines;
  }
  layer->ResetReading();
  for (auto& f : *layer) {
    const OGRGeometry* g = f->GetGeometryRef();
    if (!g || wkbFlatten(g->getGeometryType()) != wkbLineString) continue;
    const auto* ls = g->toLineString();
    Polyline l;
    l.depthM = f->GetFieldAsDouble(1);
    for (int i = 0; i < ls->getNumPoints(); ++i) {
      l.x.push_back(ls->getX(i));
      l.y.push_back(ls->getY(i));
    }
    // A single vertex makes no line.
    if (l.x.size() >= 2) lines.push_back(std::move(l));
  }
  return lines;
}

OGRLineString LineOf(const Polyline& l) {
  OGRLineString ls;
  ls.setNumPoints(static_cast<int>(l.x.size()));
  for (size_t i = 0; i < l.x.size(); ++i) ls.setPoint(static_cast<int>(i), l.x[i], l.y[i]);
  return ls;
}

// Writes one layer of points; `srs` is the layer's, `ct` turns the given
// coordinates into it (nullptr when they are already in it).
// The bottom layers' fields of the points, after "depth"; NULL where not measured.
constexpr const char* kBottomFields[] = {"hardness", "e1", "e2", "canopy_m", "biovolume"};

// Field 0 is the depth, so value k goes to field 1 + k. The order of `values` must stay that of
// kBottomFields, from which WritePointLayer creates the columns; a swap would file values under
// the wrong name without an error.
void SetBottomFields(OGRFeature& f, const BottomValues& b) {
  const double values[] = {b.hardness, b.e1, b.e2, b.canopyM, b.biovolume};
  for (int k = 0; k < 5; ++k) {
    if (Measured(values[k])) f.SetField(1 + k, values[k]);
    else f.SetFieldNull(1 + k);
  }
}

// `goOn` is asked between batches of points; false stops the writing.
bool WritePointLayer(GDALDataset& ds, const OGRSpatialReference& srs, const std::vector<double>& x,
                     const std::vector<double>& y, const std::vector<double>& depth, char** layerOptions,
                     const std::function<bool()>& goOn, const std::vector<BottomValues>* bottom = nullptr) {
  // The vectors run in parallel: x, y, depth and, when given, `bottom` need an entry for each
  // point, as the loop is bounded by x alone.
  OGRLayer* layer = ds.CreateLayer("points", const_cast<OGRSpatialReference*>(&srs), wkbPoint, layerOptions);
  if (!layer) return false;
  OGRFieldDefn field("depth", OFTReal);
  if (layer->CreateField(&field) != OGRERR_NONE) return false;
  if (bottom)
    for (const char* name : kBottomFields) {
      OGRFieldDefn b(name, OFTReal);
      if (layer->CreateField(&b) != OGRERR_NONE) return false;
    }
  // One transaction spares GeoPackage a commit per point. A driver without transactions refuses
  // here, which is no failure: the points are then written without one.
  const bool transaction = ds.StartTransaction() == OGRERR_NONE;
  for (size_t i = 0; i < x.size(); ++i) {
    // Asked first at point 4096, then at 8192 and so on, so a stop waits for at most one batch.
    if (i % 4096 == 0 && i > 0 && !goOn()) return false;
    OGRFeature f(layer->GetLayerDefn());
    f.SetField(0, depth[i]);
    if (bottom) SetBottomFields(f, (*bottom)[i]);
    OGRPoint p(x[i], y[i]);
    // SetGeometry copies the point, so the local may go out of scope.
    f.SetGeometry(&p);
    if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
  }
  // The commit counts towards the result only if a transaction was really begun.
  return !transaction || ds.CommitTransaction() == OGRERR_NONE;
}

// The GeoPackage's points, written on a thread of their own while the grid is
// made. Up to kIndexedPoints they get a spatial index; beyond, the index alone
// would take longer than the whole map (some 9 s for a million points).
constexpr size_t kIndexedPoints = 250'000;

// Runs one thread from construction to finish or destruction. It holds a reference to the caller's
// points, which must outlive it and stay unchanged while it runs. The result fields are plain
// members, so they are read after the join and not before.
class PointsWriter {
public:
  PointsWriter(fs::path path, const ProjectedPoints& pts) : path_(std::move(path)) {
    // Started in the body, when the flags and result fields below are already initialised. The
    // lambda keeps `this`, so the object must stay where it was built.
    thread_ = std::thread([this, &pts] {
      // GDAL's error handlers are a stack per thread, so a handler pushed on the job's thread does
      // not silence this one.
      CPLPushErrorHandler(CPLQuietErrorHandler);
      OGRSpatialReference utm;  // its own: spatial references are not shared between threads
      utm.importFromEPSG(pts.epsg);
      utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      // 250,000 points still get the index; 250,001 do not.
      const char* options[] = {pts.x.size() > kIndexedPoints ? "SPATIAL_INDEX=NO" : "SPATIAL_INDEX=YES", nullptr};
      {
        DatasetPtr gpkg = Create("GPKG", path_, 0, 0, 0, GDT_Unknown);
        ok_ = gpkg && WritePointLayer(*gpkg, utm, pts.x, pts.y, pts.depth, const_cast<char**>(options),
                                      [this] { return !cancel_; });
        // CloseWritten stands first so that it also runs after a failed write; the other order
        // would skip it.
        ok_ = CloseWritten(gpkg) && ok_;
      }
      // GDAL keeps its last error per thread, so the text has to be fetched here; after the join
      // the job's thread could not see it.
      if (!ok_) error_ = GdalError(path_.filename().string().c_str());
      CPLPopErrorHandler();
      // Set last, once the file is closed and the result stored, because finish stops waiting as
      // soon as it sees this.
      done_ = true;
    });
  }
  // Serves the early returns of MakeMap: the writing ends at its next batch check and the thread
  // is joined. Destroying a std::thread that is still joinable would end the program.
  ~PointsWriter() {
    cancel_ = true;
    join();
  }
  // False with the reason when the points could not be written, or without
  // one after a stop, which the wait serves.
  bool finish(JobContext& ctx, std::string& error) {
    while (!done_ && Poll(ctx)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Still not done means that Poll ended the wait. The thread is cancelled and `error` is left
    // as it was, so the caller asks StopRequest for the reason.
    if (!done_) {
      cancel_ = true;
      join();
      return false;
    }
    join();
    if (!ok_) error = error_;
    return ok_;
  }

private:
  void join() {
    // Called by finish and again by the destructor; the second call finds nothing to join.
    if (thread_.joinable()) thread_.join();
  }
  fs::path path_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  bool ok_ = false;
  std::string error_;
  std::thread thread_;
};

// A contour in WGS 84 degrees, cut where it crosses the 180° meridian: each
// part keeps its longitudes within -180..180 and ends on the meridian itself.
using WgsPart = std::vector<std::pair<double, double>>;  // longitude, latitude
// Works on copies, since Transform overwrites its input and the same contours are written to
// several formats. `parts` is reset first, so callers can reuse one vector from line to line. On
// success it holds at least one part; false means that a vertex could not be transformed.
bool WgsParts(const Polyline& l, const Srs& srs, std::vector<WgsPart>& parts) {
  std::vector<double> x = l.x, y = l.y;
  if (!srs.toWgs84->Transform(x.size(), x.data(), y.data())) return false;
  parts.assign(1, {});
  for (size_t i = 0; i < x.size(); ++i) {
    // Neighbouring vertices of a contour lie close together, so a step of more than 180 degrees in
    // longitude is the jump from one sign to the other and not a real distance.
    if (i > 0 && std::abs(x[i] - x[i - 1]) > 180) {
      // Across the meridian: the crossing's latitude on the unwrapped segment.
      const double side = x[i - 1] > 0 ? 180 : -180;
      // From 179.9 at latitude 10 to -179.7 at 10.4: side is 180, next is -179.7 + 360 = 180.3, t
      // is 0.1 / 0.4 = 0.25, and the crossing lies at latitude 10.1.
      const double next = x[i] + 2 * side;
      const double t = (side - x[i - 1]) / (next - x[i - 1]);
      const double lat = y[i - 1] + (y[i] - y[i - 1]) * t;
      parts.back().emplace_back(side, lat);
      parts.emplace_back();
      // The next part begins at the same spot written with the other sign, so the two halves meet
      // on the meridian without a gap.
      parts.back().emplace_back(-side, lat);
    }
    parts.back().emplace_back(x[i], y[i]);
  }
  return true;
}

// The pair's first value is the longitude and goes to x, as the layers' axis order expects.
OGRLineString LineOf(const WgsPart& part) {
  OGRLineString ls;
  ls.setNumPoints(static_cast<int>(part.size()));
  for (size_t i = 0; i < part.size(); ++i) ls.setPoint(static_cast<int>(i), part[i].first, part[i].second);
  return ls;
}

// One line as it stands, or the parts of one cut at the meridian.
std::unique_ptr<OGRGeometry> WgsGeometry(const std::vector<WgsPart>& parts, bool multi) {
  // `multi` asks for a multi-line even for one part: the GPX layer is declared with that type,
  // while GeoJSON takes a plain line where there was no cut.
  if (parts.size() == 1 && !multi) return std::make_unique<OGRLineString>(LineOf(parts[0]));
  auto ml = std::make_unique<OGRMultiLineString>();
  for (const WgsPart& p : parts) {
    OGRLineString ls = LineOf(p);
    // addGeometry copies the line, so the local can be reused.
    ml->addGeometry(&ls);
  }
  return ml;
}

// The contours in the grid's own metres (GeoPackage), or in WGS 84 (GeoJSON,
// cut at the meridian as RFC 7946 asks) when `toWgs84` is given.
bool WriteContourLayer(GDALDataset& ds, const char* name, const OGRSpatialReference& srs,
                       const std::vector<Polyline>& lines, const Srs* toWgs84, char** layerOptions) {
  // `srs` and `toWgs84` belong together: the grid's UTM with nullptr, or WGS 84 with the
  // transformation. A mixed pair would label metres as degrees or the reverse.
  OGRLayer* layer = ds.CreateLayer(name, const_cast<OGRSpatialReference*>(&srs), wkbLineString, layerOptions);
  if (!layer) return false;
  OGRFieldDefn field("depth", OFTReal);
  if (layer->CreateField(&field) != OGRERR_NONE) return false;
  const bool transaction = ds.StartTransaction() == OGRERR_NONE;
  std::vector<WgsPart> parts;
  for (const Polyline& l : lines) {
    OGRFeature f(layer->GetLayerDefn());
    f.SetField(0, l.depthM);
    if (toWgs84) {
      if (!WgsParts(l, *toWgs84, parts)) return false;
      // The feature takes ownership here, hence the release; the branch below hands in a local,
      // which SetGeometry copies.
      f.SetGeometryDirectly(WgsGeometry(parts, false).release());
    } else {
      OGRLineString ls = LineOf(l);
      f.SetGeometry(&ls);
    }
    if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
  }
  return !transaction || ds.CommitTransaction() == OGRERR_NONE;
}

// One track a contour, with its depth as the name. A contour cut at the meridian stays one track,
// its parts becoming segments of it.
bool WriteGpx(const fs::path& path, const std::vector<Polyline>& lines, const Srs& srs) {
  // LF line ends on every system (GDAL's default on Windows is CR LF): one file, wherever it is made.
  const char* options[] = {"LINEFORMAT=LF", nullptr};
  DatasetPtr ds = Create("GPX", path, 0, 0, 0, GDT_Unknown, const_cast<char**>(options));
  if (!ds) return false;
  // The GPX driver picks its element by layer name and geometry type; "tracks" with multi-lines
  // gives tracks.
  OGRLayer* layer = ds->CreateLayer("tracks", const_cast<OGRSpatialReference*>(&srs.wgs84), wkbMultiLineString, nullptr);
  if (!layer) return false;
  OGRFieldDefn name("name", OFTString);
  if (layer->CreateField(&name) != OGRERR_NONE) return false;
  std::vector<WgsPart> parts;
  for (const Polyline& l : lines) {
    OGRFeature f(layer->GetLayerDefn());
    f.SetField(0, DepthLabel(l.depthM).c_str());
    if (!WgsParts(l, srs, parts)) return false;
    f.SetGeometryDirectly(WgsGeometry(parts, true).release());
    if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
  }
  return CloseWritten(ds);
}

// The contours as a Garmin map; false when a contour cannot be turned into degrees.
bool WriteMp(OutputFile& out, const std::string& name, const std::vector<Polyline>& lines, const Srs& srs) {
  // The text is gathered in memory, so when a contour fails to transform the function returns
  // before anything goes to `out`. Parts of a cut contour become polylines of their own with the
  // same label.
  MpWriter mp;
  std::vector<WgsPart> parts;
  for (const Polyline& l : lines) {
    if (!WgsParts(l, srs, parts)) return false;
    for (const WgsPart& part : parts) {
      std::vector<std::pair<std::string, std::string>> vertices;
      vertices.reserve(part.size());
      // Seven decimals: about a centimetre.
      for (const auto& [lon, lat] : part) vertices.emplace_back(FixedText(lat, 7), FixedText(lon, 7));
      mp.addPolyline(kMpDepthContourType, DepthLabel(l.depthM), vertices);
    }
  }
  WriteText(out, mp.text(name, MpHeaderForm::DepthMap), TextEncoding::Cp1251);
  // This file is finished here; MakeMap makes no separate complete call for it, unlike those
  // written through draft paths.
  out.commit();
  return true;
}

// A gauge series is a few rows a day: a file beyond this is not one.
constexpr size_t kLevelFileBytes = 64 << 20;

// The same file named two ways (a path and its relative form).
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  // With an error code given, a path that cannot be looked up yields false and no exception.
  return fs::equivalent(FsPath(a), FsPath(b), ec);
}

// Puts the plus in front of zero too. As FixedText has already removed a negative zero, -0.0004 at
// three decimals reads "+0" and not "-0"; 0.25 reads "+0.25".
std::string SignedText(double v, int decimals) {
  std::string text = FixedText(v, decimals);
  if (text[0] != '-') text.insert(text.begin(), '+');
  return text;
}

// `cal.trips` must hold an entry for each source, in the same order, and `cal.reference` is an
// index into both.
void ReportCalibration(JobContext& ctx, const std::vector<MapSource>& sources, const Calibration& cal) {
  ctx.host.note("levels solved from " + std::to_string(sources.size()) + " trips, held at " +
                sources[cal.reference].path + ":");
  for (size_t t = 0; t < sources.size(); ++t) {
    const TripOffset& o = cal.trips[t];
    std::string line = "  " + sources[t].path + ": " + SignedText(o.offsetM, 3) + " m";
    // A held trip was not solved for, so it has no error to show.
    if (!o.held) line += " +- " + FixedText(o.stderrM, 3) + " m";
    line += ", " + std::to_string(o.shared) + " of " + std::to_string(o.cells) + " cells shared";
    // The reference is tested first, so it is not also described as a trip without a link. Among
    // the other held trips, no shared cell at all is told apart from shared cells that lead to no
    // chain to the reference.
    if (t == cal.reference) line += " (reference)";
    else if (o.held) line += o.shared == 0 ? " (shares no cell with another trip: its own level)"
                                            : " (not linked to the reference: held at its own level)";
    ctx.host.note(line);
  }
}

// The first and last day of the points that carry times, "2024-06-15" or
// "2024-06-15 to 2024-07-02"; empty when none does.
struct SurveyDates {
  std::string text;
};
// A time of NaN means the point has none. If no point has one, the limits keep their opposite
// infinities, `first` exceeds `last`, and the empty text is returned before infinity could be cast
// to an integer.
SurveyDates DatesOf(const std::vector<DepthPoint>& points) {
  double first = INFINITY, last = -INFINITY;
  for (const DepthPoint& p : points)
    if (!std::isnan(p.timeS)) first = std::min(first, p.timeS), last = std::max(last, p.timeS);
  if (first > last) return {};
  // The first ten characters of the ISO text are the date. The floor keeps a fraction below zero
  // in its own second: -0.5 becomes -1, where a plain cast would give 0.
  const std::string a = IsoDateTimeText(static_cast<int64_t>(std::floor(first))).substr(0, 10);
  const std::string b = IsoDateTimeText(static_cast<int64_t>(std::floor(last))).substr(0, 10);
  return {a == b ? a : a + " to " + b};
}

// Filled depth areas between the contour levels (depth_min, depth_max), in
// the grid's metres, as a layer in memory.
DatasetPtr FilledAreas(GDALDataset& grid, const Srs& srs, double intervalM, std::string& error) {
  // Returns null together with a text in `error`. The layer lives in its own memory dataset, so it
  // remains usable after the raster it came from is closed.
  DatasetPtr mem = Create("Memory", "", 0, 0, 0, GDT_Unknown);
  OGRLayer* layer = mem ? mem->CreateLayer("areas", const_cast<OGRSpatialReference*>(&srs.utm), wkbMultiPolygon, nullptr)
                        : nullptr;
  if (!layer) {
    error = GdalError("no memory vector driver");
    return nullptr;
  }
  OGRFieldDefn id("id", OFTInteger), low("depth_min", OFTReal), high("depth_max", OFTReal);
  // Created in the order that ID_FIELD, ELEV_FIELD_MIN and ELEV_FIELD_MAX name below;
  // WriteAreaLayer reads the limits from fields 1 and 2.
  layer->CreateField(&id);
  layer->CreateField(&low);
  layer->CreateField(&high);
  // The shortest exact text gives the generator the very double that Contours used, and base 0 is
  // the same as there, so area borders and lines lie at the same levels. With an interval of 2 the
  // areas run 0 to 2, 2 to 4 and so on. Both strings are named variables because `options` keeps
  // pointers into them.
  const std::string interval = "LEVEL_INTERVAL=" + ShortText(intervalM);
  const std::string nodata = "NODATA=" + ShortText(kNoDepth);
  const char* options[] = {interval.c_str(), "LEVEL_BASE=0",      "POLYGONIZE=YES", "ID_FIELD=0",
                           "ELEV_FIELD_MIN=1", "ELEV_FIELD_MAX=2", nodata.c_str(),   nullptr};
  // No progress function goes in, so a stop is not noticed until this call has returned.
  if (GDALContourGenerateEx(grid.GetRasterBand(1), layer, const_cast<char**>(options), nullptr, nullptr) != CE_None) {
    error = GdalError("filled areas failed");
    return nullptr;
  }
  return mem;
}

// The areas as layer "areas" with depth_min and depth_max; `toWgs84` turns
// them into WGS 84 for GeoJSON (nullptr: kept in the grid's metres).
bool WriteAreaLayer(GDALDataset& ds, const OGRSpatialReference& srs, GDALDataset& areas,
                    OGRCoordinateTransformation* toWgs84, char** layerOptions) {
  OGRLayer* layer = ds.CreateLayer("areas", const_cast<OGRSpatialReference*>(&srs), wkbMultiPolygon, layerOptions);
  if (!layer) return false;
  OGRFieldDefn low("depth_min", OFTReal), high("depth_max", OFTReal);
  if (layer->CreateField(&low) != OGRERR_NONE || layer->CreateField(&high) != OGRERR_NONE) return false;
  const bool transaction = ds.StartTransaction() == OGRERR_NONE;
  OGRLayer* from = areas.GetLayer(0);
  // The same areas are read once for the GeoPackage and once for GeoJSON; without the reset the
  // second pass could start at the end.
  from->ResetReading();
  for (auto& f : *from) {
    const OGRGeometry* g = f->GetGeometryRef();
    if (!g || g->IsEmpty()) continue;
    OGRFeature out(layer->GetLayerDefn());
    // The source layer has an id in field 0, so its fields 1 and 2 become 0 and 1 here.
    out.SetField(0, f->GetFieldAsDouble(1));
    out.SetField(1, f->GetFieldAsDouble(2));
    // The geometry belongs to the source feature and is needed again in metres by other calls, so
    // only a copy is transformed. Until SetGeometryDirectly takes it over, the copy has to be
    // deleted by hand on the way out.
    OGRGeometry* copy = g->clone();
    if (toWgs84 && copy->transform(toWgs84) != OGRERR_NONE) {
      delete copy;
      return false;
    }
    out.SetGeometryDirectly(copy);
    if (layer->CreateFeature(&out) != OGRERR_NONE) return false;
  }
  return !transaction || ds.CommitTransaction() == OGRERR_NONE;
}

// NAME_levels.csv: a source a line, what was added to its depths in all
// (its own offset, the gauge series' mean correction, the solved offset),
// the solved offset's standard error (empty where none was solved) and the
// cells the trip sounded. Its rows are the contributor band's indexes.
void WriteLevels(OutputFile& out, const std::vector<MapSource>& sources,
                 const DatumReduction& reduction, const std::optional<Calibration>& calibration,
                 const std::vector<TripCell>& tripCells) {
  std::vector<size_t> cells(sources.size(), 0);
  // An entry of `tripCells` is one trip in one cell, so counting entries by trip gives the cells
  // it sounded.
  for (const TripCell& c : tripCells) ++cells[c.trip];
  std::string text = "file,offset_m,stderr_m,cells\r\n";
  for (size_t t = 0; t < sources.size(); ++t) {
    // The parts add up: an own offset of 0.5, a mean correction of -0.2 and a solved offset of
    // 0.03 are written as 0.33.
    double offset = sources[t].offsetM;
    // Without a level series the reduction is left empty, so the size is tested before the index.
    if (t < reduction.reduced.size() && reduction.reduced[t]) offset += reduction.meanCorrectionM[t];
    std::string stderrText;
    if (calibration) {
      offset += calibration->trips[t].offsetM;
      stderrText = FixedText(calibration->trips[t].stderrM, 4);
    }
    std::string file = sources[t].path;
    // A name with a comma or quote is quoted, as CSV readers expect.
    if (file.find_first_of(",\"\r\n") != std::string::npos) {
      std::string quoted = "\"";
      // Quotes inside are doubled: a"b.csv becomes "a""b.csv".
      for (char c : file) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      file = quoted + "\"";
    }
    text += file + "," + FixedText(offset, 4) + "," + stderrText + "," + std::to_string(cells[t]) + "\r\n";
  }
  WriteText(out, text, TextEncoding::Utf8);
  out.commit();
}

// The terminal of one source read on a thread of its own: the settings as
// the job began, notes kept for the job to pass on in the sources' order, a
// stop of the job's host passed to the reading.
class WorkerHost : public Host {
public:
  // Copies the settings up front on the job's thread, so that the readers do not touch the real
  // host from threads of their own.
  WorkerHost(const Host& outer, JobFlags& flags, const std::atomic<bool>& stop) : flags_(flags), stop_(stop) {
    for (const SettingKey& k : SettingKeys()) controls_[std::string(k.name)] = outer.control(k.name);
  }
  std::string control(std::string_view name) const override {
    // The map's transparent comparison finds a string_view without building a string first. An
    // unknown name gives the empty text.
    auto it = controls_.find(name);
    return it == controls_.end() ? std::string() : it->second;
  }
  void setControl(std::string_view name, const std::string& value) override { controls_[std::string(name)] = value; }
  std::string status() const override { return status_; }
  void setStatus(const std::string& text) override { status_ = text; }
  // The shared stop reaches a reader's own flags here, so a reader notices it when it next
  // processes events.
  void processEvents() override {
    if (stop_) flags_.StopRequest = true;
  }
  void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void beep() override {}
  // There is nobody to ask on a worker thread, so a question is answered with yes at once.
  bool askYesNo(const std::string&, const std::string&) override { return true; }
  void messageBox(const std::string&, const std::string&) override {}
  void setBusyPointer(bool) override {}
  void note(const std::string& text) override { notes.push_back(text); }
  std::vector<std::string> notes;

private:
  // Both references point at locals of ReadAll, declared there before the threads run and gone
  // after they have ended.
  JobFlags& flags_;
  const std::atomic<bool>& stop_;
  std::map<std::string, std::string, std::less<>> controls_;
  std::string status_;
};

// Reads every source, one a thread up to `threads` at once; the points in
// the sources' order, whatever the order they were read in. The empty text
// or the failure status (the first source's in order that failed).
std::string ReadAll(JobContext& ctx, const std::vector<MapSource>& sources, ScratchFolder& work,
                    std::vector<DepthPoint>& points, std::vector<size_t>& ends, double share, int bottomChannel,
                    unsigned threads, Msg writeFailed, Msg reading) {
  // One subfolder a source, "source0", "source1" and so on, so that readers working at once do not
  // overwrite each other's scratch files.
  const auto folder = [&](size_t s) { return Utf8Path(FsPath(work.path()) / ("source" + std::to_string(s))); };
  const size_t n = sources.size();
  if (threads <= 1 || n <= 1) {
    for (size_t s = 0; s < n; ++s) {
      ctx.host.progress(share * static_cast<double>(s) / static_cast<double>(n));
      const RemovedOnAbruptExit listed(folder(s));
      const std::string failure = ReadSourcePoints(ctx, sources[s], folder(s), points, bottomChannel, writeFailed, reading);
      // Cleared before the failure is looked at, so the scratch files go in both cases.
      work.clear();
      if (!failure.empty()) return failure;
      // Taken after the points were appended: sources of 100 and 50 points give 100 and 150, and
      // source 1 owns the points 100 to 149.
      ends.push_back(points.size());
      if (!Poll(ctx)) return ctx.text(Msg::AbortedByUser);
    }
    return {};
  }
  ctx.host.setStatus(ctx.text(reading) + std::to_string(n) + " files");
  std::atomic<bool> stop{false};
  std::vector<std::unique_ptr<WorkerHost>> hosts;
  // Sized once and not resized afterwards, because the hosts keep references to its elements.
  std::vector<JobFlags> flags(n);
  for (size_t s = 0; s < n; ++s) {
    flags[s].Channel = ctx.flags.Channel;
    hosts.push_back(std::make_unique<WorkerHost>(ctx.host, flags[s], stop));
  }
  // A worker writes to the slots of its own index alone, so results and failures need no lock.
  std::vector<std::vector<DepthPoint>> read(n);
  std::vector<std::string> failures(n);
  const bool finished = ParallelFor(
      n, threads,
      [&](size_t s) {
        JobSettings settings;
        JobContext own{*hosts[s], settings, flags[s], ctx.msg, nullptr};
        const RemovedOnAbruptExit listed(folder(s));
        failures[s] = ReadSourcePoints(own, sources[s], folder(s), read[s], bottomChannel, writeFailed, reading);
        // Each source's scratch files are its own; they go once its points are read.
        std::error_code ec;
        // The error code is ignored: scratch files that cannot be removed are no reason to fail a
        // source that was read.
        fs::remove_all(FsPath(folder(s)), ec);
      },
      [&](double done) {
        ctx.host.progress(share * done);
        // Raises the flag the worker hosts look at, so readings already under way end early, while
        // the returned false ends the loop over the sources.
        if (!Poll(ctx)) stop = true;
        return !stop;
      });
  // A stop can be raised after the last source was handed out, so the flag is looked at besides
  // the loop's own result. Whatever was read is dropped.
  if (!finished || stop) {
    ctx.flags.StopRequest = true;
    return ctx.text(Msg::AbortedByUser);
  }
  size_t total = 0;
  for (const auto& r : read) total += r.size();
  points.reserve(points.size() + total);
  for (size_t s = 0; s < n; ++s) {
    // Notes go out before the failure is looked at, so the failing source's own notes still
    // appear; those of later sources do not, just as when reading one after another.
    for (const std::string& note : hosts[s]->notes) ctx.host.note(note);
    if (!failures[s].empty()) return failures[s];
    points.insert(points.end(), read[s].begin(), read[s].end());
    // Swapping with an empty vector gives the memory back at once; clear would keep it, and the
    // points would be held twice until the end.
    std::vector<DepthPoint>().swap(read[s]);
    ends.push_back(points.size());
  }
  return {};
}

// What both commands start from: the target folder, the outputs opened in
// it, a scratch folder for the jobs of the sources, and every source's points
// (ends: where each source's points stop).
struct Gathered {
  fs::path target;
  MapOutputs outputs;
  // Optional because its path needs the target folder, which is known only once Gather has
  // prepared it.
  std::optional<ScratchFolder> work;
  std::vector<DepthPoint> points;
  std::vector<size_t> ends;
  Msg writeFailed = Msg::MapWriteFailed;  // the command's own words for its outputs
  Msg reading = Msg::MapReading;  // and for its progress while it reads
};

// Empty when the points are read, else the status to end with. No output
// may be one of the sources; readShare is the progress the reading takes.
std::string Gather(JobContext& ctx, const std::vector<MapSource>& sources, const std::string& targetPath,
                   const std::string& targetName, const std::vector<std::string>& files, double readShare,
                   Gathered& g, int bottomChannel = -1, unsigned threads = 1) {
  // Clears a stop left from an earlier job, which would otherwise end this one at its first check.
  ctx.flags.StopRequest = false;
  ctx.host.setStatus(ctx.text(Msg::BeginProcessing));
  if (sources.empty()) return ctx.text(Msg::SelectSource);
  if (!PrepareTarget(targetPath, g.target)) return ctx.text(Msg::TargetAccessDenied);
  // Has to come before the outputs are opened, so that a source named like an output is refused
  // while still untouched.
  if (std::string f = RefuseSources(ctx, g.target, files, sources, g.writeFailed); !f.empty()) return f;
  if (std::string f = g.outputs.open(ctx, g.writeFailed, g.target, targetName, files); !f.empty()) return f;
  // The scratch folder takes its name from the first output, so `files` must not be empty.
  g.work.emplace(Utf8Path(g.target / FsPath(files[0])));
  return ReadAll(ctx, sources, *g.work, g.points, g.ends, readShare, bottomChannel, threads, g.writeFailed, g.reading);
}

}  // namespace

// The uncertainty picture: the spread of the depth in bands of 5 cm to 1 m.
const LayerLegend& UncertaintyLegend() {
  // Bounds and colours pair by position: a spread of 0.07 m lies between 0.05 and 0.1 and gets the
  // second colour. The last bound has no upper end and takes what is over 1 m.
  static const LayerLegend legend{"\u00B1 m",
                                  {0, 0.05, 0.1, 0.2, 0.5, 1},
                                  {{{225, 240, 225}, "0-0.05"},
                                   {{170, 215, 160}, "0.05-0.1"},
                                   {{250, 225, 120}, "0.1-0.2"},
                                   {{245, 160, 70}, "0.2-0.5"},
                                   {{215, 70, 50}, "0.5-1"},
                                   {{120, 20, 30}, OverLevelText(1)}}};
  return legend;
}

// Shared by the GPX names and the Garmin labels, so one contour reads the same in both.
std::string DepthLabel(double depthM) { return FixedText(depthM, 2); }

namespace {

std::string MakeMap(JobContext& ctx, const std::vector<MapSource>& sources, const MapOptions& options) {
  const std::string& name = options.targetName;
  // The code below picks these by position: 0 GeoTIFF, 1 GeoPackage, 2 contours, 3 GPX, 4 Garmin,
  // 5 picture, 6 areas, 7 uncertainty, 8 levels. The bottom layers' files are appended after them,
  // so a new name put in between shifts the indexes in use.
  std::vector<std::string> files = {name + ".tif",           name + ".gpkg",           name + "_contours.geojson",
                                    name + ".gpx",           name + ".mp",             name + ".png",
                                    name + "_areas.geojson", name + "_uncertainty.png", name + "_levels.csv"};
  for (const std::string& f : BottomLayerFiles(name, options.layers)) files.push_back(f);
  Gathered g;
  // The shoreline and the level file are inputs too and must not be overwritten. This runs before
  // Gather because Gather opens the outputs.
  for (const std::string& extra : {options.shorePath, options.levelPath}) {
    if (extra.empty()) continue;
    fs::path target;
    // A target that cannot be prepared is passed over here; Gather tries the same path again and
    // reports it.
    if (PrepareTarget(options.targetPath, target))
      if (std::string f = RefuseSources(ctx, target, files, {{extra, 0}}); !f.empty()) return SetStatus(ctx, f);
  }
  // Reading takes the first 0.3 of the progress. The bottom channel is -1 when no bottom layer was
  // asked for.
  if (std::string f = Gather(ctx, sources, options.targetPath, name, files, 0.3, g,
                             options.layers.any() ? BottomChannel(options.bottomChannel) : -1,
                             ThreadsToUse(options.threads));
      !f.empty())
    return SetStatus(ctx, f);
  MapOutputs& out = g.outputs;
  std::vector<DepthPoint>& points = g.points;
  const std::vector<size_t>& ends = g.ends;

  // Every depth at one water level: the gauge series' datum, or each trip's own.
  std::optional<LevelSeries> series;
  DatumReduction reduction;
  double datumM = 0;
  if (!options.levelPath.empty()) {
    std::string text, why;
    int err = 0;
    if (!ReadWholeFile(options.levelPath, text, &err, kLevelFileBytes, [] { return false; })) why = SystemReason(err);
    else {
      series.emplace();
      why = ParseLevelSeries(text, *series);
    }
    if (!why.empty()) return SetStatus(ctx, ctx.text(Msg::MapLevelFailed) + options.levelPath + ": " + why);
    // Without a datum from the options the lowest level of the series serves; the metadata text
    // below says which of the two was used.
    datumM = options.datumM.value_or(series->lowestM());
    // Takes points outside the series' time out of `points` and adjusts g.ends to match. `ends` is
    // a reference to the same vector, so the loops further down see the new limits.
    if (const std::string undated = ReduceToDatum(*series, datumM, sources, points, g.ends, reduction);
        !undated.empty())
      return SetStatus(ctx, ctx.text(Msg::MapLevelFailed) + undated +
                                ": its points carry no time; give it its own level as FILE@OFFSET");
    for (size_t s = 0; s < sources.size(); ++s)
      if (reduction.outside[s] > 0)
        ctx.host.note(sources[s].path + ": " + std::to_string(reduction.outside[s]) +
                      " points outside the level series' time (" + IsoDateTimeText(static_cast<int64_t>(series->firstS())) +
                      "Z to " + IsoDateTimeText(static_cast<int64_t>(series->lastS())) + "Z) left out, the first is point " +
                      std::to_string(reduction.firstOutside[s]));
    // Caught here because ProjectPoints also returns false for no points, and the message would
    // then blame the coordinates.
    if (points.empty())
      return SetStatus(ctx, ctx.text(Msg::MapLevelFailed) + options.levelPath +
                                ": no point of the sources lies within its time");
  }
  std::optional<size_t> reference;
  if (!options.referencePath.empty()) {
    // The first source that matches wins, should one file be listed twice.
    for (size_t s = 0; s < sources.size() && !reference; ++s)
      if (SameFile(sources[s].path, options.referencePath)) reference = s;
    if (!reference)
      return SetStatus(ctx, ctx.text(Msg::MapLevelFailed) + "--reference " + options.referencePath +
                                " is none of the sources");
  }
  const unsigned threads = ThreadsToUse(options.threads);

  ProjectedPoints pts;
  if (!ProjectPoints(points, pts)) return SetStatus(ctx, ctx.text(Msg::MapBadCoordinates) + sources[0].path);
  const GridPlan plan = PlanGrid(pts, options.cellM, options.reachM);
  if (!plan.fits()) {
    // The message offers a cell size that would fit. With 160 million cells at 2 m against a limit
    // of 40 million, the search begins at 2 * sqrt(4) = 4 m. Zero means that none was found.
    const double fitM = CellThatFitsM(pts, options.cellM, options.reachM);
    if (fitM <= 0) return SetStatus(ctx, Replace(ctx.text(Msg::MapReachUnbounded), ShortText(options.reachM)));
    return SetStatus(ctx, Replace(Replace(Replace(ctx.text(Msg::MapTooLarge), CountText(plan.cellCount)),
                                          std::to_string(kMaxGridCells)),
                                  ShortText(fitM)));
  }

  // The trips cell by cell; their offsets solved where they share cells.
  ctx.host.setStatus(Replace(ctx.text(Msg::MapGridding), std::to_string(plan.cells())));
  // Made before the solved offsets go into pts.depth. MergeTrips receives those offsets
  // separately, so cells built from shifted depths would count them twice.
  const std::vector<TripCell> tripCells = TripCells(pts.x, pts.y, pts.depth, ends, plan, threads);
  // Stays zero without calibration, so the merge below needs no second form.
  std::vector<double> tripOffsetM(sources.size(), 0.0);
  std::optional<Calibration> calibration;
  if (options.calibrate) {
    calibration = CalibrateTrips(tripCells, sources.size(), reference);
    for (size_t t = 0; t < sources.size(); ++t) tripOffsetM[t] = calibration->trips[t].offsetM;
    ReportCalibration(ctx, sources, *calibration);
    size_t begin = 0;
    for (size_t t = 0; t < sources.size(); ++t) {
      // Trip t owns the points from the previous end up to ends[t]. The shift goes into the
      // projected depths; `points` keeps its depths without the solved offset.
      for (size_t i = begin; i < ends[t]; ++i) pts.depth[i] += tripOffsetM[t];
      begin = ends[t];
    }
  }
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  std::vector<size_t> leftOutByTrip(sources.size(), 0);
  const std::vector<MergedCell> merged = MergeTrips(tripCells, tripOffsetM, MergeRule{}, leftOutByTrip);
  for (size_t t = 0; t < sources.size(); ++t)
    if (leftOutByTrip[t] > 0)
      ctx.host.note(sources[t].path + ": left out of " + std::to_string(leftOutByTrip[t]) +
                    " cells, more than 3 spreads from the other trips there");

  // Starts after the last change to pts.depth, as the thread reads it from now on. Declared after
  // `pts`, it is also destroyed first, so an early return joins the thread while the points still
  // exist.
  PointsWriter gpkgPoints(out.draft(files[1]), pts);

  std::string error;
  // Maps the surface's 0..1 to 0.3..0.75 of the job: halfway through the surface shows 0.525.
  const Progress progress = [&ctx](double f) {
    ctx.host.progress(0.3 + 0.45 * f);
    return Poll(ctx);
  };
  SurfaceBands bands;
  GridNotes notes;
  if (!BuildSurface(pts, merged, plan, options.reachM, threads, progress, bands, notes, error))
    return SetStatus(ctx, error.empty() ? ctx.text(Msg::AbortedByUser) : ctx.text(Msg::MapWriteFailed) + error);
  if (notes.onOneLine) ctx.host.note(ctx.text(Msg::MapOneLine));
  // An alias and not a copy, so the land masked out of bands.value below is missing from the
  // contours and the count of filled cells too.
  std::vector<float>& depths = bands.value;
  std::vector<Ring> shore;
  std::vector<bool> land;
  if (!options.shorePath.empty()) {
    if (!ReadShore(options.shorePath, pts.epsg, shore, error))
      return SetStatus(ctx, ctx.text(Msg::MapShoreFailed) + options.shorePath);
    for (std::vector<float>* band : {&bands.value, &bands.spread, &bands.trips, &bands.contributor})
      MaskLand(plan, shore, pts, *band);
    // The picture draws land as land, apart from water without data.
    std::vector<float> all(static_cast<size_t>(plan.cells()), 0.0f);
    // The mask turns land into kNoDepth in a grid of zeros, so what reads kNoDepth here is land
    // for certain. In the depths the same value also marks water without data.
    MaskLand(plan, shore, pts, all);
    land.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i) land[i] = all[i] == kNoDepth;
  }
  const auto filled = std::count_if(depths.begin(), depths.end(), [](float d) { return d != kNoDepth; });
  if (filled == 0) return SetStatus(ctx, Replace(ctx.text(Msg::MapNoDepth), ShortText(options.reachM)));

  const Srs srs(pts.epsg);
  // Tested once for the writers below, which use the transformation without looking.
  if (!srs.toWgs84) return SetStatus(ctx, ctx.text(Msg::MapWriteFailed) + GdalError("grid"));
  ctx.host.setStatus(ctx.text(Msg::MapContours));
  bool stopped = false;
  // Contours from the grid lightly smoothed, so a flat bottom's noise draws
  // no tangle of lines; the GeoTIFF keeps the depths as gridded.
  // The picture and the filled areas show the same depths, so their colours meet the lines.
  std::vector<Polyline> contours;
  // A negative setting means twice the cell, so 4 m for cells of 2 m.
  std::vector<float> smoothed = SmoothedDepths(plan, depths, options.smoothM < 0 ? 2 * plan.cellM : options.smoothM,
                                               [&ctx](double) { return Poll(ctx); });
  // A stop may have cut the smoothing short, so its result is not used before the flag was looked
  // at.
  if (ctx.flags.StopRequest) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  DatasetPtr areas;
  {
    DatasetPtr smooth = GridDataset(plan, smoothed, srs);
    if (!smooth) return SetStatus(ctx, ctx.text(Msg::MapWriteFailed) + GdalError("grid"));
    contours = Contours(*smooth, options.intervalM, ctx, stopped, error);
    // Skipped after a stop or an error. In those cases, and when the areas themselves fail, the
    // function returns below before *areas is used.
    if (!stopped && error.empty()) areas = FilledAreas(*smooth, srs, options.intervalM, error);
  }
  DropShortRings(contours, plan.cellM);
  if (stopped) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  if (!error.empty()) return SetStatus(ctx, ctx.text(Msg::MapWriteFailed) + error);

  ctx.host.setStatus(ctx.text(Msg::MapWriting));
  auto fail = [&](const std::string& what) { return SetStatus(ctx, ctx.text(Msg::MapWriteFailed) + what); };
  const SurveyDates dates = DatesOf(points);
  const std::string datumText = series ? FixedText(datumM, 3) + " m of " + fs::path(options.levelPath).filename().string() +
                                             (options.datumM ? " (--datum)" : " (its lowest level)")
                                       : "each trip's own level";
  {
    Metadata metadata = {
        {"DATUM_LEVEL_M", series ? FixedText(datumM, 3) : ""},
        {"DATUM", datumText},
        {"CALIBRATED", options.calibrate ? "per-trip offsets solved from shared cells, see " + files[8] : "no"},
        {"TRIPS", std::to_string(sources.size())},
        {"SURVEY_DATES", dates.text},
        {"SOFTWARE", VersionText()},
    };
    // TRIP_0, TRIP_1 and so on count the sources from zero, in the order of the rows of the levels
    // table. File names go in without their folders.
    for (size_t t = 0; t < sources.size(); ++t)
      metadata.emplace_back("TRIP_" + std::to_string(t), fs::path(sources[t].path).filename().string());
    if (!WriteDepthCog(out.draft(files[0]), plan, bands, srs.utm, metadata, error)) return fail(error);
  }
  out.complete(files[0]);
  ctx.host.progress(0.87);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  // The writer must have closed the file before it is opened again for update below, so the job
  // waits here if the grid was done sooner.
  if (!gpkgPoints.finish(ctx, error))
    return ctx.flags.StopRequest ? SetStatus(ctx, ctx.text(Msg::AbortedByUser)) : fail(error);
  {
    // Adds the contours and areas to the file that already holds the points layer, hence an update
    // and not a new file.
    DatasetPtr gpkg(GDALDataset::Open(out.draft(files[1]).c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
    if (!gpkg || !WriteContourLayer(*gpkg, "contours", srs.utm, contours, nullptr, nullptr) ||
        !WriteAreaLayer(*gpkg, srs.utm, *areas, nullptr, nullptr) || !CloseWritten(gpkg))
      return fail(GdalError(files[1].c_str()));
  }
  out.complete(files[1]);
  ctx.host.progress(0.93);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  {
    DatasetPtr json = Create("GeoJSON", out.draft(files[2]), 0, 0, 0, GDT_Unknown);
    const char* jsonOptions[] = {"COORDINATE_PRECISION=7", nullptr};
    if (!json || !WriteContourLayer(*json, "contours", srs.wgs84, contours, &srs,
                                    const_cast<char**>(jsonOptions)) || !CloseWritten(json))
      return fail(GdalError(files[2].c_str()));
  }
  out.complete(files[2]);
  {
    DatasetPtr json = Create("GeoJSON", out.draft(files[6]), 0, 0, 0, GDT_Unknown);
    const char* jsonOptions[] = {"COORDINATE_PRECISION=7", nullptr};
    if (!json || !WriteAreaLayer(*json, srs.wgs84, *areas, srs.toWgs84.get(), const_cast<char**>(jsonOptions)) ||
        !CloseWritten(json))
      return fail(GdalError(files[6].c_str()));
  }
  out.complete(files[6]);
  if (!WriteGpx(out.draft(files[3]), contours, srs)) return fail(GdalError(files[3].c_str()));
  out.complete(files[3]);
  if (!WriteMp(out.file(files[4]), name, contours, srs)) return fail(files[4] + ": " + error);
  // The title: the water's name, the level its depths are at and the days it was sounded.
  const std::string title = (options.title.empty() ? name : options.title) + ", " +
                            (series ? "datum " + FixedText(datumM, 2) + " m" : "each trip at its own level") +
                            (dates.text.empty() ? "" : ", " + dates.text);
  if (!WritePng(out.draft(files[5]), RenderPicture(plan, smoothed, contours, shore, options.intervalM, land, title)))
    return fail(GdalError(files[5].c_str()));
  out.complete(files[5]);
  if (!WritePng(out.draft(files[7]), RenderLayerPicture(plan, bands.spread, UncertaintyLegend(), shore, land)))
    return fail(GdalError(files[7].c_str()));
  out.complete(files[7]);
  WriteLevels(out.file(files[8]), sources, reduction, calibration, tripCells);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  if (options.layers.any()) {
    // Only recordings have echoes to measure: say so rather than leave the layers blank unexplained.
    if (std::none_of(points.begin(), points.end(), [](const DepthPoint& p) { return Measured(p.bottom.e1); }))
      ctx.host.note("--layers: no point has bottom values (only SL2/SL3 recordings give them, from 0.76 m down)");
    if (std::string e = WriteBottomLayers(points, pts, ends, plan, options.reachM, shore, options.layers,
                                          ThreadsToUse(options.threads), out.drafts(), name);
        !e.empty())
      return fail(e);
    // Marked complete together, after the one call that writes them has succeeded.
    for (const std::string& f : BottomLayerFiles(name, options.layers)) out.complete(f);
    if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  }
  // Comes after the last stop check: from here on the job counts as done.
  out.publish();
  ctx.host.progress(1.0);
  // Reports the points left after the level reduction and the grid cells with a depth after land
  // was masked.
  return SetStatus(ctx, Replace(Replace(ctx.text(Msg::MapDone), std::to_string(points.size())), std::to_string(filled)));
}

std::string WritePoints(JobContext& ctx, const std::vector<MapSource>& sources, const std::string& targetPath,
                        const std::string& targetName, uint8_t bottomChannel) {
  const std::vector<std::string> files = {targetName + ".gpkg", targetName + ".geojson"};
  Gathered g;
  g.writeFailed = Msg::PointsWriteFailed;
  g.reading = Msg::PointsReading;
  // Leaves the thread count at its default of 1, so the sources are read one after another and
  // take 0.6 of the progress.
  if (std::string f = Gather(ctx, sources, targetPath, targetName, files, 0.6, g, BottomChannel(bottomChannel));
      !f.empty())
    return SetStatus(ctx, f);
  MapOutputs& out = g.outputs;
  const std::vector<DepthPoint>& points = g.points;

  std::vector<double> x(points.size()), y(points.size()), depth(points.size());
  std::vector<BottomValues> bottom(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // Degrees stay as read, longitude as x, with no projection or levelling on this path.
    x[i] = points[i].lonDeg, y[i] = points[i].latDeg, depth[i] = points[i].depthM;
    bottom[i] = points[i].bottom;
  }
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  ctx.host.setStatus(ctx.text(Msg::PointsWriting));
  auto fail = [&](const std::string& what) { return SetStatus(ctx, ctx.text(Msg::PointsWriteFailed) + what); };
  const auto goOn = [&ctx] { return Poll(ctx); };
  {
    DatasetPtr gpkg = Create("GPKG", out.draft(files[0]), 0, 0, 0, GDT_Unknown);
    // goOn returning false looks like a failed write here, so StopRequest picks between the abort
    // text and GDAL's error.
    if (!gpkg || !WritePointLayer(*gpkg, wgs84, x, y, depth, nullptr, goOn, &bottom) || !CloseWritten(gpkg))
      return ctx.flags.StopRequest ? SetStatus(ctx, ctx.text(Msg::AbortedByUser)) : fail(GdalError(files[0].c_str()));
  }
  out.complete(files[0]);
  ctx.host.progress(0.8);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  {
    DatasetPtr json = Create("GeoJSON", out.draft(files[1]), 0, 0, 0, GDT_Unknown);
    const char* jsonOptions[] = {"COORDINATE_PRECISION=9", nullptr};
    if (!json || !WritePointLayer(*json, wgs84, x, y, depth, const_cast<char**>(jsonOptions), goOn, &bottom) ||
        !CloseWritten(json))
      return ctx.flags.StopRequest ? SetStatus(ctx, ctx.text(Msg::AbortedByUser)) : fail(GdalError(files[1].c_str()));
  }
  out.complete(files[1]);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  out.publish();
  ctx.host.progress(1.0);
  return SetStatus(ctx, ctx.text(Msg::PointsDone) + std::to_string(points.size()));
}

}  // namespace

// Drivers have to be registered before MakeMap creates a dataset, and `quiet` is declared outside
// the call so that it covers the whole job.
std::string MapJob(JobContext& ctx, const std::vector<MapSource>& sources, const MapOptions& options) {
  RegisterGdal();
  QuietGdal quiet;
  return WithOutputs(ctx, Msg::MapWriteFailed, [&] { return MakeMap(ctx, sources, options); });
}

std::string PointsJob(JobContext& ctx, const std::vector<MapSource>& sources, const std::string& targetPath,
                      const std::string& targetName, uint8_t bottomChannel) {
  RegisterGdal();
  QuietGdal quiet;
  return WithOutputs(ctx, Msg::PointsWriteFailed,
                     [&] { return WritePoints(ctx, sources, targetPath, targetName, bottomChannel); });
}

}  // namespace sondrex::maps

#include "maps/map_job.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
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
#include "core/output_file.h"
#include "core/text_file.h"
#include "formats/mp_writer.h"
#include "maps/bottom_layers.h"
#include "maps/map_contours.h"
#include "maps/map_files.h"
#include "maps/map_grid.h"
#include "maps/map_picture.h"
#include "maps/map_shore.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

namespace {

// Fixed-point text of at most `decimals` decimals, trailing zeros dropped,
// "." as point whatever the locale.
std::string FixedText(double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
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

struct Srs {
  OGRSpatialReference wgs84, utm;
  std::unique_ptr<OGRCoordinateTransformation> toWgs84;
  explicit Srs(int epsg) {
    wgs84.importFromEPSG(4326);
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

std::vector<Polyline> Contours(GDALDataset& grid, double intervalM, JobContext& ctx, bool& stopped,
                               std::string& error) {
  std::vector<Polyline> lines;
  DatasetPtr mem = Create("Memory", "", 0, 0, 0, GDT_Unknown);
  if (!mem) {
    error = GdalError("no memory vector driver");
    return lines;
  }
  OGRLayer* layer = mem->CreateLayer("contours", nullptr, wkbLineString, nullptr);
  OGRFieldDefn id("id", OFTInteger), depth("depth", OFTReal);
  layer->CreateField(&id);
  layer->CreateField(&depth);
  ProgressArg arg{&ctx, 0.75, 0.1};
  if (GDALContourGenerate(grid.GetRasterBand(1), intervalM, 0.0, 0, nullptr, TRUE, kNoDepth, layer, 0, 1,
                          JobProgress, &arg) != CE_None) {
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

void SetBottomFields(OGRFeature& f, const BottomValues& b) {
  const double values[] = {b.hardness, b.e1, b.e2, b.canopyM, b.biovolume};
  for (int k = 0; k < 5; ++k) {
    if (Measured(values[k])) f.SetField(1 + k, values[k]);
    else f.SetFieldNull(1 + k);
  }
}

bool WritePointLayer(GDALDataset& ds, const OGRSpatialReference& srs, const std::vector<double>& x,
                     const std::vector<double>& y, const std::vector<double>& depth, char** layerOptions,
                     const std::atomic<bool>* cancel = nullptr, const std::vector<BottomValues>* bottom = nullptr) {
  OGRLayer* layer = ds.CreateLayer("points", const_cast<OGRSpatialReference*>(&srs), wkbPoint, layerOptions);
  if (!layer) return false;
  OGRFieldDefn field("depth", OFTReal);
  if (layer->CreateField(&field) != OGRERR_NONE) return false;
  if (bottom)
    for (const char* name : kBottomFields) {
      OGRFieldDefn b(name, OFTReal);
      if (layer->CreateField(&b) != OGRERR_NONE) return false;
    }
  const bool transaction = ds.StartTransaction() == OGRERR_NONE;
  for (size_t i = 0; i < x.size(); ++i) {
    if (cancel && i % 4096 == 0 && *cancel) return false;
    OGRFeature f(layer->GetLayerDefn());
    f.SetField(0, depth[i]);
    if (bottom) SetBottomFields(f, (*bottom)[i]);
    OGRPoint p(x[i], y[i]);
    f.SetGeometry(&p);
    if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
  }
  return !transaction || ds.CommitTransaction() == OGRERR_NONE;
}

// The GeoPackage's points, written on a thread of their own while the grid is
// made. Up to kIndexedPoints they get a spatial index; beyond, the index alone
// would take longer than the whole map (some 9 s for a million points).
constexpr size_t kIndexedPoints = 250'000;

class PointsWriter {
public:
  PointsWriter(fs::path path, const ProjectedPoints& pts) : path_(std::move(path)) {
    thread_ = std::thread([this, &pts] {
      CPLPushErrorHandler(CPLQuietErrorHandler);
      OGRSpatialReference utm;  // its own: spatial references are not shared between threads
      utm.importFromEPSG(pts.epsg);
      utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      const char* options[] = {pts.x.size() > kIndexedPoints ? "SPATIAL_INDEX=NO" : "SPATIAL_INDEX=YES", nullptr};
      {
        DatasetPtr gpkg = Create("GPKG", path_, 0, 0, 0, GDT_Unknown);
        ok_ = gpkg && WritePointLayer(*gpkg, utm, pts.x, pts.y, pts.depth, const_cast<char**>(options), &cancel_);
        ok_ = CloseWritten(gpkg) && ok_;
      }
      if (!ok_) error_ = GdalError(path_.filename().string().c_str());
      CPLPopErrorHandler();
    });
  }
  ~PointsWriter() {
    cancel_ = true;
    join();
  }
  // False with the reason when the points could not be written.
  bool finish(std::string& error) {
    join();
    if (!ok_) error = error_;
    return ok_;
  }

private:
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  fs::path path_;
  std::atomic<bool> cancel_{false};
  bool ok_ = false;
  std::string error_;
  std::thread thread_;
};

// A contour in WGS 84 degrees, cut where it crosses the 180° meridian: each
// part keeps its longitudes within -180..180 and ends on the meridian itself.
using WgsPart = std::vector<std::pair<double, double>>;  // longitude, latitude
bool WgsParts(const Polyline& l, const Srs& srs, std::vector<WgsPart>& parts) {
  std::vector<double> x = l.x, y = l.y;
  if (!srs.toWgs84->Transform(x.size(), x.data(), y.data())) return false;
  parts.assign(1, {});
  for (size_t i = 0; i < x.size(); ++i) {
    if (i > 0 && std::abs(x[i] - x[i - 1]) > 180) {
      // Across the meridian: the crossing's latitude on the unwrapped segment.
      const double side = x[i - 1] > 0 ? 180 : -180;
      const double next = x[i] + 2 * side;
      const double t = (side - x[i - 1]) / (next - x[i - 1]);
      const double lat = y[i - 1] + (y[i] - y[i - 1]) * t;
      parts.back().emplace_back(side, lat);
      parts.emplace_back();
      parts.back().emplace_back(-side, lat);
    }
    parts.back().emplace_back(x[i], y[i]);
  }
  return true;
}

OGRLineString LineOf(const WgsPart& part) {
  OGRLineString ls;
  ls.setNumPoints(static_cast<int>(part.size()));
  for (size_t i = 0; i < part.size(); ++i) ls.setPoint(static_cast<int>(i), part[i].first, part[i].second);
  return ls;
}

// One line as it stands, or the parts of one cut at the meridian.
std::unique_ptr<OGRGeometry> WgsGeometry(const std::vector<WgsPart>& parts, bool multi) {
  if (parts.size() == 1 && !multi) return std::make_unique<OGRLineString>(LineOf(parts[0]));
  auto ml = std::make_unique<OGRMultiLineString>();
  for (const WgsPart& p : parts) {
    OGRLineString ls = LineOf(p);
    ml->addGeometry(&ls);
  }
  return ml;
}

// The contours in the grid's own metres (GeoPackage), or in WGS 84 (GeoJSON,
// cut at the meridian as RFC 7946 asks) when `toWgs84` is given.
bool WriteContourLayer(GDALDataset& ds, const char* name, const OGRSpatialReference& srs,
                       const std::vector<Polyline>& lines, const Srs* toWgs84, char** layerOptions) {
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
      f.SetGeometryDirectly(WgsGeometry(parts, false).release());
    } else {
      OGRLineString ls = LineOf(l);
      f.SetGeometry(&ls);
    }
    if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
  }
  return !transaction || ds.CommitTransaction() == OGRERR_NONE;
}

bool WriteGpx(const fs::path& path, const std::vector<Polyline>& lines, const Srs& srs) {
  DatasetPtr ds = Create("GPX", path, 0, 0, 0, GDT_Unknown);
  if (!ds) return false;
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
  out.commit();
  return true;
}

bool Overlapping(const std::vector<double>& box, size_t a, size_t b, double reachM) {
  // Boxes are minX, minY, maxX, maxY; each is grown by the reach.
  const double* p = &box[a * 4];
  const double* q = &box[b * 4];
  return p[0] - reachM <= q[2] + reachM && q[0] - reachM <= p[2] + reachM && p[1] - reachM <= q[3] + reachM &&
         q[1] - reachM <= p[3] + reachM;
}

// The first source whose points neither overlap nor are linked through other
// sources to those of the first one; -1 when all of them belong together.
long SourceApart(const ProjectedPoints& pts, const std::vector<size_t>& ends, double reachM) {
  const size_t n = ends.size();
  std::vector<double> box(n * 4);
  size_t begin = 0;
  for (size_t s = 0; s < n; ++s) {
    double* b = &box[s * 4];
    b[0] = b[1] = INFINITY;
    b[2] = b[3] = -INFINITY;
    for (size_t i = begin; i < ends[s]; ++i) {
      b[0] = std::min(b[0], pts.x[i]), b[1] = std::min(b[1], pts.y[i]);
      b[2] = std::max(b[2], pts.x[i]), b[3] = std::max(b[3], pts.y[i]);
    }
    begin = ends[s];
  }
  std::vector<bool> linked(n, false);
  linked[0] = true;
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t s = 0; s < n; ++s)
      for (size_t t = 0; t < n && !linked[s]; ++t)
        if (linked[t] && Overlapping(box, s, t, reachM)) linked[s] = grew = true;
  }
  for (size_t s = 0; s < n; ++s)
    if (!linked[s]) return static_cast<long>(s);
  return -1;
}

// Reads every source; the empty text or the failure status. The files the
// jobs of the sources write last only until their points are read.
std::string ReadAll(JobContext& ctx, const std::vector<MapSource>& sources, ScratchFolder& work,
                    std::vector<DepthPoint>& points, std::vector<size_t>& ends, double share, int bottomChannel) {
  for (size_t s = 0; s < sources.size(); ++s) {
    ctx.host.progress(share * static_cast<double>(s) / static_cast<double>(sources.size()));
    const std::string failure = ReadSourcePoints(
        ctx, sources[s], Utf8Path(FsPath(work.path()) / ("source" + std::to_string(s))), points, bottomChannel);
    work.clear();
    if (!failure.empty()) return failure;
    ends.push_back(points.size());
    if (!Poll(ctx)) return ctx.text(Msg::AbortedByUser);
  }
  return {};
}

// What both commands start from: the target folder, the outputs opened in
// it, a scratch folder for the jobs of the sources, and every source's points
// (ends: where each source's points stop).
struct Gathered {
  fs::path target;
  MapOutputs outputs;
  std::optional<ScratchFolder> work;
  std::vector<DepthPoint> points;
  std::vector<size_t> ends;
};

// Empty when the points are read, else the status to end with. No output
// may be one of the sources; readShare is the progress the reading takes.
std::string Gather(JobContext& ctx, const std::vector<MapSource>& sources, const std::string& targetPath,
                   const std::string& targetName, const std::vector<std::string>& files, double readShare,
                   Gathered& g, int bottomChannel = -1) {
  ctx.flags.StopRequest = false;
  ctx.host.setStatus(ctx.text(Msg::BeginProcessing));
  if (sources.empty()) return ctx.text(Msg::SelectSource);
  if (!PrepareTarget(targetPath, g.target)) return ctx.text(Msg::TargetAccessDenied);
  if (std::string f = RefuseSources(ctx, g.target, files, sources); !f.empty()) return f;
  if (std::string f = g.outputs.open(ctx, Msg::MapWriteFailed, g.target, targetName, files); !f.empty()) return f;
  g.work.emplace(Utf8Path(g.target / FsPath(files[0])));
  return ReadAll(ctx, sources, *g.work, g.points, g.ends, readShare, bottomChannel);
}

}  // namespace

std::string DepthLabel(double depthM) { return FixedText(depthM, 2); }

namespace {

std::string MakeMap(JobContext& ctx, const std::vector<MapSource>& sources, const MapOptions& options) {
  const std::string& name = options.targetName;
  std::vector<std::string> files = {name + ".tif", name + ".gpkg", name + "_contours.geojson",
                                    name + ".gpx", name + ".mp", name + ".png"};
  for (const std::string& f : BottomLayerFiles(name, options.layers)) files.push_back(f);
  Gathered g;
  if (!options.shorePath.empty()) {
    fs::path target;
    if (PrepareTarget(options.targetPath, target))
      if (std::string f = RefuseSources(ctx, target, files, {{options.shorePath, 0}}); !f.empty())
        return SetStatus(ctx, f);
  }
  if (std::string f = Gather(ctx, sources, options.targetPath, name, files, 0.3, g,
                             options.layers.any() ? BottomChannel(options.bottomChannel) : -1);
      !f.empty())
    return SetStatus(ctx, f);
  MapOutputs& out = g.outputs;
  std::vector<DepthPoint>& points = g.points;
  const std::vector<size_t>& ends = g.ends;

  ProjectedPoints pts;
  if (!ProjectPoints(points, pts)) return SetStatus(ctx, ctx.text(Msg::MapBadCoordinates) + sources[0].path);
  if (const long apart = SourceApart(pts, ends, options.reachM); apart >= 0)
    return SetStatus(ctx, ctx.text(Msg::MapNoOverlap) + sources[static_cast<size_t>(apart)].path);
  const GridPlan plan = PlanGrid(pts, options.cellM, options.reachM);
  if (!plan.fits()) {
    const double fitM = CellThatFitsM(pts, options.cellM, options.reachM);
    if (fitM <= 0) return SetStatus(ctx, Replace(ctx.text(Msg::MapReachUnbounded), ShortText(options.reachM)));
    return SetStatus(ctx, Replace(Replace(Replace(ctx.text(Msg::MapTooLarge), CountText(plan.cellCount)),
                                          std::to_string(kMaxGridCells)),
                                  ShortText(fitM)));
  }

  PointsWriter gpkgPoints(out.draft(files[1]), pts);

  ctx.host.setStatus(Replace(ctx.text(Msg::MapGridding), std::to_string(plan.cells())));
  std::vector<float> depths;
  std::string error;
  const Progress progress = [&ctx](double f) {
    ctx.host.progress(0.3 + 0.45 * f);
    return Poll(ctx);
  };
  GridNotes notes;
  if (!BuildGrid(pts, plan, options.reachM, progress, depths, notes, error))
    return SetStatus(ctx, error.empty() ? ctx.text(Msg::AbortedByUser) : ctx.text(Msg::MapWriteFailed) + error);
  if (notes.lineTiles > 0) ctx.host.note(ctx.text(Msg::MapOneLine));
  std::vector<Ring> shore;
  if (!options.shorePath.empty()) {
    if (!ReadShore(options.shorePath, pts.epsg, shore, error))
      return SetStatus(ctx, ctx.text(Msg::MapShoreFailed) + options.shorePath);
    MaskLand(plan, shore, pts, depths);
  }
  const auto filled = std::count_if(depths.begin(), depths.end(), [](float d) { return d != kNoDepth; });
  if (filled == 0) return SetStatus(ctx, Replace(ctx.text(Msg::MapNoDepth), ShortText(options.reachM)));

  const Srs srs(pts.epsg);
  DatasetPtr grid = GridDataset(plan, depths, srs);
  if (!grid || !srs.toWgs84) return SetStatus(ctx, ctx.text(Msg::MapWriteFailed) + GdalError("grid"));
  ctx.host.setStatus(ctx.text(Msg::MapContours));
  bool stopped = false;
  // Contours from the grid lightly smoothed, so a flat bottom's noise draws
  // no tangle of lines; the GeoTIFF keeps the depths as gridded.
  // The picture shows the same depths, so its colours meet its lines.
  std::vector<Polyline> contours;
  std::vector<float> smoothed = SmoothedDepths(plan, depths, options.smoothM < 0 ? 2 * plan.cellM : options.smoothM);
  {
    DatasetPtr smooth = GridDataset(plan, smoothed, srs);
    if (!smooth) return SetStatus(ctx, ctx.text(Msg::MapWriteFailed) + GdalError("grid"));
    contours = Contours(*smooth, options.intervalM, ctx, stopped, error);
  }
  DropShortRings(contours, plan.cellM);
  if (stopped) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  if (!error.empty()) return SetStatus(ctx, ctx.text(Msg::MapWriteFailed) + error);

  ctx.host.setStatus(ctx.text(Msg::MapWriting));
  auto fail = [&](const std::string& what) { return SetStatus(ctx, ctx.text(Msg::MapWriteFailed) + what); };
  {
    GDALDriver* tiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    const char* tiffOptions[] = {"COMPRESS=DEFLATE", "TILED=YES", nullptr};
    DatasetPtr tif(tiff ? tiff->CreateCopy(out.draft(files[0]).c_str(), grid.get(), FALSE,
                                           const_cast<char**>(tiffOptions), nullptr, nullptr)
                        : nullptr);
    if (!tif || !CloseWritten(tif)) return fail(GdalError(files[0].c_str()));
  }
  out.complete(files[0]);
  ctx.host.progress(0.87);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  if (!gpkgPoints.finish(error)) return fail(error);
  {
    DatasetPtr gpkg(GDALDataset::Open(out.draft(files[1]).c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
    if (!gpkg || !WriteContourLayer(*gpkg, "contours", srs.utm, contours, nullptr, nullptr) || !CloseWritten(gpkg))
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
  if (!WriteGpx(out.draft(files[3]), contours, srs)) return fail(GdalError(files[3].c_str()));
  out.complete(files[3]);
  if (!WriteMp(out.file(files[4]), name, contours, srs)) return fail(files[4] + ": " + error);
  if (!WritePng(out.draft(files[5]), RenderPicture(plan, smoothed, contours, shore, options.intervalM)))
    return fail(GdalError(files[5].c_str()));
  out.complete(files[5]);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  if (options.layers.any()) {
    if (std::string e = WriteBottomLayers(points, pts, plan, options.reachM, shore, options.layers, out.drafts(), name);
        !e.empty())
      return fail(e);
    for (const std::string& f : BottomLayerFiles(name, options.layers)) out.complete(f);
    if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  }
  out.publish();
  ctx.host.progress(1.0);
  return SetStatus(ctx, Replace(Replace(ctx.text(Msg::MapDone), std::to_string(points.size())), std::to_string(filled)));
}

std::string WritePoints(JobContext& ctx, const std::vector<MapSource>& sources, const std::string& targetPath,
                        const std::string& targetName, uint8_t bottomChannel) {
  const std::vector<std::string> files = {targetName + ".gpkg", targetName + ".geojson"};
  Gathered g;
  if (std::string f = Gather(ctx, sources, targetPath, targetName, files, 0.6, g, BottomChannel(bottomChannel));
      !f.empty())
    return SetStatus(ctx, f);
  MapOutputs& out = g.outputs;
  const std::vector<DepthPoint>& points = g.points;

  std::vector<double> x(points.size()), y(points.size()), depth(points.size());
  std::vector<BottomValues> bottom(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    x[i] = points[i].lonDeg, y[i] = points[i].latDeg, depth[i] = points[i].depthM;
    bottom[i] = points[i].bottom;
  }
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  ctx.host.setStatus(ctx.text(Msg::MapWriting));
  auto fail = [&](const std::string& what) { return SetStatus(ctx, ctx.text(Msg::MapWriteFailed) + what); };
  {
    DatasetPtr gpkg = Create("GPKG", out.draft(files[0]), 0, 0, 0, GDT_Unknown);
    if (!gpkg || !WritePointLayer(*gpkg, wgs84, x, y, depth, nullptr, nullptr, &bottom) || !CloseWritten(gpkg))
      return fail(GdalError(files[0].c_str()));
  }
  out.complete(files[0]);
  ctx.host.progress(0.8);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  {
    DatasetPtr json = Create("GeoJSON", out.draft(files[1]), 0, 0, 0, GDT_Unknown);
    const char* jsonOptions[] = {"COORDINATE_PRECISION=9", nullptr};
    if (!json || !WritePointLayer(*json, wgs84, x, y, depth, const_cast<char**>(jsonOptions), nullptr, &bottom) ||
        !CloseWritten(json))
      return fail(GdalError(files[1].c_str()));
  }
  out.complete(files[1]);
  if (!Poll(ctx)) return SetStatus(ctx, ctx.text(Msg::AbortedByUser));
  out.publish();
  ctx.host.progress(1.0);
  return SetStatus(ctx, ctx.text(Msg::PointsDone) + std::to_string(points.size()));
}

}  // namespace

std::string MapJob(JobContext& ctx, const std::vector<MapSource>& sources, const MapOptions& options) {
  RegisterGdal();
  QuietGdal quiet;
  return WithOutputs(ctx, Msg::MapWriteFailed, [&] { return MakeMap(ctx, sources, options); });
}

std::string PointsJob(JobContext& ctx, const std::vector<MapSource>& sources, const std::string& targetPath,
                      const std::string& targetName, uint8_t bottomChannel) {
  RegisterGdal();
  QuietGdal quiet;
  return WithOutputs(ctx, Msg::MapWriteFailed,
                     [&] { return WritePoints(ctx, sources, targetPath, targetName, bottomChannel); });
}

}  // namespace sondrex::maps

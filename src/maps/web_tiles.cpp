/*
 * A grey and alpha raster is warped once to web Mercator at the zoom that suits its cell size,
 * then written with its coarser zooms, either as an MBTiles file or as a folder of PNG tiles.
 * WarpToLevel picks whole tiles, so its pixels line up with the tile grid. The folder path holds
 * one Level at a time in WriteWebTiles, which takes turns between WriteLevel and HalfLevel on it.
 * The MBTiles path leaves tiles and overviews to GDAL, after which SetMinZoom sets the lowest zoom
 * in the finished file's metadata.
 */
#include "maps/web_tiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include <cpl_vsi.h>
#include <ogr_spatialref.h>
#include <sqlite3.h>

#include "maps/map_files.h"
#include "platform/files.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

namespace {

// Web Mercator's sphere: x runs from -kHalfWorldM to +kHalfWorldM.
constexpr double kHalfWorldM = std::numbers::pi * 6378137.0;

// One zoom level in memory: its tiles' range and their grey and alpha.
struct Level {
  int zoom = 0;
  // Numbers of the first tile at this zoom, counted from the world's north-west corner, and how
  // many tiles there are east and south from it; pixel (0, 0) of the arrays is that tile's top
  // left.
  int64_t tileX0 = 0, tileY0 = 0, tilesX = 0, tilesY = 0;
  std::vector<uint8_t> grey, alpha;  // rows top down, tilesX x 256 wide
  int64_t width() const { return tilesX * kTilePixels; }
  int64_t height() const { return tilesY * kTilePixels; }
};

// The source's extent in web Mercator metres, from points along its edges.
bool MercatorExtent(GDALDataset& source, double& minX, double& minY, double& maxX, double& maxY) {
  double gt[6];
  if (source.GetGeoTransform(gt) != CE_None || !source.GetSpatialRef()) return false;
  OGRSpatialReference mercator;
  mercator.importFromEPSG(3857);
  // Keeps x as east and y as north on both sides; the authority's order puts latitude first for
  // many systems, which would swap the coordinates taken from the geotransform.
  mercator.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  OGRSpatialReference from(*source.GetSpatialRef());
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> to(OGRCreateCoordinateTransformation(&from, &mercator));
  if (!to) return false;
  const int w = source.GetRasterXSize(), h = source.GetRasterYSize();
  std::vector<double> xs, ys;
  // Straight edges can bend in Mercator, so the corners alone may miss the true limits; 33 places
  // on each of the four edges are tried.
  constexpr int kSteps = 32;
  for (int k = 0; k <= kSteps; ++k) {
    const double f = static_cast<double>(k) / kSteps;
    for (const auto& [px, py] : {std::pair{f * w, 0.0}, std::pair{f * w, 1.0 * h}, std::pair{0.0, f * h},
                                std::pair{1.0 * w, f * h}}) {
      xs.push_back(gt[0] + px * gt[1] + py * gt[2]);
      ys.push_back(gt[3] + px * gt[4] + py * gt[5]);
    }
  }
  if (!to->Transform(static_cast<int>(xs.size()), xs.data(), ys.data())) return false;
  minX = *std::min_element(xs.begin(), xs.end()), maxX = *std::max_element(xs.begin(), xs.end());
  minY = *std::min_element(ys.begin(), ys.end()), maxY = *std::max_element(ys.begin(), ys.end());
  return std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY);
}

// The source warped onto the deepest level's pixels, whole tiles.
DatasetPtr WarpToLevel(GDALDataset& source, Level& level, std::string& error) {
  double minX, minY, maxX, maxY;
  if (!MercatorExtent(source, minX, minY, maxX, maxY)) {
    error = "no web Mercator extent";
    return nullptr;
  }
  const double tileM = kTilePixels * TileResolutionM(level.zoom);
  const auto tileOf = [&](double m) { return static_cast<int64_t>(std::floor(m / tileM)); };
  level.tileX0 = tileOf(minX + kHalfWorldM);
  // Tile rows count from the north down, so the top row comes from maxY and the last from minY.
  level.tileY0 = tileOf(kHalfWorldM - maxY);
  level.tilesX = tileOf(maxX + kHalfWorldM) - level.tileX0 + 1;
  level.tilesY = tileOf(kHalfWorldM - minY) - level.tileY0 + 1;
  const double west = -kHalfWorldM + static_cast<double>(level.tileX0) * tileM;
  const double north = kHalfWorldM - static_cast<double>(level.tileY0) * tileM;
  char te[4][40];
  std::snprintf(te[0], sizeof te[0], "%.6f", west);
  std::snprintf(te[1], sizeof te[1], "%.6f", north - static_cast<double>(level.tilesY) * tileM);
  std::snprintf(te[2], sizeof te[2], "%.6f", west + static_cast<double>(level.tilesX) * tileM);
  std::snprintf(te[3], sizeof te[3], "%.6f", north);
  DatasetPtr warped = WarpInMemory(source, {"-t_srs", "EPSG:3857", "-te", te[0], te[1], te[2], te[3], "-ts",
                                            std::to_string(level.width()), std::to_string(level.height()), "-r",
                                            "near", "-dstalpha"});
  if (!warped || warped->GetRasterCount() != 2) {
    error = GdalError("web Mercator");
    return nullptr;
  }
  return warped;
}

// The next zoom out: each pixel the mean grey of the visible ones of its four.
Level HalfLevel(const Level& fine) {
  Level coarse;
  coarse.zoom = fine.zoom - 1;
  // Tiles 5 to 7 become 2 to 3: tileX0 is 2 and tilesX is 7 / 2 - 2 + 1 = 2. The fine level then
  // starts one tile into the coarse one, so ox is 256.
  coarse.tileX0 = fine.tileX0 / 2, coarse.tileY0 = fine.tileY0 / 2;
  coarse.tilesX = (fine.tileX0 + fine.tilesX - 1) / 2 - coarse.tileX0 + 1;
  coarse.tilesY = (fine.tileY0 + fine.tilesY - 1) / 2 - coarse.tileY0 + 1;
  const int64_t ox = (fine.tileX0 - 2 * coarse.tileX0) * kTilePixels, oy = (fine.tileY0 - 2 * coarse.tileY0) * kTilePixels;
  const int64_t w = coarse.width(), h = coarse.height();
  coarse.grey.assign(static_cast<size_t>(w * h), 0);
  coarse.alpha.assign(static_cast<size_t>(w * h), 0);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      unsigned sum = 0, n = 0;
      for (int64_t dy = 0; dy < 2; ++dy)
        for (int64_t dx = 0; dx < 2; ++dx) {
          const int64_t fx = 2 * x + dx - ox, fy = 2 * y + dy - oy;
          if (fx < 0 || fy < 0 || fx >= fine.width() || fy >= fine.height()) continue;
          const size_t at = static_cast<size_t>(fy * fine.width() + fx);
          // A hidden pixel would pull the mean towards whatever grey it happens to hold.
          if (fine.alpha[at] == 0) continue;
          sum += fine.grey[at], ++n;
        }
      if (n == 0) continue;
      const size_t at = static_cast<size_t>(y * w + x);
      // Adding n / 2 rounds to nearest: 10 and 11 sum to 21 and give 22 / 2 = 11. One visible
      // pixel of four is enough to make the coarse one opaque, so narrow tracks last through the
      // zooms.
      coarse.grey[at] = static_cast<uint8_t>((sum + n / 2) / n);
      coarse.alpha[at] = 255;
    }
  return coarse;
}

// The level's tiles that show anything, as z/x/y.png, on threads.
std::string WriteLevel(const Level& level, const fs::path& folder) {
  std::atomic<int64_t> next{0};
  // hardware_concurrency may be 0 when unknown, hence the lower bound. Each thread writes just its
  // own slot, so errors need no lock; a failure stops that thread while the others go on.
  std::vector<std::string> errors(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::thread> pool;
  for (size_t t = 0; t < errors.size(); ++t)
    pool.emplace_back([&, t] {
      QuietGdal quiet;  // per thread: GDAL's error handlers are
      std::vector<uint8_t> tile(2 * kTilePixels * kTilePixels);
      for (int64_t k = next++; k < level.tilesX * level.tilesY && errors[t].empty(); k = next++) {
        const int64_t tx = k % level.tilesX, ty = k / level.tilesX;
        bool any = false;
        for (int y = 0; y < kTilePixels; ++y) {
          const size_t row = static_cast<size_t>((ty * kTilePixels + y) * level.width() + tx * kTilePixels);
          for (int x = 0; x < kTilePixels; ++x) {
            tile[2 * (y * kTilePixels + x)] = level.grey[row + x];
            tile[2 * (y * kTilePixels + x) + 1] = level.alpha[row + x];
            any = any || level.alpha[row + x] != 0;
          }
        }
        if (!any) continue;
        const fs::path dir = folder / std::to_string(level.zoom) / std::to_string(level.tileX0 + tx);
        std::error_code ec;
        fs::create_directories(dir, ec);
        const fs::path file = dir / (std::to_string(level.tileY0 + ty) + ".png");
        DatasetPtr mem = Create("MEM", "", kTilePixels, kTilePixels, 0, GDT_Byte);
        for (int b = 0; b < 2 && mem; ++b) {
          const std::string pointer = DataPointerOption(tile.data() + b);
          // The bands point into tile instead of copying it: grey at even bytes, alpha at odd, 2
          // bytes a pixel and 2 x 256 = 512 a row. The buffer must therefore outlive mem.
          const char* options[] = {pointer.c_str(), "PIXELOFFSET=2", "LINEOFFSET=512", nullptr};
          if (mem->AddBand(GDT_Byte, const_cast<char**>(options)) != CE_None) mem.reset();
        }
        if (mem) mem->GetRasterBand(2)->SetColorInterpretation(GCI_AlphaBand);
        GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
        const char* options[] = {"ZLEVEL=6", "WRITE_METADATA_AS_TEXT=NO", nullptr};
        // GDAL takes UTF-8 names everywhere; the folder may carry any letters.
        DatasetPtr out(mem && png ? png->CreateCopy(Utf8Path(file).c_str(), mem.get(), FALSE,
                                                    const_cast<char**>(options), nullptr, nullptr)
                                  : nullptr);
        if (!out || !CloseWritten(out)) {
          errors[t] = GdalError(file.filename().string().c_str());
          continue;
        }
        fs::path aux = file;
        fs::remove(aux += ".aux.xml", ec);
      }
    });
  for (std::thread& t : pool) t.join();
  for (const std::string& e : errors)
    if (!e.empty()) return e;
  return {};
}

// The drafted file's minzoom set by SQLite over its bytes, not through GDAL's
// SQLite driver: on Windows that driver hands every later connection to an
// extension hook that dereferences SQLite's API table, which a SQLite built
// without extension loading (ours) passes as null.
std::string SetMinZoom(const std::string& path, int zoom) {
  vsi_l_offset size = 0;
  // FALSE leaves the buffer with GDAL, so it is copied below rather than handed to SQLite. This
  // works on a /vsimem/ path alone.
  const GByte* bytes = VSIGetMemFileBuffer(path.c_str(), &size, FALSE);
  if (!bytes || size == 0) return "no drafted file";
  sqlite3* db = nullptr;
  // Closes the database on the way out. A text from sqlite3_errmsg belongs to db, but e has copied
  // it before the close.
  const auto done = [&](std::string e) {
    sqlite3_close(db);
    return e;
  };
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return done("SQLite");
  // From SQLite's own allocator, because FREEONCLOSE and RESIZEABLE let SQLite free or regrow it.
  // SQLite frees it even when sqlite3_deserialize fails, so the error path must not free it again.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(size));
  if (!copy) return done("out of memory");
  std::memcpy(copy, bytes, static_cast<size_t>(size));
  const auto n = static_cast<sqlite3_int64>(size);
  if (sqlite3_deserialize(db, "main", copy, n, n, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
      SQLITE_OK)
    return done(sqlite3_errmsg(db));
  const std::string update = "UPDATE metadata SET value = '" + std::to_string(zoom) + "' WHERE name = 'minzoom'";
  if (sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return done(sqlite3_errmsg(db));
  sqlite3_int64 written = 0;
  unsigned char* image = sqlite3_serialize(db, "main", &written, 0);
  if (!image) return done("out of memory");
  // Opening for writing empties the file, so it waits until the new image is complete; bytes must
  // not be used from here on.
  VSILFILE* f = VSIFOpenL(path.c_str(), "wb");
  bool ok = f && VSIFWriteL(image, 1, static_cast<size_t>(written), f) == static_cast<size_t>(written);
  if (f) ok = VSIFCloseL(f) == 0 && ok;
  sqlite3_free(image);
  return done(ok ? std::string() : "cannot write the draft again");
}

}  // namespace

// The world's width over the pixels across it: 2^zoom tiles of 256. Zoom 0 gives about 156543 m a
// pixel, and each further zoom halves it.
double TileResolutionM(int zoom) { return 2 * kHalfWorldM / (kTilePixels * std::ldexp(1.0, zoom)); }

int TileZoomFor(double cellM, double latDeg) {
  // Mercator stretches by 1 / cos(latitude), so a pixel covers less ground away from the equator.
  // For 1 m cells at 60 degrees, zoom 16 gives 1.19 m and zoom 17 gives 0.60 m, so 17 is taken if
  // kMaxTileZoom allows it.
  const double ground = std::cos(latDeg * std::numbers::pi / 180);
  for (int z = 0; z < kMaxTileZoom; ++z)
    if (TileResolutionM(z) * ground <= cellM) return z;
  return kMaxTileZoom;
}

// For MBTiles, out must be a /vsimem/ file, as SetMinZoom needs; otherwise it is a folder. The
// warp takes the first fifth of progressShare.
std::string WriteWebTiles(JobContext& ctx, GDALDataset& greyAlpha, double cellM, double latDeg, TileFormat format,
                          const fs::path& out, const std::string& title, double progressFrom, double progressShare) {
  Level level;
  level.zoom = TileZoomFor(cellM, latDeg);
  std::string error;
  DatasetPtr warped = WarpToLevel(greyAlpha, level, error);
  if (!warped) return error;
  ctx.host.progress(progressFrom + progressShare * 0.2);
  // Zoom levels below the deepest: down to the one where everything fits one tile.
  int levels = 0;
  // The same halving as in HalfLevel: columns 5 to 7 in one row go to 2 to 3, then 1 to 1, so
  // levels is 2. Zoom 0 is the floor.
  for (int64_t x0 = level.tileX0, x1 = level.tileX0 + level.tilesX - 1, y0 = level.tileY0,
               y1 = level.tileY0 + level.tilesY - 1;
       (x0 != x1 || y0 != y1) && levels < level.zoom; x0 /= 2, x1 /= 2, y0 /= 2, y1 /= 2)
    ++levels;
  if (format == TileFormat::MbTiles) {
    GDALDriver* mbtiles = GetGDALDriverManager()->GetDriverByName("MBTiles");
    if (!mbtiles) return "MBTiles: GDAL has no such driver";
    const std::string name = "NAME=" + title;
    const char* options[] = {"TILE_FORMAT=PNG", name.c_str(), "ZOOM_LEVEL_STRATEGY=AUTO", "RESAMPLING=NEAREST", nullptr};
    ProgressArg arg{&ctx, progressFrom + progressShare * 0.2, progressShare * 0.5};
    DatasetPtr file(mbtiles->CreateCopy(out.string().c_str(), warped.get(), FALSE, const_cast<char**>(options),
                                        JobProgress, &arg));
    if (!file) return GdalError(out.filename().string().c_str());
    std::vector<int> factors;
    for (int k = 1; k <= levels; ++k) factors.push_back(1 << k);
    ProgressArg ov{&ctx, progressFrom + progressShare * 0.7, progressShare * 0.3};
    if (!factors.empty() && file->BuildOverviews("AVERAGE", static_cast<int>(factors.size()), factors.data(), 0,
                                                 nullptr, JobProgress, &ov) != CE_None)
      return GdalError(out.filename().string().c_str());
    // Closing writes what is still buffered and reports nothing back here, so GDAL's last error is
    // looked at afterwards; SetMinZoom also needs the file complete.
    file.reset();
    if (CPLGetLastErrorType() >= CE_Failure) return GdalError(out.filename().string().c_str());
    // The driver's metadata says zoom 0 whatever the overviews hold: a map
    // that believes it asks for levels that are not there.
    if (std::string e = SetMinZoom(out.string(), level.zoom - levels); !e.empty())
      return out.filename().string() + ": " + e;
    return {};
  }
  const size_t pixels = static_cast<size_t>(level.width() * level.height());
  level.grey.resize(pixels), level.alpha.resize(pixels);
  for (int b = 1; b <= 2; ++b)
    if (warped->GetRasterBand(b)->RasterIO(GF_Read, 0, 0, static_cast<int>(level.width()),
                                           static_cast<int>(level.height()),
                                           b == 1 ? level.grey.data() : level.alpha.data(),
                                           static_cast<int>(level.width()), static_cast<int>(level.height()), GDT_Byte,
                                           0, 0) != CE_None)
      return GdalError("web Mercator");
  warped.reset();
  std::error_code ec;
  fs::create_directories(out, ec);
  for (int k = 0; k <= levels; ++k) {
    // Each level is made from the one before, so the deepest must be written first. With levels at
    // 3, the first step ends at 0.2 + 0.8 x 1 / 4 = 0.4 of the share.
    if (k > 0) level = HalfLevel(level);
    if (std::string e = WriteLevel(level, out); !e.empty()) return e;
    ctx.host.progress(progressFrom + progressShare * (0.2 + 0.8 * (k + 1) / (levels + 1)));
  }
  return {};
}

}  // namespace sondrex::maps

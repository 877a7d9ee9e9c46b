/*
 * Writes the merged depth surface as a cloud-optimised GeoTIFF of four bands: depth, uncertainty,
 * trip count and contributor. The raster is first built in memory, where it gets its texts,
 * metadata and overviews, because the COG driver only copies a finished dataset. The overviews are
 * made here so that the contributor's indexes can be resampled differently from the measured
 * values.
 */
#include "maps/depth_cog.h"

#include <algorithm>

#include "maps/map_files.h"

namespace sondrex::maps {

namespace {

constexpr int kBlock = 512;  // cells a tile side, the COG driver's own default

struct BandText {
  const char* description;
  const char* unit;
};
// The order must match the bands handed to GridRaster in WriteDepthCog; entry 0 describes GDAL's
// band 1.
constexpr BandText kBandTexts[4] = {
    {"depth below the datum level, m, positive down", "m"},
    {"uncertainty of the depth: scaled MAD of the trips' medians (one trip: of its soundings), m", "m"},
    {"trips that sounded the cell (0: interpolated)", ""},
    {"contributor: the trip the depth follows, row of NAME_levels.csv counted from 0", ""},
};

}  // namespace

bool WriteDepthCog(const std::filesystem::path& path, const GridPlan& plan, SurfaceBands& bands,
                   const OGRSpatialReference& srs, const Metadata& metadata, std::string& error) {
  DatasetPtr mem = GridRaster(plan, {&bands.value, &bands.spread, &bands.trips, &bands.contributor}, srs);
  if (!mem) {
    error = GdalError("grid");
    return false;
  }
  for (int b = 0; b < 4; ++b) {
    GDALRasterBand* band = mem->GetRasterBand(b + 1);
    band->SetDescription(kBandTexts[b].description);
    band->SetUnitType(kBandTexts[b].unit);
  }
  mem->GetRasterBand(4)->SetMetadataItem("RESAMPLING", "NEAREST");
  // A mean of trips 0 and 2 would name trip 1, which may never have been near the cell.
  mem->GetRasterBand(4)->SetMetadataItem("OVERVIEW_RESAMPLING", "NEAREST: the values are indexes, never averaged");
  for (const auto& [key, value] : metadata) mem->SetMetadataItem(key.c_str(), value.c_str());
  // Overviews halve the grid until it fits one tile; the indexes take the
  // nearest cell's, the rest the average.
  std::vector<int> levels;
  // Tests the size before each halving: 3000 cells give 3000, 1500 and 750, all above 512, so the
  // levels are 2, 4 and 8 and the smallest overview is 375 wide. A grid of 512 or less gets none.
  for (int64_t f = 2; std::max(plan.width, plan.height) / (f / 2) > kBlock; f *= 2) levels.push_back(static_cast<int>(f));
  if (!levels.empty()) {
    // The memory driver builds overviews of all bands at once: the
    // contributor's are then made again from its cells by the nearest.
    GDALRasterBand* contributor = mem->GetRasterBand(4);
    bool ok = mem->BuildOverviews("AVERAGE", static_cast<int>(levels.size()), levels.data(), 0, nullptr, nullptr,
                                  nullptr) == CE_None &&
              contributor->GetOverviewCount() == static_cast<int>(levels.size());
    if (ok) {
      std::vector<GDALRasterBandH> overviews;
      for (int i = 0; i < contributor->GetOverviewCount(); ++i) overviews.push_back(contributor->GetOverview(i));
      // Overwrites the averaged contributor overviews in place, so each level must already exist,
      // hence the count check before.
      ok = GDALRegenerateOverviews(contributor, static_cast<int>(overviews.size()), overviews.data(), "NEAREST",
                                   nullptr, nullptr) == CE_None;
    }
    if (!ok) {
      error = GdalError("overviews");
      return false;
    }
  }
  GDALDriver* cog = GetGDALDriverManager()->GetDriverByName("COG");
  std::string block = "BLOCKSIZE=";
  block += std::to_string(kBlock);
  // The driver is told to take the overviews made above; its own would use one resampling for all
  // bands. `block` must outlive the copy, as the list points into its text.
  const char* options[] = {"COMPRESS=DEFLATE", "PREDICTOR=YES", block.c_str(),
                           levels.empty() ? "OVERVIEWS=NONE" : "OVERVIEWS=FORCE_USE_EXISTING", nullptr};
  DatasetPtr out(cog ? cog->CreateCopy(path.string().c_str(), mem.get(), FALSE, const_cast<char**>(options), nullptr,
                                       nullptr)
                     : nullptr);
  if (!out || !CloseWritten(out)) {
    error = GdalError(path.filename().string().c_str());
    return false;
  }
  return true;
}

}  // namespace sondrex::maps

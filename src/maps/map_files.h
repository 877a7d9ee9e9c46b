#pragma once
// What the jobs of the map layer share to write their files through GDAL:
// drafts in a work folder, published together once all are complete.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "core/job_context.h"
#include "maps/map_grid.h"
#include "maps/map_picture.h"
#include "maps/map_sources.h"

namespace sondrex::maps {

void RegisterGdal();

// The text with its first "#" replaced by the value.
std::string Replace(std::string text, const std::string& value);

// Shows the status and returns it, the job's result.
std::string SetStatus(JobContext& ctx, const std::string& status);

// GDAL's messages kept off the terminal while it lives; the jobs report their own.
struct QuietGdal {
  QuietGdal() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
  }
  ~QuietGdal() { CPLPopErrorHandler(); }
  QuietGdal(const QuietGdal&) = delete;
  QuietGdal& operator=(const QuietGdal&) = delete;
};

// Serves the host's events; false when the job must stop.
bool Poll(JobContext& ctx);

// GDAL's progress of a step as the share [start, start + share] of the job's.
struct ProgressArg {
  JobContext* ctx;
  double start, share;
};
int CPL_STDCALL JobProgress(double complete, const char* message, void* arg);

// `what` and GDAL's last error message.
std::string GdalError(const char* what);

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

DatasetPtr Create(const char* driverName, const std::filesystem::path& path, int w, int h, int bands,
                  GDALDataType type, char** options = nullptr);

// The picture as an RGB PNG.
bool WritePng(const std::filesystem::path& path, const Picture& pic);

// A grid's values as a Float32 raster in memory, a band for each (kNoDepth
// their no data), in `srs`; nullptr when GDAL fails.
DatasetPtr GridRaster(const GridPlan& plan, const std::vector<std::vector<float>*>& bands,
                      const OGRSpatialReference& srs);

// A folder beside the outputs for their first drafts: removed with all it holds.
class WorkDir {
public:
  WorkDir(const std::filesystem::path& target, const std::string& name);
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  // Empty when no folder could be made.
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// Moves the drafts over their final names once all of them are complete.
bool Publish(const std::filesystem::path& work, const std::filesystem::path& target,
             const std::vector<std::string>& names, std::string& error);

// No output may replace a source: refused before anything is read. The
// empty text, or `failed`'s text with the reason.
std::string RefuseSources(JobContext& ctx, const std::filesystem::path& target, const std::vector<std::string>& files,
                          const std::vector<MapSource>& sources, Msg failed = Msg::MapWriteFailed);

// The target folder (the current one when empty), made when missing.
bool PrepareTarget(const std::string& targetPath, std::filesystem::path& target);

}  // namespace sondrex::maps

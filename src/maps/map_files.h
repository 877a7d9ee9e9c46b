#pragma once
// What the jobs of the map layer share to write their files through GDAL.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "core/job_context.h"
#include "core/output_file.h"
#include "core/start.h"
#include "maps/map_grid.h"
#include "maps/map_picture.h"
#include "maps/map_sources.h"

namespace sondrex::maps {

void RegisterGdal();

// The MEM driver's "DATAPOINTER=..." option for a band over `data`, in the
// form GDAL reads back on every system (printf's %p has no 0x on Windows).
std::string DataPointerOption(const void* data);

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

// `source` warped by GDAL's warper into a dataset in memory; `args` are the
// warper's command-line options (-t_srs, -tr, -te, ...). Null when it fails.
DatasetPtr WarpInMemory(GDALDataset& source, const std::vector<std::string>& args);

// Closes a dataset GDAL writes; false when GDAL reported a failure while it
// wrote the rest out (its close reports nothing itself before GDAL 3.7).
bool CloseWritten(DatasetPtr& ds);

// The files of one map-layer job through the program's one output home
// (core/output_file): the target name locked against another run, each file
// under a temporary name beside its final one with every write and the
// close checked, all of them renamed together by publish() or none (a stop,
// a failure, an exception). GDAL writes a file in memory first (/vsimem/,
// under its final name, whose extension some drivers go by; a GeoPackage's
// journal stays there with it), so that its bytes too reach the disk through
// checked writes. Failures throw Failure with the file named.
class MapOutputs {
public:
  MapOutputs();
  ~MapOutputs();
  MapOutputs(const MapOutputs&) = delete;
  MapOutputs& operator=(const MapOutputs&) = delete;

  // Locks the target name (waiting for another run, as the jobs do) and opens
  // every output: the empty text, or the status to end with (a stop while
  // waiting; `failed`'s text and the reason when an output may not be
  // written: a folder, a name too long, a file the user may not replace).
  std::string open(JobContext& ctx, Msg failed, const std::filesystem::path& target, const std::string& targetName,
                   const std::vector<std::string>& names);
  // Where GDAL writes the output `name`: draft(name) is drafts() / name.
  std::string draft(const std::string& name) const;
  std::filesystem::path drafts() const;
  // GDAL wrote and closed `name`: its bytes go to the temporary file.
  void complete(const std::string& name);
  // An output written here (MP): its temporary file, for the caller to commit.
  OutputFile& file(const std::string& name);
  // Renames every output over its final name.
  void publish();

private:
  std::optional<TargetLock> lock_;
  std::optional<OutputBatch> batch_;
  std::map<std::string, std::unique_ptr<OutputFile>> files_;
  std::string memory_;  // the folder in /vsimem/
};

// Runs a map-layer job's `work`: its status, or, when an output failed,
// `failed`'s text and the failure (its file named beside the status).
std::string WithOutputs(JobContext& ctx, Msg failed, const std::function<std::string()>& work);

// No output may replace a source: refused before anything is read. The
// empty text, or `failed`'s text with the reason.
std::string RefuseSources(JobContext& ctx, const std::filesystem::path& target, const std::vector<std::string>& files,
                          const std::vector<MapSource>& sources, Msg failed = Msg::MapWriteFailed);

// The target folder (the current one when empty), made when missing.
bool PrepareTarget(const std::string& targetPath, std::filesystem::path& target);

}  // namespace sondrex::maps

/*
 * Carries the map jobs' files from GDAL to disk: rasters and pictures are built in memory, and
 * MapOutputs moves finished drafts through checked temporary files to their final names. The order
 * is open(), then writing and closing each draft, complete() for it, and publish() at the end;
 * RegisterGdal() must come before any driver is looked up. Errors travel as Failure exceptions
 * inside the work, and WithOutputs turns them into the status text a job returns. Poll and
 * JobProgress let a stop reach both the jobs' own loops and GDAL's long steps.
 */
#include "maps/map_files.h"

#include <gdal_utils.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <ogr_srs_api.h>

#include "base/failure.h"
#include "core/output_file.h"
#include "platform/files.h"
#include "platform/module.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

// May be called by every job and from several threads: the work is done once, and later calls
// return when it is finished.
void RegisterGdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A program that carries PROJ's data beside it (the Windows build) takes
    // that, not a folder of the machine PROJ was built on; PROJ_DATA still wins.
    const fs::path data = FsPath(ProgramFolder()) / "share" / "proj";
    std::error_code ec;
    // The folder is used only if proj.db is really in it, since pointing PROJ at a folder without
    // its database would break the coordinate systems. The error code keeps a failed look at the
    // disk from throwing.
    if (!std::getenv("PROJ_DATA") && !std::getenv("PROJ_LIB") && fs::is_regular_file(data / "proj.db", ec)) {
      const std::string folder = Utf8Path(data);
      const char* const paths[] = {folder.c_str(), nullptr};
      OSRSetPROJSearchPaths(paths);
    }
    GDALAllRegister();
  });
}

// CPLPrintPointer writes no terminating zero, so the buffer starts zeroed and its last byte is
// held back. The option holds a bare address: the data must outlive the dataset that is opened on
// it.
std::string DataPointerOption(const void* data) {
  char pointer[64] = {};
  CPLPrintPointer(pointer, const_cast<void*>(data), static_cast<int>(sizeof pointer) - 1);
  return std::string("DATAPOINTER=") + pointer;
}

// A text without "#" comes back unchanged, and a "#" inside the value is not replaced again.
std::string Replace(std::string text, const std::string& value) {
  const size_t at = text.find('#');
  if (at != std::string::npos) text.replace(at, 1, value);
  return text;
}

std::string SetStatus(JobContext& ctx, const std::string& status) {
  ctx.host.setStatus(status);
  return status;
}

// Events are served first, so that a stop requested among them is seen by the check that follows.
bool Poll(JobContext& ctx) {
  ctx.host.processEvents();
  return !PollStop(ctx, 50);
}

// Maps GDAL's 0 to 1 into the job's range: with start 0.5 and share 0.2, half done reports 0.6.
// Returning FALSE makes GDAL break off the step, which then ends as a failure.
int CPL_STDCALL JobProgress(double complete, const char*, void* arg) {
  auto* p = static_cast<ProgressArg*>(arg);
  p->ctx->host.progress(p->start + complete * p->share);
  return Poll(*p->ctx) ? TRUE : FALSE;
}

// Must be called before another GDAL call replaces the message; with no message the text is `what`
// alone.
std::string GdalError(const char* what) {
  const char* m = CPLGetLastErrorMsg();
  return std::string(what) + (m && *m ? std::string(": ") + m : std::string());
}

bool WritePng(const fs::path& path, const Picture& pic) {
  // GDAL's PNG driver can only copy an existing dataset, so the picture is first laid into one in
  // memory.
  DatasetPtr mem = Create("MEM", "", pic.width, pic.height, 3, GDT_Byte);
  if (!mem) return false;
  // RasterIO takes a non-const buffer even for writing, hence the copy of the picture's bytes.
  std::vector<uint8_t> rgb = pic.rgb;
  // The spacings describe interleaved RGB: 3 bytes from pixel to pixel, width times 3 from row to
  // row and 1 from band to band. A picture 100 wide has rows of 300 bytes.
  if (mem->RasterIO(GF_Write, 0, 0, pic.width, pic.height, rgb.data(), pic.width, pic.height, GDT_Byte, 3, nullptr,
                    3, static_cast<GSpacing>(pic.width) * 3, 1, nullptr) != CE_None)
    return false;
  GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
  if (!png) return false;
  DatasetPtr out(png->CreateCopy(path.string().c_str(), mem.get(), FALSE, nullptr, nullptr, nullptr));
  return out != nullptr && CloseWritten(out);
}

DatasetPtr GridRaster(const GridPlan& plan, const std::vector<std::vector<float>*>& bands,
                      const OGRSpatialReference& srs) {
  DatasetPtr ds = Create("MEM", "", static_cast<int>(plan.width), static_cast<int>(plan.height),
                         static_cast<int>(bands.size()), GDT_Float32);
  if (!ds) return nullptr;
  // North-up placement from the outer corner of the north-west cell; the row step is negative
  // because row 0 is the northernmost.
  double gt[6] = {plan.westM, plan.cellM, 0, plan.northM, 0, -plan.cellM};
  ds->SetGeoTransform(gt);
  ds->SetSpatialRef(&srs);
  for (size_t b = 0; b < bands.size(); ++b) {
    GDALRasterBand* band = ds->GetRasterBand(static_cast<int>(b) + 1);
    band->SetNoDataValue(kNoDepth);
    // The values are copied into the raster, so the vectors need not outlive it. Each must hold
    // width times height values, row by row.
    if (band->RasterIO(GF_Write, 0, 0, static_cast<int>(plan.width), static_cast<int>(plan.height), bands[b]->data(),
                       static_cast<int>(plan.width), static_cast<int>(plan.height), GDT_Float32, 0, 0,
                       nullptr) != CE_None)
      return nullptr;
  }
  return ds;
}

DatasetPtr Create(const char* driverName, const fs::path& path, int w, int h, int bands, GDALDataType type,
                  char** options) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
  if (!driver) return nullptr;
  return DatasetPtr(driver->Create(path.string().c_str(), w, h, bands, type, options));
}

DatasetPtr WarpInMemory(GDALDataset& source, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The list holds pointers into `args`, which therefore must stay unchanged until the warp is
  // done, and it ends with a null as GDAL expects.
  for (const char* a : {"-of", "MEM", "-multi", "-wo", "NUM_THREADS=ALL_CPUS"}) argv.push_back(const_cast<char*>(a));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
  if (!options) return nullptr;
  GDALDatasetH sources[] = {GDALDataset::ToHandle(&source)};
  int usage = 0;
  DatasetPtr warped(GDALDataset::FromHandle(GDALWarp("", nullptr, 1, sources, options, &usage)));
  // Freed whether or not the warp succeeded; a failed one leaves the pointer null for the caller
  // to test.
  GDALWarpAppOptionsFree(options);
  return warped;
}

bool CloseWritten(DatasetPtr& ds) {
  // Clears earlier messages, so that an old failure is not blamed on this close. The pointer is
  // empty afterwards, whatever the result.
  CPLErrorReset();
  ds.reset();
  return CPLGetLastErrorType() != CE_Failure;
}

// The process id and a counter make the folder's name unique, so two jobs in one process do not
// share drafts.
MapOutputs::MapOutputs() {
  static std::atomic<unsigned> made{0};
  memory_ = "/vsimem/sondrex-" + std::to_string(ProcessId()) + "-" + std::to_string(made++) + "/";
}

MapOutputs::~MapOutputs() {
  files_.clear();  // their temporary files go before the batch and the lock
  batch_.reset();
  // Frees the drafts that a stopped or failed job did not complete.
  VSIRmdirRecursive(memory_.c_str());
}

std::string MapOutputs::open(JobContext& ctx, Msg failed, const fs::path& target, const std::string& targetName,
                             const std::vector<std::string>& names) {
  std::string folder = Utf8Path(target);
  // The separator is added for the lock; an empty folder stays empty rather than becoming the
  // root.
  if (!folder.empty() && folder.back() != fs::path::preferred_separator) folder += fs::path::preferred_separator;
  lock_.emplace();
  // False means that a stop came while waiting for another run. It is marked as served and the job
  // ends as aborted, with no output opened.
  if (!LockTargetName(ctx, folder, targetName, *lock_)) {
    ctx.flags.StopServed = true;
    return ctx.text(Msg::AbortedByUser);
  }
  // The batch exists before the files and outlives them in the destructor. An output that cannot
  // be opened throws, and WithOutputs turns that into the returned status.
  batch_.emplace();
  return WithOutputs(ctx, failed, [&] {
    for (const std::string& n : names) files_[n] = std::make_unique<OutputFile>(Utf8Path(target / FsPath(n)));
    return std::string();
  });
}

std::string MapOutputs::draft(const std::string& name) const { return memory_ + name; }

// The same folder as in draft() without its closing slash, so that appending "/name" gives the
// same path.
fs::path MapOutputs::drafts() const { return fs::path(memory_.substr(0, memory_.size() - 1)); }

OutputFile& MapOutputs::file(const std::string& name) {
  const auto it = files_.find(name);
  if (it == files_.end()) throw Failure(kFailInvalidCall, name + " is no output of this job");
  return *it->second;
}

void MapOutputs::complete(const std::string& name) {
  // Looked up before the draft is touched, so an unknown name throws while GDAL still holds the
  // bytes.
  OutputFile& out = file(name);
  const std::string path = draft(name);
  vsi_l_offset size = 0;
  // Taken out of GDAL's memory: it is freed as soon as it is on disk.
  GByte* bytes = VSIGetMemFileBuffer(path.c_str(), &size, TRUE);
  if (!bytes) throw Failure(kFailPathFileAccess, GdalError(name.c_str()));
  try {
    // The buffer is this function's to free once taken, so it is released on the failing path too
    // before the exception goes on.
    out.write(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)));
  } catch (...) {
    CPLFree(bytes);
    throw;
  }
  CPLFree(bytes);
  // Committing does not yet give the file its final name; that waits for publish().
  out.commit();
}

void MapOutputs::publish() {
  // Also throws when open() never got as far as making the batch, so an unopened job cannot pass
  // for a published one.
  if (!batch_ || !batch_->finish()) throw Failure(kFailPathFileAccess, "Path/File access error");
}

std::string WithOutputs(JobContext& ctx, Msg failed, const std::function<std::string()>& work) {
  std::string status;
  // When the work throws, its own status is dropped and the failure's text is shown and returned.
  // A normal status is returned without being shown here.
  const std::string failure = CatchFailure(
      ctx.text(failed), ". ", [&] { status = work(); },
      [&](const Failure& f) {
        if (!f.fileNote().empty()) ctx.host.note(f.fileNote());
      });
  return failure.empty() ? status : SetStatus(ctx, failure);
}

std::string RefuseSources(JobContext& ctx, const fs::path& target, const std::vector<std::string>& files,
                          const std::vector<MapSource>& sources, Msg failed) {
  // Each output is compared with each source, and the first clash ends the search. The text is
  // returned but not shown, which is left to the caller.
  for (const std::string& f : files)
    for (const MapSource& s : sources) {
      try {
        RefuseSource((target / f).string(), s.path);
      } catch (const Failure& e) {
        return ctx.text(failed) + FailureText("", e.code(), ". ", e.what());
      }
    }
  return {};
}

bool PrepareTarget(const std::string& targetPath, fs::path& target) {
  target = targetPath.empty() ? fs::current_path() : fs::path(targetPath);
  std::error_code ec;
  // The error is not looked at, because the next line asks what matters: whether a folder is there
  // now. It is false, for example, when a plain file has that name.
  fs::create_directories(target, ec);
  return fs::is_directory(target, ec);
}

}  // namespace sondrex::maps

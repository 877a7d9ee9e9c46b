#include "maps/map_files.h"

#include <cstdlib>
#include <mutex>
#include <random>

#include <ogr_srs_api.h>

#include "base/failure.h"
#include "core/output_file.h"
#include "platform/files.h"
#include "platform/module.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

void RegisterGdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A program that carries PROJ's data beside it (the Windows build) takes
    // that, not a folder of the machine PROJ was built on; PROJ_DATA still wins.
    const fs::path data = FsPath(ProgramFolder()) / "share" / "proj";
    std::error_code ec;
    if (!std::getenv("PROJ_DATA") && !std::getenv("PROJ_LIB") && fs::is_regular_file(data / "proj.db", ec)) {
      const std::string folder = Utf8Path(data);
      const char* const paths[] = {folder.c_str(), nullptr};
      OSRSetPROJSearchPaths(paths);
    }
    GDALAllRegister();
  });
}

std::string DataPointerOption(const void* data) {
  char pointer[64] = {};
  CPLPrintPointer(pointer, const_cast<void*>(data), static_cast<int>(sizeof pointer) - 1);
  return std::string("DATAPOINTER=") + pointer;
}

std::string Replace(std::string text, const std::string& value) {
  const size_t at = text.find('#');
  if (at != std::string::npos) text.replace(at, 1, value);
  return text;
}

std::string SetStatus(JobContext& ctx, const std::string& status) {
  ctx.host.setStatus(status);
  return status;
}

bool Poll(JobContext& ctx) {
  ctx.host.processEvents();
  return !PollStop(ctx, 50);
}

int CPL_STDCALL JobProgress(double complete, const char*, void* arg) {
  auto* p = static_cast<ProgressArg*>(arg);
  p->ctx->host.progress(p->start + complete * p->share);
  return Poll(*p->ctx) ? TRUE : FALSE;
}

std::string GdalError(const char* what) {
  const char* m = CPLGetLastErrorMsg();
  return std::string(what) + (m && *m ? std::string(": ") + m : std::string());
}

DatasetPtr Create(const char* driverName, const fs::path& path, int w, int h, int bands, GDALDataType type,
                  char** options) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
  if (!driver) return nullptr;
  return DatasetPtr(driver->Create(path.string().c_str(), w, h, bands, type, options));
}

WorkDir::WorkDir(const fs::path& target, const std::string& name) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    fs::path p = target / ("." + name + ".map-" + std::to_string(rd() % 1000000));
    std::error_code ec;
    if (fs::create_directory(p, ec)) path_ = p;
  }
}

WorkDir::~WorkDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

bool Publish(const fs::path& work, const fs::path& target, const std::vector<std::string>& names, std::string& error) {
  for (const std::string& n : names) {
    std::error_code ec;
    fs::rename(work / n, target / n, ec);
    if (ec) {
      error = n + ": " + ec.message();
      return false;
    }
  }
  return true;
}

std::string RefuseSources(JobContext& ctx, const fs::path& target, const std::vector<std::string>& files,
                          const std::vector<MapSource>& sources, Msg failed) {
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
  fs::create_directories(target, ec);
  return fs::is_directory(target, ec);
}

}  // namespace sondrex::maps

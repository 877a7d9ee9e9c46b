#include "maps/map_files.h"

#include <mutex>
#include <random>

#include "base/failure.h"
#include "core/output_file.h"

namespace sondrex::maps {

namespace fs = std::filesystem;

void RegisterGdal() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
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

bool WritePng(const fs::path& path, const Picture& pic) {
  DatasetPtr mem = Create("MEM", "", pic.width, pic.height, 3, GDT_Byte);
  if (!mem) return false;
  std::vector<uint8_t> rgb = pic.rgb;
  if (mem->RasterIO(GF_Write, 0, 0, pic.width, pic.height, rgb.data(), pic.width, pic.height, GDT_Byte, 3, nullptr,
                    3, static_cast<GSpacing>(pic.width) * 3, 1, nullptr) != CE_None)
    return false;
  GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
  if (!png) return false;
  DatasetPtr out(png->CreateCopy(path.string().c_str(), mem.get(), FALSE, nullptr, nullptr, nullptr));
  return out != nullptr;
}

DatasetPtr GridRaster(const GridPlan& plan, const std::vector<std::vector<float>*>& bands,
                      const OGRSpatialReference& srs) {
  DatasetPtr ds = Create("MEM", "", static_cast<int>(plan.width), static_cast<int>(plan.height),
                         static_cast<int>(bands.size()), GDT_Float32);
  if (!ds) return nullptr;
  double gt[6] = {plan.westM, plan.cellM, 0, plan.northM, 0, -plan.cellM};
  ds->SetGeoTransform(gt);
  ds->SetSpatialRef(&srs);
  for (size_t b = 0; b < bands.size(); ++b) {
    GDALRasterBand* band = ds->GetRasterBand(static_cast<int>(b) + 1);
    band->SetNoDataValue(kNoDepth);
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

/*
 * Writes the host's graph picture to bitmap files below the target path. Both save functions only
 * build a file name and leave the picture, its checks and the writing to SaveBitmap.
 * PrepareSnapshotFolder has to run before review snapshots are saved, because they go into the
 * folder it makes.
 */
#include "echogram/snapshots.h"

#include <cstdio>
#include <filesystem>

#include "core/controls.h"
#include "core/output_file.h"
#include "platform/files.h"

namespace sondrex {

namespace {

constexpr char kSeparator = std::filesystem::path::preferred_separator;
constexpr const char* kSnapshotFolder = "echo";

void SaveBitmap(Host& host, const std::string& path) {
  const std::string bytes = host.graphBitmap();
  if (bytes.empty() && host.picturesUnavailable()) return;
  if (bytes.empty()) throw Failure(kFailInvalidCall, "Invalid procedure call or argument");
  OutputFile out(path, host.control(ctl::Source));
  out.write(bytes);
  out.commit();
}

}  // namespace

std::string TimeOfDayName(int64_t localSeconds) {
  int64_t s = localSeconds % 86400;
  // The remainder keeps the sign of a negative time: -1 becomes 86399 and gives "235959".
  if (s < 0) s += 86400;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  return buf;
}

void PrepareSnapshotFolder(JobContext& ctx) {
  if (!ctx.host.checked(ctl::SaveGraf)) return;
  // The folder name is appended directly, so the target path must already end in a separator.
  const std::string folder = ctx.host.control(ctl::TargetPath) + kSnapshotFolder;
  std::error_code ec;
  std::filesystem::create_directories(FsPath(folder), ec);
  if (ec || !std::filesystem::is_directory(FsPath(folder), ec)) {
    ctx.host.beep();
    ctx.host.setStatus(ctx.text(Msg::EchoFolderError));
  }
}

void SaveGraph(Host& host, const std::string& baseName) {
  const std::string name = baseName.empty() ? TimeOfDayName(host.localNow()) : baseName;
  SaveBitmap(host, host.control(ctl::TargetPath) + name + ".bmp");
}

void SaveReviewSnapshot(Host& host, int32_t scanCount) {
  SaveBitmap(host, host.control(ctl::TargetPath) + kSnapshotFolder + kSeparator + std::to_string(scanCount) + ".bmp");
}

}  // namespace sondrex

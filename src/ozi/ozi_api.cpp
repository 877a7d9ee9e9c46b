/*
 * Connects the program to the OziExplorer API library, which is loaded at run time, so the program
 * starts without it. LoadOziApi looks for the library and LoadedOzi resolves its exports into
 * function pointers; a caller gets an object only if every export was found, otherwise null. When
 * loading fails, OnlyA32BitOziApiFound can tell whether a library of the wrong word size is the
 * one found, by reading the file's header without loading it. RecordingOzi offers the same calls
 * without a library and writes them down.
 */
#include "ozi/ozi_api.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "formats/bytes.h"
#include "ozi/ozi_exports.h"
#include "platform/files.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.h"
#else
#include <dlfcn.h>
#endif

namespace sondrex {

namespace {

// Pointer types of the exports, taken from their declarations.
using VersionFn = decltype(&oziGetApiVersion);
using VoidFn = decltype(&oziFindOzi);
using TrackFn = decltype(&oziShowTrack);
using TrackPointFn = decltype(&oziCreateTrackPoint);
using PositionFn = decltype(&oziIsPositionOnMap);
using CreateWpFn = decltype(&oziCreateWP);

// Owns the library handle. The function pointers lead into the loaded library and are valid only
// as long as this object lives.
class LoadedOzi : public OziApi {
public:
  // An export that isn't found leaves its pointer null and raises no error. The methods call
  // through the pointers without a test, so complete() must be asked before any of them is used.
  explicit LoadedOzi(void* handle) : handle_(handle) {
    apiVersion_ = Get<VersionFn>("oziGetApiVersion");
    version_ = Get<VersionFn>("oziGetVersion");
    findOzi_ = Get<VoidFn>("oziFindOzi");
    closeApi_ = Get<VoidFn>("oziCloseApi");
    showAllTracks_ = Get<VoidFn>("oziShowAllTracks");
    showTrack_ = Get<TrackFn>("oziShowTrack");
    createTrackPoint_ = Get<TrackPointFn>("oziCreateTrackPoint");
    center_ = Get<PositionFn>("oziCenterMapAtPosition");
    centerMark_ = Get<PositionFn>("oziCenterMapAtPositionWithMark");
    onMap_ = Get<PositionFn>("oziIsPositionOnMap");
    findMap_ = Get<PositionFn>("oziFindMapAtPosition");
    createWp_ = Get<CreateWpFn>("oziCreateWP");
  }
  ~LoadedOzi() override {
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
  }
  // A new export needs its pointer added here too, or a library lacking it would pass and the
  // first call would go through null.
  bool complete() const {
    return apiVersion_ && version_ && findOzi_ && closeApi_ && showAllTracks_ && showTrack_ &&
           createTrackPoint_ && center_ && centerMark_ && onMap_ && findMap_ && createWp_;
  }

  std::string getApiVersion() override { return Text(apiVersion_); }
  std::string getVersion() override { return Text(version_); }
  int32_t findOzi() override { return findOzi_(); }
  void closeApi() override { closeApi_(); }
  void showAllTracks() override { showAllTracks_(); }
  void showTrack(int32_t track) override {
    // The export takes the track number by address, so it gets a local copy; anything written back
    // is dropped.
    int t = track;
    showTrack_(&t);
  }
  void createTrackPoint(int32_t track, int32_t code, double lat, double lon, double altitudeFt,
                        double oleDate) override {
    createTrackPoint_(track, code, lat, lon, altitudeFt, oleDate);
  }
  void centerMapAtPosition(double lat, double lon) override { center_(lat, lon); }
  void centerMapAtPositionWithMark(double lat, double lon) override { centerMark_(lat, lon); }
  int32_t isPositionOnMap(double lat, double lon) override { return onMap_(lat, lon); }
  void findMapAtPosition(double lat, double lon) override { findMap_(lat, lon); }
  int32_t createWaypoint(const OziWaypoint& w) override {
    // The arguments go by position, and many neighbours share a type, so a swapped pair would
    // still compile. The text pointers belong to `w` and are good for the duration of the call.
    return createWp_(w.name.c_str(), w.symbol, w.lat, w.lon, w.altitude, w.date,
                     w.mapDisplayFormat, w.pointerDirection, w.garminDisplayFormat, w.foreColour,
                     w.backColour, w.proximityDistance, w.description.c_str(), w.fontSize,
                     w.fontStyle, w.symbolSize);
  }

private:
  // Nothing checks F against the library: the name and the type given in the constructor have to
  // match, or the call goes wrong at run time.
  template <typename F>
  F Get(const char* name) {
#ifdef _WIN32
    // FARPROC names no real signature; through void* the cast says so.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)));
#else
    return reinterpret_cast<F>(dlsym(handle_, name));
#endif
  }
  static std::string Text(VersionFn fn) {
    // Both start out empty, so an export that sets neither yields an empty text. Otherwise the
    // text is copied by its reported length, not up to a terminating zero.
    char* text = nullptr;
    int length = 0;
    fn(&text, &length);
    if (!text || length <= 0) return "";
    return std::string(text, static_cast<size_t>(length));
  }

  void* handle_;
  VersionFn apiVersion_{}, version_{};
  VoidFn findOzi_{}, closeApi_{}, showAllTracks_{};
  TrackFn showTrack_{};
  TrackPointFn createTrackPoint_{};
  PositionFn center_{}, centerMark_{}, onMap_{}, findMap_{};
  CreateWpFn createWp_{};
};

}  // namespace

std::unique_ptr<OziApi> LoadOziApiFile(const std::string& path) {
#ifdef _WIN32
  void* handle = LoadLibraryA(path.c_str());
#else
  // RTLD_NOW makes a library with unresolved symbols fail here and not in the middle of a later
  // call; RTLD_LOCAL keeps its symbols out of the lookup for other libraries.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  if (!handle) return nullptr;
  // From here on the object owns the handle, so each return below either passes it on or unloads
  // it.
  auto api = std::make_unique<LoadedOzi>(handle);
  // A library without every export is no link (it is unloaded here).
  if (!api->complete()) return nullptr;
  return api;
}

// Tells from the first bytes of a library file whether it is built for 32 or 64 bits. The result
// is 0 for anything else, including a head too short to reach the deciding field.
int LibraryWordBits(std::string_view head) {
  const auto* b = reinterpret_cast<const uint8_t*>(head.data());
  const size_t n = head.size();
  // ELF: the class byte after the signature.
  constexpr size_t kElfClassAt = 4;
  // The literal is in two parts because E and F are hex digits and would otherwise be read as part
  // of the \x escape.
  if (n > kElfClassAt && head.substr(0, 4) == "\x7f" "ELF") {
    if (b[kElfClassAt] == 1) return 32;
    if (b[kElfClassAt] == 2) return 64;
    return 0;
  }
  // DLL: the DOS header names the PE header, whose optional header's magic
  // tells PE32 from PE32+.
  constexpr size_t kPeOffsetAt = 0x3C;
  constexpr size_t kMagicInPe = 24;  // after "PE\0\0" and the 20-byte file header
  // The offset field is 4 bytes at 0x3C, so at least 64 bytes are needed to read it.
  if (n < kPeOffsetAt + 4 || head.substr(0, 2) != "MZ") return 0;
  const size_t pe = le::U32(b + kPeOffsetAt);
  // The offset comes from the file and can be any 32-bit value. Testing pe > n first keeps n - pe
  // from wrapping round. With pe 128 the magic lies at 152 and 153, so 154 bytes must be there.
  // The signature is compared with an explicit length, since its zeros would end a plain literal
  // early.
  if (pe > n || n - pe < kMagicInPe + 2 || head.substr(pe, 4) != std::string_view("PE\0\0", 4)) return 0;
  const uint16_t magic = le::U16(b + pe + kMagicInPe);
  if (magic == 0x10B) return 32;
  if (magic == 0x20B) return 64;
  return 0;
}

namespace {

// The library file that loading by bare name would reach first; empty when
// there is none.
std::string FirstOziLibraryFile() {
#ifdef _WIN32
  wchar_t found[MAX_PATH];
  const DWORD n = SearchPathW(nullptr, win32::Wide(kOziLibraryName).c_str(), nullptr, MAX_PATH, found, nullptr);
  // SearchPathW returns 0 when nothing is found and the size it needs when the buffer is too
  // small. Neither leaves a usable path, so both give the empty text.
  return n > 0 && n < MAX_PATH ? win32::Utf8(std::wstring_view(found, n)) : std::string();
#else
  std::vector<std::filesystem::path> dirs;
  std::error_code ec;
  // The link leads to the running program. If it can't be read, the search goes on with the
  // library path alone.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.push_back(program.parent_path());
  if (const char* paths = std::getenv("LD_LIBRARY_PATH")) {
    std::string_view rest(paths);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      // Without a further colon, find gives npos and substr takes all that is left. Empty entries
      // are passed over: "/a::/b" yields /a and /b.
      const std::string_view dir = rest.substr(0, colon);
      if (!dir.empty()) dirs.emplace_back(dir);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const std::filesystem::path& dir : dirs) {
    const std::filesystem::path file = dir / kOziLibraryName;
    // The first hit wins, so the order in which the folders were added counts. With the error
    // code, a folder that can't be looked into is a miss and throws nothing.
    if (std::filesystem::is_regular_file(file, ec)) return file.string();
  }
  return "";
#endif
}

}  // namespace

bool OnlyA32BitOziApiFound() {
  // The question only arises in a 64-bit program; a 32-bit one could load such a library.
  if (sizeof(void*) != 8) return false;
  const std::string path = FirstOziLibraryFile();
  if (path.empty()) return false;
  std::FILE* f = OpenFile(path, "rb");
  if (!f) return false;
  constexpr size_t kHeadBytes = 4096;  // the PE header lies within the first page
  std::string head(kHeadBytes, '\0');
  // Cut to the bytes really read, so that a short file or a failed read isn't judged by the zeros
  // it was filled with.
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  return LibraryWordBits(head) == 32;
}

std::unique_ptr<OziApi> LoadOziApi() {
#ifndef _WIN32
  // The program's folder first, where Windows looks first too.
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // A missing, unloadable or incomplete library in this folder isn't final; the search by bare
    // name below still gets its turn.
    if (auto api = LoadOziApiFile((program.parent_path() / kOziLibraryName).string())) return api;
  }
#endif
  return LoadOziApiFile(kOziLibraryName);
}

// Like every method of this class, it notes the export's name with the numbers and text passed, in
// the order of the calls, and reaches no library. The answers are fixed or taken from members.
std::string RecordingOzi::getApiVersion() {
  calls.push_back({"oziGetApiVersion", {}, {}});
  return "1.0";
}
std::string RecordingOzi::getVersion() {
  calls.push_back({"oziGetVersion", {}, {}});
  return "3.95";
}
int32_t RecordingOzi::findOzi() {
  calls.push_back({"oziFindOzi", {}, {}});
  return findOziResult;
}
void RecordingOzi::closeApi() { calls.push_back({"oziCloseApi", {}, {}}); }
void RecordingOzi::showAllTracks() { calls.push_back({"oziShowAllTracks", {}, {}}); }
void RecordingOzi::showTrack(int32_t track) {
  calls.push_back({"oziShowTrack", {static_cast<double>(track)}, {}});
}
void RecordingOzi::createTrackPoint(int32_t track, int32_t code, double lat, double lon,
                                    double altitudeFt, double oleDate) {
  // Whole numbers are stored as double beside the coordinates; every 32-bit integer fits exactly.
  calls.push_back({"oziCreateTrackPoint",
                   {static_cast<double>(track), static_cast<double>(code), lat, lon, altitudeFt,
                    oleDate},
                   {}});
}
void RecordingOzi::centerMapAtPosition(double lat, double lon) {
  calls.push_back({"oziCenterMapAtPosition", {lat, lon}, {}});
}
void RecordingOzi::centerMapAtPositionWithMark(double lat, double lon) {
  calls.push_back({"oziCenterMapAtPositionWithMark", {lat, lon}, {}});
}
int32_t RecordingOzi::isPositionOnMap(double lat, double lon) {
  calls.push_back({"oziIsPositionOnMap", {lat, lon}, {}});
  return onMapResult;
}
void RecordingOzi::findMapAtPosition(double lat, double lon) {
  calls.push_back({"oziFindMapAtPosition", {lat, lon}, {}});
}
int32_t RecordingOzi::createWaypoint(const OziWaypoint& wp) {
  // Only part of the waypoint is noted: symbol, position, altitude, date and background colour,
  // with name and description joined by a bar. A change in font, size or proximity distance
  // doesn't show in the record.
  calls.push_back({"oziCreateWP",
                   {static_cast<double>(wp.symbol), wp.lat, wp.lon, wp.altitude, wp.date,
                    static_cast<double>(wp.backColour)},
                   wp.name + "|" + wp.description});
  // Each waypoint gets the next number, so successive calls return different ones.
  return nextWaypoint++;
}

}  // namespace sondrex

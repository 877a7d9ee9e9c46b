#pragma once
// sondrex-cli's off-screen pictures as a module of their own, sondrex-qtimage
// beside the program, so that Qt loads only for a run that draws (MakeGraf=1)
// or saves a snapshot. What crosses is std types and the abstract Surface; no
// exception leaves an entry. A build without Qt makes no module.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/surface.h"
#include "platform/module.h"

namespace sondrex {

// The window's pictures without a window, at their on-screen sizes.
class PictureSet {
public:
  virtual ~PictureSet() = default;
  virtual Surface& surface(Picture picture) = 0;
  // ECHO, SMPL and METR side by side, as the window's snapshot has them, as
  // the bytes of a Windows bitmap file; empty when they cannot be written.
  virtual std::string graphBitmap() = 0;
};

namespace qtimage {

inline constexpr std::string_view kModuleName = "sondrex-qtimage";
inline constexpr const char* kEntriesSymbol = "SondrexQtImageModule";  // extern "C", returns the entries
// Raised whenever the entries below change, so a module of another build is refused.
inline constexpr int32_t kModuleVersion = 1;

struct ModuleEntries {
  int32_t version = kModuleVersion;
  // A new set of blank pictures (the caller owns it); nullptr when Qt fails.
  PictureSet* (*createPictures)() = nullptr;
};

// The entries of the loaded module, or nullptr with the reason in `error`.
inline const ModuleEntries* LoadModule(std::string& error) {
  return LoadModuleEntries<ModuleEntries>(kModuleName, kEntriesSymbol, kModuleVersion, error);
}

}  // namespace qtimage
}  // namespace sondrex

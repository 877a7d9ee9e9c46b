/*
 * Exports the table through which the program creates its off-screen pictures; an exception while
 * they are made becomes nullptr instead of crossing the module's boundary.
 */
#include "core/modules.h"

#include "qtimage/offscreen_pictures.h"

namespace sondrex::qtimage {

namespace {

PictureSet* CreatePictures() {
  try {
    return new OffscreenPictures();
  } catch (...) {
    return nullptr;
  }
}

constexpr ModuleEntries kEntries{CreatePictures};

}  // namespace

}  // namespace sondrex::qtimage

extern "C" SONDREX_MODULE_EXPORT const sondrex::qtimage::ModuleEntries* SondrexQtImageModule() {
  return &sondrex::qtimage::kEntries;
}

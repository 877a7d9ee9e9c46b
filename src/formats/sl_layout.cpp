/*
 * Selects frame offsets by format number, changing only the header length for format 1.
 */
#include "formats/sl_layout.h"

namespace sondrex {

SlLayout SlLayoutForFormat(int format) {
  if (format == 2) return kSl2Layout;
  SlLayout l = kSl3Layout;
  if (format == 1) l.headerBytes = kSl1HeaderBytes;
  return l;
}

}  // namespace sondrex

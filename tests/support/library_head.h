#pragma once
// The first bytes of a shared library of the platform's kind (an ELF shared
// object, a Windows DLL) built for programs of 32 or 64 bits: enough for the
// word-size check, not a library anything can load.
#include <string>

#include "formats/bytes.h"

namespace sondrex::test {

inline std::string ElfHead(int bits) {
  std::string h(64, '\0');
  h.replace(0, 4, "\x7f" "ELF");
  h[4] = static_cast<char>(bits == 32 ? 1 : 2);  // class
  h[5] = 1;                                      // little-endian
  return h;
}

inline std::string PeHead(int bits) {
  constexpr size_t kPe = 0x80;
  std::string h(512, '\0');
  auto* b = reinterpret_cast<uint8_t*>(h.data());
  h.replace(0, 2, "MZ");
  le::PutU32(b + 0x3C, kPe);
  h.replace(kPe, 4, std::string("PE\0\0", 4));
  le::PutU16(b + kPe + 4, bits == 32 ? 0x14C : 0x8664);  // machine
  le::PutU16(b + kPe + 24, bits == 32 ? 0x10B : 0x20B);  // optional header magic
  return h;
}

inline std::string LibraryHead(int bits) {
#ifdef _WIN32
  return PeHead(bits);
#else
  return ElfHead(bits);
#endif
}

}  // namespace sondrex::test

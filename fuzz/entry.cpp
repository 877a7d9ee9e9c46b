// A libFuzzer entry point; the build picks the reader (SONDREX_FUZZ_RUN).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sondrex::fuzz::SONDREX_FUZZ_RUN(data, size);
  return 0;
}

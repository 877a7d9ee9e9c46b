#pragma once
// One entry per reader: the bytes of a source file (behind a few option
// bytes where the job has choices) run through the job as a user would run
// it. The libFuzzer targets call these; the same functions replay findings.
#include <cstddef>
#include <cstdint>

namespace sondrex::fuzz {

// Option bytes at the start of an echogram input, then the recording.
inline constexpr size_t kEchogramOptionBytes = 2;
// Option byte at the start of a CSV or NMEA input, then the log.
inline constexpr size_t kLogOptionBytes = 1;

void RunEchogram(const uint8_t* data, size_t size);
void RunCsv(const uint8_t* data, size_t size);
void RunNmea(const uint8_t* data, size_t size);
void RunMp(const uint8_t* data, size_t size);
void RunSettings(const uint8_t* data, size_t size);

}  // namespace sondrex::fuzz

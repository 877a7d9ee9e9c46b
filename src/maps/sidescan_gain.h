#pragma once
// Sidescan gain evened out across range: the mean echo of a recording per
// grazing-angle (or across-track distance) bin and side, and every sample
// divided by its bin's mean and scaled back to the recording's own mean.
// The bottom is taken as flat at the scan's depth.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sondrex::maps {

// How the echo is evened out across range before it is laid: not at all, by
// across-track distance, or by grazing angle.
enum class GainMode { None, Range, Angle };

// Bin widths: degrees of grazing angle, metres across the track.
inline constexpr double kGainAngleBinDeg = 0.5;
inline constexpr double kGainRangeBinM = 0.5;

// Where a scan's samples lie: slant range of its first and last sample
// edge (metres, port negative) and the depth below the transducer.
struct SlantGeometry {
  float upperM = 0, lowerM = 0, depthM = 0;
};

// Grazing angle in degrees of a sample at slant range slantM over a flat
// bottom depthM below; 0 where it does not reach the bottom.
double GrazingAngleDeg(double slantM, double depthM);

class GainTable {
public:
  explicit GainTable(GainMode mode = GainMode::None) : mode_(mode) {}

  GainMode mode() const { return mode_; }
  // Adds the scan's samples on the ground (not those in the water column)
  // to the means of their bins. A scan without a depth adds nothing.
  void add(const SlantGeometry& scan, std::span<const uint8_t> samples);
  // Works out every bin's factor; bins with too few samples take the
  // nearest filled bin's of their side. Call after the last add.
  void finish();
  // The scan's samples evened out (1-255) in place; the water column and
  // scans without a depth as they are.
  void apply(const SlantGeometry& scan, std::span<uint8_t> samples) const;
  // The recording's mean echo on the ground, what every bin is scaled to.
  double targetEcho() const { return target_; }
  // Rows "recording,side,FROM,TO,samples,mean_echo,factor" of the filled
  // bins, FROM/TO the bin's degrees or metres; the header is TableHeader's.
  std::string rows(const std::string& recording) const;
  static std::string TableHeader(GainMode mode);

private:
  // Calls run(side, bin, from, to) for the runs of samples [from, to) on
  // the ground that share a bin; side 0 port, 1 starboard.
  template <class Run>
  void eachRun(const SlantGeometry& scan, size_t samples, Run&& run) const;
  size_t binOf(double slantM, double depthM) const;

  GainMode mode_;
  struct Bin {
    uint64_t sum = 0, count = 0;
    float factor = 1;
  };
  std::vector<Bin> bins_[2];
  double target_ = 0;
};

}  // namespace sondrex::maps

#pragma once
// The echogram's point file: the distance filter, the point's position after
// the transducer offset, its texts and the buffered lines of the CSV file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "echogram/sl_frame.h"

namespace sondrex {

// The point of the last scan that passed the distance filter.
struct EchoPoint {
  bool valid = false;      // that scan's logged depth was not 0
  double directionRad = 0;  // heading or course, for the offset and the 3D swath
  double latDeg = 0, lonDeg = 0;  // after the transducer offset
  std::string latText, lonText, eastingText, northingText, depthText;
};

struct PointPlacement {
  bool useHeading = false;     // UseHead: the heading, not the course, turns the offset
  bool useUtm = false;         // UTM easting and northing instead of degrees
  float offsetDistanceM = 0;   // transducer to antenna, metres
  double offsetAzimuthRad = 0; // relative to the boat's direction
};

class PointOutput {
public:
  PointOutput() = default;
  PointOutput(const PointOutput&) = delete;
  PointOutput& operator=(const PointOutput&) = delete;
  ~PointOutput();

  // Replaces the file by an empty one; throws Failure when it cannot be
  // made or would replace the source.
  void open(const std::string& path, const std::string& source);

  // False when the scan lies within distDiffM (metres, 0 = off) of the last
  // point's grid position.
  bool passesDistance(const SlFrame& scan, float distDiffM) const;

  // Makes the scan the new point; false (the point invalid, the filter's
  // position kept) when its logged depth is 0.
  bool place(const SlFrame& scan, const PointPlacement& placement);

  // Appends the point's line: position, depth, date-time.
  void writeLine(const std::string& timeText);

  // Writes the buffered lines once they exceed the buffer's size, or all of
  // them (with the empty line that ends the file) when final. Throws Failure.
  void flush(bool final);
  // Writes what is left and closes the file; throws Failure.
  void close();
  bool isOpen() const { return file_ != nullptr; }

  const EchoPoint& point() const { return point_; }
  // The lines not yet written, for the 3D swath's own lines.
  std::string& lines() { return lines_; }

private:
  std::FILE* file_ = nullptr;
  std::string lines_;
  float prevEasting_ = 0, prevNorthing_ = 0;  // grid metres of the last point
  EchoPoint point_;
  bool useUtm_ = false;
};

}  // namespace sondrex

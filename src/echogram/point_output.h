#pragma once
// The echogram's point file: the distance filter, the point's position after
// the transducer offset, its texts and the buffered lines of the CSV file.
#include <cstdint>
#include <memory>
#include <string>

#include "core/output_file.h"
#include "echogram/sl_frame.h"

namespace sondrex {

// The point of the last scan that passed the distance filter.
struct EchoPoint {
  bool valid = false;      // that scan's logged depth was not 0 and its position is finite
  double directionRad = 0;  // heading or course, for the offset and the 3D swath
  double latDeg = 0, lonDeg = 0;  // after the transducer offset
  std::string latText, lonText, eastingText, northingText, depthText;
};

struct PointPlacement {
  bool useHeading = false;     // UseHead: the heading, not the course, turns the offset
  bool useUtm = false;         // UTM easting and northing instead of degrees
  double offsetDistanceM = 0;  // transducer to antenna, metres
  double offsetAzimuthRad = 0; // relative to the boat's direction
  bool directionNeeded = false;  // the 3D swath turns its sides by the direction
};

// What became of a scan that passed the distance filter.
enum class Placed {
  Point,      // the new point
  NoDepth,    // its logged depth is 0
  NotFinite,  // its position, or the heading or course its offset needs, is not finite
  Impossible, // its position, before or after the offset, lies off the globe
};

// Where a scan's transducer lies: the grid position in degrees, moved by the
// offset along the boat's direction, as texts of 9 decimals and their numbers.
struct TransducerPlace {
  double directionRad = 0;  // heading or course, clockwise from north
  double latDeg = 0, lonDeg = 0;
  std::string latText, lonText;
};

class TransducerPlacer {
public:
  // Point, NotFinite or Impossible (the depth is not looked at).
  Placed place(const SlFrame& scan, const PointPlacement& placement, TransducerPlace& out);

private:
  // Degrees of one grid coordinate and their text, kept while consecutive
  // scans share the coordinate (a slow boat logs the same metre many times).
  struct GridDegrees {
    bool made = false, textMade = false;
    int32_t gridM = 0;
    double degrees = 0;      // rounded to the point file's decimals
    std::string text;
    double textDegrees = 0;  // what the text reads as
  };
  template <typename Convert>
  static double DegreesOf(GridDegrees& m, int32_t gridM, Convert convert);
  static void MakeText(GridDegrees& m);

  GridDegrees lat_, lon_;
};

class PointOutput {
public:
  PointOutput() = default;
  PointOutput(const PointOutput&) = delete;
  PointOutput& operator=(const PointOutput&) = delete;
  ~PointOutput();

  // Starts the file under a temporary name beside path (the final name keeps
  // an earlier file until close); throws Failure when it cannot be made or
  // would replace the source.
  void open(const std::string& path, const std::string& source);

  // False when the scan lies within distDiffM (metres, 0 = off) of the last
  // point's grid position.
  bool passesDistance(const SlFrame& scan, float distDiffM) const;

  // Makes the scan the new point. Otherwise the point is invalid and the
  // filter keeps its position.
  Placed place(const SlFrame& scan, const PointPlacement& placement);

  // Appends the point's line: position, depth, date-time.
  void writeLine(const std::string& timeText);

  // Writes the buffered lines once they exceed the buffer's size, or all of
  // them (with the empty line that ends the file) when final. Throws Failure.
  void flush(bool final);
  // Writes what is left and completes the file under its final name, also
  // after a stop or a failure of the job; nothing after a failed write (the
  // final name keeps what it held). Throws Failure.
  void close();
  bool isOpen() const { return file_ && file_->open(); }
  // Point lines written so far, 3D lines included.
  bool anyLine() const { return anyLine_; }

  const EchoPoint& point() const { return point_; }
  // The lines not yet written, for the 3D swath's own lines.
  std::string& lines() { return lines_; }

private:
  std::unique_ptr<OutputFile> file_;
  std::string lines_;
  bool anyLine_ = false;
  float prevEasting_ = 0, prevNorthing_ = 0;  // grid metres of the last point
  EchoPoint point_;
  bool useUtm_ = false;
  TransducerPlacer placer_;
  TransducerPlace place_;  // the last place, its texts' room kept
  bool depthMade_ = false;
  uint32_t depthBits_ = 0;  // the depth (float bits) depthText_ was made of
  std::string depthText_;
};

}  // namespace sondrex

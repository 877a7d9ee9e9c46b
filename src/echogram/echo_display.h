#pragma once
// The echogram's pictures while a recording replays, and the review of every
// displayed 2D scan: view setup, speed, needles, depth scale, the scrolling
// column with its amplitude profile, the 3D view, the own depth with its
// marks, texts, status line and report lines. Drawn through the host's
// surfaces; without them (or with the display off) the review still runs.
#include <cstdint>
#include <string>

#include "echogram/depth_review.h"
#include "core/surface.h"
#include "echogram/echo_consumers.h"

namespace sondrex {

class EchoDisplay : public EchoConsumer {
public:
  void BeginEchoView(EchoState& s) override;
  void SetupEchoView(EchoState& s) override;
  void ShowSpeed(EchoState& s) override;
  void ShowCourse(EchoState& s) override;
  void ShowHeading(EchoState& s) override;
  void DrawDepthScale(EchoState& s) override;
  void DrawScanColumn(EchoState& s) override;
  void ReviewScan(EchoState& s) override;

  const DepthReview& review() const { return review_; }

private:
  Surface& surface(EchoState& s, Picture picture);
  void drawNeedle(EchoState& s, Picture picture, float angleRad, bool blue);
  void draw3d(EchoState& s);

  DepthReview review_;
  float previousRangeM_ = 0;
  bool searched_ = false;  // the current scan's column ran the search
  int32_t searchStart_ = 0;
  int32_t thresholdCm_ = 1;  // DefLvl
  std::string status_;  // the status text, made at every scan
};

// Speed text of SPD: km/h truncated to one decimal, written without a
// leading zero (".5"); empty for a value that is no number.
std::string SpeedText(float speed);

// Rows per metre of the depth scale: the whole part of samples / range.
int32_t DepthScaleRowsPerM(int32_t sampleCount, float rangeM);

// A number as the pictures show it: a blank before numbers that are not negative.
std::string PictureNumber(double v);

// Grey of an echogram pixel for a sample (or 3D row) and the contrast.
inline uint8_t EchoGrey(int sample, int contrast) {
  if (sample <= 0) return 255;
  const int g = 255 - sample + contrast;
  return static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
}

}  // namespace sondrex

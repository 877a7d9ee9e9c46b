#pragma once
// Per-trip water-level offsets solved from the trips themselves: where two
// trips sounded one cell their medians should agree, so every such pair
// gives one equation offset[a] - offset[b] = median[b] - median[a]. One
// trip of each group of linked trips is held at its own level; the rest are
// found by iteratively reweighted least squares: Huber's weights, then
// Tukey's biweight from that solution.
#include <cstdint>
#include <optional>
#include <vector>

#include "maps/trip_merge.h"

namespace sondrex::maps {

struct TripOffset {
  double offsetM = 0;  // metres added to the trip's depths
  double stderrM = 0;  // its standard error; 0 for a trip held at its own level
  size_t cells = 0;    // cells the trip sounded
  size_t shared = 0;   // of them, cells another trip sounded too
  bool held = false;   // held at its own level: the reference of its group, or linked to no other trip
};

struct Calibration {
  std::vector<TripOffset> trips;
  size_t reference = 0;
  // Trips not linked through shared cells to the reference: each group keeps
  // its own level at the trip of the most cells in it.
  std::vector<size_t> apart;
};

// `reference` holds that trip at its level; none: the trip of the most cells.
// `cells` as TripCells gives them (depth medians in metres).
Calibration CalibrateTrips(const std::vector<TripCell>& cells, size_t tripCount, std::optional<size_t> reference);

}  // namespace sondrex::maps

/*
 * Gauge text becomes a time-ordered series, which is then used to correct sounded depths to one
 * datum level. ParseLevelSeries sorts the rows and refuses equal times; LevelAtM relies on both,
 * for its binary search and its division. ReduceToDatum asks LevelAtM for the level at a point's
 * time and drops the points that get none. The parser and the reduction report failure as text,
 * with an empty string for success.
 */
#include "maps/water_level.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geo/datetime.h"
#include "geo/numeric.h"

namespace sondrex::maps {

double LevelSeries::lowestM() const { return *std::min_element(levelM.begin(), levelM.end()); }

namespace {

// The time and level fields of one line: the first separator of ";", tab or
// "," splits them; after ";" or tab the level may use "," as its point.
bool SplitRow(std::string_view line, std::string_view& time, std::string_view& level, char& separator) {
  const size_t at = line.find_first_of(";\t,");
  if (at == std::string_view::npos) return false;
  separator = line[at];
  time = line.substr(0, at);
  level = line.substr(at + 1);
  // Further fields (a quality flag, a comment) are left aside.
  const size_t end = level.find(separator);
  if (end != std::string_view::npos) level = level.substr(0, end);
  return true;
}

}  // namespace

std::string ParseLevelSeries(std::string_view text, LevelSeries& out) {
  out = {};
  std::vector<std::pair<double, double>> rows;
  size_t pos = 0;
  long number = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1 && line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    std::string_view time, level;
    char separator = ',';
    double t = 0, v = 0;
    const bool split = SplitRow(line, time, level, separator);
    const bool timeOk = split && ParseIsoDateTime(time, t);
    bool levelOk = split && ParseDecimal(level, v);
    // After a comma separator "3,25" has already been cut to "3", so the second try is for the
    // other separators alone.
    if (!levelOk && split && separator != ',') levelOk = ParseDecimal(level, v, ',');
    if (timeOk && levelOk && std::isfinite(v)) {
      rows.emplace_back(t, v);
      continue;
    }
    if (rows.empty() && number == 1 && !timeOk) continue;  // the header
    return "line " + std::to_string(number) + (timeOk ? ": no level in metres" : ": no date and time");
  }
  if (rows.empty()) return "no rows of time and level";
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].first == rows[i - 1].first) return "two rows for one time";
  for (const auto& [t, v] : rows) {
    out.timeS.push_back(t);
    out.levelM.push_back(v);
  }
  return {};
}

std::optional<double> LevelAtM(const LevelSeries& series, double timeS) {
  // Written as a negated range so that a NaN time is refused too.
  if (series.timeS.empty() || !(timeS >= series.firstS() && timeS <= series.lastS())) return std::nullopt;
  const auto it = std::lower_bound(series.timeS.begin(), series.timeS.end(), timeS);
  const size_t i = static_cast<size_t>(it - series.timeS.begin());
  // For i == 0 the range check leaves only an exact match, so i - 1 below exists. Levels 2.0 at 0
  // s and 2.6 at 600 s give f = 0.25 and 2.15 at 150 s.
  if (series.timeS[i] == timeS) return series.levelM[i];
  const double t0 = series.timeS[i - 1], t1 = series.timeS[i];
  const double f = (timeS - t0) / (t1 - t0);
  return series.levelM[i - 1] + (series.levelM[i] - series.levelM[i - 1]) * f;
}

std::string ReduceToDatum(const LevelSeries& series, double datumM, const std::vector<MapSource>& sources,
                          std::vector<DepthPoint>& points, std::vector<size_t>& ends, DatumReduction& out) {
  const size_t n = sources.size();
  out = {};
  out.reduced.assign(n, false);
  out.meanCorrectionM.assign(n, 0.0);
  out.outside.assign(n, 0);
  out.firstOutside.assign(n, 0);
  size_t begin = 0;
  // All sources are checked before any point changes, so a return from this loop leaves points and
  // ends as they were.
  for (size_t s = 0; s < n; ++s) {
    if (sources[s].offsetGiven) {
      begin = ends[s];
      continue;
    }
    for (size_t i = begin; i < ends[s]; ++i)
      if (std::isnan(points[i].timeS)) return sources[s].path;
    out.reduced[s] = true;
    begin = ends[s];
  }
  size_t kept = 0;
  begin = 0;
  for (size_t s = 0; s < n; ++s) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = begin; i < ends[s]; ++i) {
      DepthPoint p = points[i];
      if (out.reduced[s]) {
        const std::optional<double> level = LevelAtM(series, p.timeS);
        if (!level) {
          if (out.outside[s]++ == 0) out.firstOutside[s] = i - begin + 1;
          continue;
        }
        const double correction = DatumCorrectionM(*level, datumM);
        p.depthM += correction;
        sum += correction;
        ++count;
      }
      // Kept points move forward in the same array; kept never passes i, so no unread point is
      // overwritten.
      points[kept++] = p;
    }
    if (count > 0) out.meanCorrectionM[s] = sum / static_cast<double>(count);
    // The old end is the next source's begin, so it is read before it is replaced.
    begin = ends[s];
    ends[s] = kept;
  }
  points.resize(kept);
  return {};
}

}  // namespace sondrex::maps

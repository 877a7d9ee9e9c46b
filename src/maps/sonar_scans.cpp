/*
 * Turns a recording into calls or records for the scans of one channel, and fills in depths that
 * the channel did not log. Both public walks go through one helper, which builds a reader, drives
 * it with an event handler and turns exceptions, stops and empty results into a status text, where
 * empty means success. Collecting may read the file twice: once for the scans, then again for
 * another channel's depths, which are matched by elapsed time. Clock texts are worked out
 * separately from the start time that a walk reports.
 */
#include "maps/sonar_scans.h"

#include <algorithm>
#include <cmath>

#include "base/failure.h"
#include "core/channels.h"
#include "echogram/job_sl.h"
#include "echogram/sl_reader.h"
#include "geo/datetime.h"
#include "maps/map_files.h"

namespace sondrex::maps {

namespace {

constexpr uint8_t kPrimary = 0, kDownscan = 2, kSidescan = 5;
// Frames between two polls of the stop button and two progress updates.
constexpr int64_t kPollFrames = 256;

class ScanEvents : public SlWalkEvents {
public:
  ScanEvents(JobContext& ctx, const SlReader& reader, double from, double share,
             const std::function<void(const SlFrame&)>& scan)
      : ctx_(ctx), reader_(reader), from_(from), share_(share), scan_(scan) {}

  bool stopped = false;
  int32_t recordingTime = 0;

  bool stopRequested(bool) override {
    // The host is reached on every 256th call only; the calls between return false at once, so a
    // stop is noticed with that delay.
    if (++polls_ % kPollFrames != 0) return false;
    // At least 1, so an empty file does not divide by zero.
    const double length = static_cast<double>(std::max<int64_t>(1, reader_.length()));
    ctx_.host.progress(from_ + share_ * static_cast<double>(reader_.position()) / length);
    ctx_.host.processEvents();
    stopped = PollStop(ctx_, 50);
    return stopped;
  }
  void firstFrame(int32_t time) override { recordingTime = time; }
  Verdict otherChannel(int32_t, int64_t) override { return Verdict::Go; }
  void damaged(int64_t) override {}
  void viewHeightKnown(int16_t) override {}
  Verdict beforeScan(int32_t) override { return Verdict::Go; }
  void scan(const SlFrame& frame) override { scan_(frame); }
  void searching(int64_t) override {}
  void advanced() override {}

private:
  JobContext& ctx_;
  const SlReader& reader_;
  double from_, share_;
  // Held by reference: the function object must outlive the walk, which is why the caller keeps it
  // in a named std::function instead of passing a lambda that would become a temporary.
  const std::function<void(const SlFrame&)>& scan_;
  int64_t polls_ = 0;
};

// The reader and its walk; `which` learns what the recording holds.
std::string Walk(JobContext& ctx, const std::string& path, uint8_t channel, double from, double share,
                 const std::function<void(const SlFrame&)>& scan, int32_t* recordingTime,
                 std::function<void(const SlReader&)> which = nullptr,
                 ChannelNaming naming = ChannelNaming::Option) {
  bool any = false;
  const std::function<void(const SlFrame&)> counted = [&](const SlFrame& f) {
    any = true;
    scan(f);
  };
  std::string failure;
  bool stopped = false;
  const std::string caught = CatchJobFailure(ctx.host, ctx.text(Msg::MapSourceFailed) + path + ": ", ". ", [&] {
    SlReader reader(path, SlReaderOptions{}.windowBytes, channel);
    reader.fillFirstWindow();
    reader.readFileHeader();
    ScanEvents events(ctx, reader, from, share, counted);
    reader.walk(events);
    // Copied out here because the events object ends with this block, while the status is chosen
    // after it.
    stopped = events.stopped;
    if (recordingTime) *recordingTime = events.recordingTime;
    if (which) which(reader);
    // A stop may come before the first scan, so an empty result counts as a failure only when the
    // walk ran to its end.
    if (!stopped && !any)
      failure = Replace(ctx.text(Msg::NoScansOfChannel), ChannelLabel(channel, naming)) + path +
                "; channels found: " + ChannelLabels([&](uint8_t c) { return reader.channelFound(c); }, naming);
  });
  if (!caught.empty()) return caught;
  if (stopped) return ctx.text(Msg::AbortedByUser);
  return failure;
}

}  // namespace

std::string WalkScans(JobContext& ctx, const std::string& path, uint8_t channel, double progressFrom,
                      double progressShare, const std::function<void(const SlFrame&)>& scan, int32_t* recordingTime) {
  return Walk(ctx, path, channel, progressFrom, progressShare, scan, recordingTime);
}

std::string CollectScans(JobContext& ctx, const std::string& path, uint8_t channel, double progressFrom,
                         double progressShare, ScanWalk& out, const std::function<void(const SlFrame&)>& each,
                         ChannelNaming naming) {
  out.scans.clear();
  bool depthMissing = false;
  bool primaryDepths = false, downscanDepths = false;
  const auto keep = [&](const SlFrame& f) {
    ScanInfo s;
    s.elapsedMs = f.elapsedMs;
    // The upper limit comes in feet and the range already in metres: -100 ft becomes -30.48 m.
    s.upperM = static_cast<float>(f.upperLimitFt * 0.3048);
    s.lowerM = f.rangeM;
    // A Sidescan scan always holds both sides: one that gives no port limit
    // reaches as far to port as to starboard.
    if (channel == kSidescan && s.upperM >= 0) s.upperM = -s.lowerM;
    s.depthM = f.depthM;
    s.sampleCount = f.packetSize;
    if (s.depthM <= 0) depthMissing = true;
    out.scans.push_back(s);
    if (each) each(f);
  };
  // Half the share is kept for a possible second walk; without one, progress ends at the halfway
  // mark.
  const double share = progressShare / 2;
  std::string failure = Walk(ctx, path, channel, progressFrom, share, keep, &out.recordingTime,
                             [&](const SlReader& r) {
                               primaryDepths = r.channelLogsDepth(kPrimary);
                               downscanDepths = r.channelLogsDepth(kDownscan);
                             },
                             naming);
  if (!failure.empty() || !depthMissing) return failure;
  const uint8_t from = primaryDepths ? kPrimary : downscanDepths ? kDownscan : channel;
  // The channel would be its own source, so nothing is borrowed and its missing depths stay as
  // logged.
  if (from == channel) return {};
  // Depths of the other channel by time, for the scans that log none.
  std::vector<std::pair<int32_t, float>> depths;
  failure = Walk(ctx, path, from, progressFrom + share, share,
                 [&](const SlFrame& f) {
                   if (f.depthM > 0) depths.emplace_back(f.elapsedMs, f.depthM);
                 },
                 nullptr);
  if (!failure.empty()) return failure;
  std::stable_sort(depths.begin(), depths.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The step back from the end below needs at least one entry.
  if (depths.empty()) return {};
  for (ScanInfo& s : out.scans) {
    if (s.depthM > 0) continue;
    auto it = std::lower_bound(depths.begin(), depths.end(), s.elapsedMs,
                               [](const auto& d, int32_t t) { return d.first < t; });
    // Past the last depth the last one is taken, however old. Otherwise the closer neighbour wins,
    // the later on a tie: with depths at 1000 and 1400 ms, a scan at 1150 takes the first, one at
    // 1200 the second.
    if (it == depths.end()) --it;
    else if (it != depths.begin() && s.elapsedMs - std::prev(it)->first < it->first - s.elapsedMs) --it;
    s.depthM = it->second;
    s.depthBorrowed = true;
  }
  return {};
}

std::string ScanClockText(int32_t recordingTime, int32_t elapsedMs) {
  const int64_t ms = static_cast<int64_t>(elapsedMs);
  // Rounds down for negative times too: -1 ms gives -1 s and -1001 ms gives -2 s. The 64-bit value
  // lets the lowest int32_t be negated without overflow.
  const int64_t seconds = (recordingTime > 0 ? static_cast<int64_t>(recordingTime) : 0) +
                          (ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
  // Drops the ten characters of the date and the separator, so times past midnight start again
  // from 00.
  return IsoDateTimeText(seconds).substr(11);
}

}  // namespace sondrex::maps

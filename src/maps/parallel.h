#pragma once
// Work split in numbered pieces over threads. The pieces are fixed by the
// caller, never by the thread count, so what they make is the same however
// many threads run them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace sondrex::maps {

// The threads `--threads` asks for; 0 means every core.
inline unsigned ThreadsToUse(unsigned asked) {
  return asked > 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(i) for every i in [0, n) on up to `threads` threads. While they
// run, the calling thread asks `watch` (the share done, 0..1) every 50 ms and
// once at least; when it answers false the pieces not begun are skipped.
// Returns false when stopped so.
template <class Work>
bool ParallelFor(size_t n, unsigned threads, Work&& work, const std::function<bool(double)>& watch = {}) {
  std::atomic<size_t> next{0}, done{0};
  std::atomic<bool> stop{false};
  auto run = [&] {
    for (size_t i; !stop && (i = next++) < n; ++done) work(i);
  };
  const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<size_t>(n, 1))));
  std::vector<std::thread> pool;
  if (!watch) {
    for (unsigned t = 1; t < count; ++t) pool.emplace_back(run);
    run();
  } else {
    for (unsigned t = 0; t < count; ++t) pool.emplace_back(run);
    for (;;) {
      if (!watch(n ? static_cast<double>(done) / static_cast<double>(n) : 1.0)) stop = true;
      if (done >= n || stop) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  for (std::thread& t : pool) t.join();
  return !stop || done >= n;
}

}  // namespace sondrex::maps

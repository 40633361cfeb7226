#pragma once
// How long the node holds a packet: from the moment its loop takes a batch of packets off the
// socket to the moment their answers and relays are queued for sending (sending follows at
// once). Kept as a histogram of 10-microsecond steps, so percentiles cost no allocation.
#include <array>
#include <cstdint>

namespace flipstick::server {

class Turnaround {
 public:
  void Add(double seconds, uint64_t packets) {
    const auto step = static_cast<uint64_t>(seconds * 1e6 / kStepMicros);
    counts_[step < kSteps ? step : kSteps - 1] += packets;
    total_ += packets;
  }
  // The time under which share `p` (0..1) of the packets were held, in seconds.
  double Percentile(double p) const {
    if (total_ == 0) return 0;
    const auto wanted = static_cast<uint64_t>(p * static_cast<double>(total_ - 1)) + 1;
    uint64_t seen = 0;
    for (size_t i = 0; i < kSteps; ++i)
      if ((seen += counts_[i]) >= wanted) return (i + 1) * kStepMicros / 1e6;
    return kSteps * kStepMicros / 1e6;
  }
  uint64_t packets() const { return total_; }
  void Reset() { *this = Turnaround{}; }

 private:
  static constexpr size_t kSteps = 5000;  // up to 50 ms; longer holds count in the last step
  static constexpr double kStepMicros = 10;
  std::array<uint64_t, kSteps> counts_{};
  uint64_t total_ = 0;
};

}  // namespace flipstick::server

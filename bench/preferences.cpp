// Preference writes are synced to disk on the game thread (a handful per match); reads sit on the
// per-frame path. Run the store on the disk the game would use (TMPDIR) to see a real sync cost.
#include "platform/preferences/preferences.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "scratch_dir.h"

namespace {

// A store on a real file in its own temporary folder, with a few dozen typical keys.
class StoreOnDisk {
 public:
  StoreOnDisk() : prefs_(flipstick::Preferences::Open(dir_.path())) {
    for (int i = 0; i < 40; ++i) prefs_->SetInt("setting." + std::to_string(i), i);
    prefs_->SetInt("audio.volume", 80);
  }
  flipstick::Preferences& prefs() { return *prefs_; }

 private:
  ScratchDir dir_{"flipstick-prefs-bench"};  // declared first: removed after the store closes
  std::unique_ptr<flipstick::Preferences> prefs_;
};

void BM_SetInt(benchmark::State& state) {
  StoreOnDisk store;
  if (!store.prefs().persistent()) state.SkipWithError("store is not on disk");
  int32_t value = 0;
  for (auto _ : state) store.prefs().SetInt("audio.volume", ++value);  // a new value each time reaches the disk
}
BENCHMARK(BM_SetInt);

void BM_GetIntExisting(benchmark::State& state) {
  StoreOnDisk store;
  for (auto _ : state) benchmark::DoNotOptimize(store.prefs().GetInt("audio.volume"));
}
BENCHMARK(BM_GetIntExisting);

void BM_GetIntMissing(benchmark::State& state) {
  StoreOnDisk store;
  for (auto _ : state) benchmark::DoNotOptimize(store.prefs().GetInt("audio.never_set"));
}
BENCHMARK(BM_GetIntMissing);

}  // namespace

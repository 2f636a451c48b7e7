// Whole transfers, headless: a single send and a receive of the backup of the samples named
// backup.86b (9 KB, a TI-85's) over the in-memory cable against a virtual calculator on its own
// thread, the PC at its default speed (500). One iteration is one whole conversation;
// bytes_per_second counts the bytes of the file.

#include <benchmark/benchmark.h>

#include "bench/transfer_rig.h"
#include "platform/headless/headless_backend.h"

namespace lp::bench {
namespace {

void BM_SendBackup(benchmark::State& state) {
  HeadlessBackend backend;
  TransferRig rig;
  if (!rig.error.empty()) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) {
    if (!rig.Send()) return state.SkipWithError("the send failed");
    state.PauseTiming();
    const bool served = rig.AwaitCalc();
    state.ResumeTiming();
    if (!served) return state.SkipWithError("the calculator found fault with the send");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rig.file_bytes()));
}
BENCHMARK(BM_SendBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReceiveBackup(benchmark::State& state) {
  HeadlessBackend backend;
  TransferRig rig;
  if (!rig.error.empty()) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) {
    if (!rig.Receive()) return state.SkipWithError("the receive failed");
    state.PauseTiming();
    rig.RemoveReceived();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rig.file_bytes()));
}
BENCHMARK(BM_ReceiveBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lp::bench

BENCHMARK_MAIN();

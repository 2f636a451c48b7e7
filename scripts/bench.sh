#!/usr/bin/env bash
# Builds the benchmarks in a Release build (build-bench) and runs them: the link driver against
# the bare handshake (link_bench), whole transfers of a 9 KB backup (transfer_bench), and the Qt
# pump step with the same transfers on the Qt window's backend (qt_pump_bench). Run it on a quiet
# machine: the figures are wall-clock rates of two threads handing bits to each other.
# Extra arguments go to every benchmark program (e.g. --benchmark_repetitions=3).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
"$repo/scripts/setup.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINKPAD_TESTS=OFF >/dev/null
cmake --build "$build" --target link_bench transfer_bench $(cd "$build" && ninja -t targets all 2>/dev/null | grep -q '^qt_pump_bench:' && echo qt_pump_bench)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for program in link_bench transfer_bench qt_pump_bench; do
  [ -x "$build/bench/$program" ] || continue
  echo "== $program"
  "$build/bench/$program" "$@"
done

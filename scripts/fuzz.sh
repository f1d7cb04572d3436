#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build/fuzz) and runs each on its seed corpus
# (fuzz/corpus/NAME, read only; new inputs go to build/fuzz/corpus/NAME) with its
# dictionary (fuzz/NAME.dict) for SECONDS each (default 30). A crash, a leak or a
# sanitizer report stops with a non-zero exit; the input is left in build/fuzz/artifacts/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
build=build/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_map_file fuzz_tab_header fuzz_atlas_file fuzz_dxf fuzz_user_data_text
           fuzz_mapinfo_set fuzz_atlas_set fuzz_dxf_paint fuzz_property_bag fuzz_paint_vector
           fuzz_render_options fuzz_mif fuzz_dispatch)
fi
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTARA_FUZZ=ON \
  -DTINTARA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
mkdir -p "$build/artifacts"
export QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
  seeds=fuzz/corpus/$t
  work=$build/corpus/$t
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1
        -artifact_prefix="$build/artifacts/$t-")
  [ -f "fuzz/$t.dict" ] && args+=(-dict="fuzz/$t.dict")
  dirs=("$work")
  [ -d "$seeds" ] && dirs+=("$seeds")
  if "$build/fuzz/$t" "${args[@]}" "${dirs[@]}" >"$build/$t.log" 2>&1; then
    echo "fuzz: $t: $(grep -E '^stat::number_of_executed_units' "$build/$t.log" | awk '{print $2}') runs, no crash"
  else
    echo "fuzz: $t FAILED (see $build/$t.log):" >&2
    grep -E 'ERROR|SUMMARY|runtime error|Test unit' "$build/$t.log" | head -5 >&2
    status=1
  fi
done
exit $status

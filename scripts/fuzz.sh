#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/fuzz_*.cpp) with clang in build-fuzz and runs each for a
# bounded time, starting from its inputs in fuzz/corpus/<target>/.
#
#   FUZZ_SECONDS   time per target in seconds (default 60)
#   FUZZ_TARGETS   the targets to run, separated by spaces (default: all)
#   FUZZ_BUILD_DIR the build directory (default build-fuzz)
#
# Inputs that found new coverage are kept in <build>/corpus/<target>/ and used again by the next
# run; an input that crashed a target, broke one of its checks, ran too long or leaked goes to
# <build>/findings/<target>/, and the script exits non-zero. Each target's log is
# <build>/logs/<target>.log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
seconds="${FUZZ_SECONDS:-60}"

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for source in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# The longest input each target is given: documents and key scripts for the viewer, a file and
# its operations for the file access, lines long enough that TAB expansion passes the longest
# string for the line cleaning.
declare -A max_len=(
  [fuzz_viewer]=4096
  [fuzz_file_access]=4096
  [fuzz_line_clean]=8192
  [fuzz_key_decoder]=1024
  [fuzz_field_editor]=2048
  [fuzz_utf8_document]=4096
)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMANUAL_FUZZ=ON -DMANUAL_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

status=0
printf '%-20s %10s %8s %8s %8s  %s\n' target executions exec/s cov ft result
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  starts="$root/fuzz/corpus/$target"
  [ -d "$starts" ] || starts=""
  result=ok
  # -timeout: one input running longer than this counts as a hang.
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" \
    -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" ${starts:+"$starts"} >"$log" 2>&1; then
    result=FOUND
    status=1
  fi
  # The figures of the run; a run that failed early may lack some of them.
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$({ grep -o 'cov: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  ft=$({ grep -o 'ft: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  printf '%-20s %10s %8s %8s %8s  %s\n' "$target" "${executions:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "$result"
  if [ "$result" != ok ]; then
    echo "---- $target: $log (last lines)"
    tail -n 40 "$log"
    echo "---- reproduce with: $build/fuzz/$target <input from $findings/>"
  fi
done
exit "$status"

# The phases of the test scripts (scripts/test, scripts/test-tsan, scripts/test-fuzz), sourced by them
# from the checkout's root. A phase runs as a condition, where bash's "set -e" does not end a function
# at a failed command: each function here checks or chains its steps. ORVANDEL_JOBS sets how many jobs run at once (default: the processor count),
# FUZZ_SECONDS how long each fuzz target runs (default 20).

jobs="${ORVANDEL_JOBS:-$(nproc)}"
fuzz_seconds="${FUZZ_SECONDS:-20}"
# Under a virtual display when there is none, so the real-window tests run too.
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then display=(xvfb-run -a); fi

phase_names=()
phase_seconds=()
phase_cpu=()
failures=()

# Sets `ticks` to the processor time (user and system, in clock ticks) of the children this shell has
# waited for. (Not through a command substitution, whose own shell has no children.)
ticks_per_second="$(getconf CLK_TCK)"
children_ticks() {
  local stat fields
  read -r stat < "/proc/$BASHPID/stat"
  read -r -a fields <<< "${stat##*) }"
  ticks=$((fields[13] + fields[14]))
}

# Runs a command in a shell of its own and writes its status, its seconds and the processor ticks it
# took (its children's) to `file`.
measured() {
  local file="$1"
  shift
  (
    start=$SECONDS
    children_ticks
    start_ticks=$ticks
    result=0
    "$@" || result=$?
    children_ticks
    echo "$result $((SECONDS - start)) $((ticks - start_ticks))" > "$file"
  )
}

# Keeps a phase's time and result for the summary; returns its status.
record_phase() {
  local name="$1" file="$2" result=1 seconds=0 ticks=0
  if [ -f "$file" ]; then read -r result seconds ticks < "$file"; fi
  phase_names+=("$name")
  phase_seconds+=("$seconds")
  phase_cpu+=($(((ticks + ticks_per_second / 2) / ticks_per_second)))
  if [ "$result" -ne 0 ]; then failures+=("$name"); fi
  return "$result"
}

# Runs one phase and keeps its time. A failed phase is kept for the summary and the run goes on;
# a phase that must stop the run says so with `|| stop`, and a build with `|| built_with_warnings ||
# stop` (its warnings fail the run, but its programs can still be tested).
phase() {
  local name="$1"
  shift
  echo "=== $name"
  mkdir -p build
  local file="build/.phase-$$-${#phase_names[@]}"
  measured "$file" "$@"
  local result=0
  record_phase "$name" "$file" || result=$?
  rm -f "$file"
  return "$result"
}

# A phase that runs beside the phases after it (a build beside a test run, which leaves processors
# idle), its output only in `log`. With `--after NAME`, it first waits for the phase beside NAME to end
# (fewer builds at a time keep the memory used in bounds, and the first build's tests can start sooner).
# `join_phase NAME` waits for it and keeps its time and result as `phase` does, returning its status
# (with `--show`, after printing its whole output).
declare -A beside_pids=() beside_logs=()
phase_beside() {
  local name="$1" log="$2" after_log="" after_pid=""
  shift 2
  if [ "${1:-}" = "--after" ]; then
    after_log="${beside_logs[$2]}" after_pid="${beside_pids[$2]}"
    shift 2
  fi
  echo "=== $name, beside what follows (its output in $log)"
  mkdir -p "$(dirname "$log")"
  rm -f "$log.result"
  (
    if [ -n "$after_log" ]; then
      while [ ! -f "$after_log.result" ] && kill -0 "$after_pid" 2> /dev/null; do sleep 1; done
    fi
    measured "$log.result" "$@" > "$log" 2>&1
  ) &
  beside_pids[$name]=$!
  beside_logs[$name]=$log
}

join_phase() {
  local name="$1" log="${beside_logs[$1]}" show=0
  if [ "${2:-}" = "--show" ]; then show=1; fi
  wait "${beside_pids[$name]}" || true
  local result=0
  record_phase "$name" "$log.result" || result=$?
  if [ "$show" -eq 1 ]; then
    echo "=== $name (beside the phases before):"
    cat "$log"
  fi
  if [ "$result" -eq 0 ]; then
    echo "=== $name: done in ${phase_seconds[-1]} s"
  elif [ "$show" -eq 1 ]; then
    echo "=== $name: failed in ${phase_seconds[-1]} s"
  else
    echo "=== $name: failed in ${phase_seconds[-1]} s; the end of $log:"
    grep -v '^\[[0-9]*/[0-9]*\]' "$log" | tail -40
  fi
  return "$result"
}

# Whether the failed phase just before was a build that only warned.
built_with_warnings() { [ "$?" -eq "$kBuiltWithWarnings" ]; }
kBuiltWithWarnings=3

# Ends the run at a failure later phases cannot do without.
stop() {
  summary
  exit 1
}

summary() {
  echo
  echo "=== time of each phase (some run side by side), and the processor time it took"
  for i in "${!phase_names[@]}"; do
    printf '  %-24s %4d s %7d processor s\n' "${phase_names[$i]}" "${phase_seconds[$i]}" "${phase_cpu[$i]}"
  done
  children_ticks
  printf '  %-24s %4d s %7d processor s\n' "whole run" "$SECONDS" $(((ticks + ticks_per_second / 2) / ticks_per_second))
  if [ "${#failures[@]}" -gt 0 ]; then
    echo "=== failed: $(IFS=,; echo "${failures[*]}" | sed 's/,/, /g')"
  fi
}

# Builds `targets` (all when none) in `dir`, its output also in `dir`/build.log. A compiler warning
# fails the build's phase (with kBuiltWithWarnings): every build type is kept free of them.
build() {
  local dir="$1"
  shift
  local targets=()
  if [ "$#" -gt 0 ]; then targets=(--target "$@"); fi
  local result=0
  cmake --build "$dir" -j "$jobs" "${targets[@]}" 2>&1 | tee "$dir/build.log" || result=$?
  if [ "$result" -ne 0 ]; then return "$result"; fi
  local warnings
  warnings="$(grep -c 'warning:' "$dir/build.log" || true)"
  if [ "$warnings" -gt 0 ]; then
    echo "$dir: $warnings compiler warning(s), each a failure:"
    grep 'warning:' "$dir/build.log" | sort -u
    return "$kBuiltWithWarnings"
  fi
}

# Runs the suite of build `dir` under ctest (extra arguments pass on), its output also in
# `dir`/ctest.log. A test suite may take minutes under the sanitizers beside the other builds (the sample
# game's pictures draw every frame from the title into play on the software rasteriser).
suite() {
  local dir="$1"
  shift
  "${display[@]}" ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 "$@" 2>&1 |
    tee "$dir/ctest.log"
}

# The suites' counts, from their logs (ctest runs each test suite as one test), with the number of tests
# the test programs listed; the last line sums them.
suite_counts() {
  local passed_all=0 failed_all=0 tests_all=0
  for dir in "$@"; do
    [ -f "$dir/ctest.log" ] || continue
    local total
    total="$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$dir/ctest.log" | tail -1)"
    if [ -n "$total" ]; then
      local failed all tests
      read -r failed all <<< "$total"
      tests="$(cat "$dir"/tests/*.suites 2> /dev/null | grep -c '^  ' || true)"
      echo "$dir: $((all - failed)) test suites passed, $failed failed ($tests tests)"
      # The names of the failed suites and tests, so that the end of the run says which ones.
      sed -n '/^The following tests FAILED:/,/^$/p' "$dir/ctest.log" | sed -n 's/^[[:space:]]*[0-9]* - /  failed: /p'
      sed -n 's/^\[  FAILED  \] \([^ ]*\) (.*/    failed test: \1/p' "$dir/ctest.log" | sort -u
      passed_all=$((passed_all + all - failed))
      failed_all=$((failed_all + failed))
      tests_all=$((tests_all + tests))
    fi
  done
  echo "test suites: $passed_all passed, $failed_all failed ($tests_all tests)"
}

# --- ThreadSanitizer: the tests of tests/threaded_tests.txt ------------------------------------------

tsan_configure() {
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANDEL_TSAN=ON > /dev/null
}

tsan_build() {
  local programs=()
  for area in $(sed -n 's/^\([a-z0-9_]*\) .*/\1/p' tests/threaded_tests.txt); do programs+=("tests_$area"); done
  build build/tsan "${programs[@]}"
}

tsan_run() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" suite build/tsan
}

# --- Fuzzing: every fuzz/*.cpp that defines a fuzz entry is a target of the same name -----------------

fuzz_targets=()
for source in fuzz/*.cpp; do
  if grep -q LLVMFuzzerTestOneInput "$source"; then fuzz_targets+=("$(basename "$source" .cpp)"); fi
done

fuzz_configure() {
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANDEL_FUZZ=ON -DORVANDEL_TESTS=OFF > /dev/null
}

fuzz_build() {
  build build/fuzz "${fuzz_targets[@]}" fuzz_make_seeds
}

# One target for `fuzz_seconds`, its output in build/fuzz/logs/<target>.log; one line about it.
fuzz_one() {
  local target="$1" corpus="build/fuzz/corpus/$1" seeds="build/fuzz/seeds/$1" log="build/fuzz/logs/$1.log"
  mkdir -p "$corpus" "$seeds"
  if [ -d "fuzz/${target}_seeds" ]; then cp fuzz/"${target}"_seeds/* "$seeds"/; fi
  local result=0
  build/fuzz/fuzz/"$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2560 \
    -malloc_limit_mb=4096 -print_final_stats=1 -artifact_prefix="build/fuzz/$target-" "$corpus" "$seeds" \
    > "$log" 2>&1 || result=$?
  if [ "$result" -eq 0 ]; then
    local runs coverage
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    coverage="$(grep -o 'cov: [0-9]*' "$log" | tail -1)"
    printf '  %-28s ok: %s runs, %s\n' "$target" "${runs:-?}" "${coverage:-cov: ?}"
  else
    local artifact
    artifact="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)"
    printf '  %-28s FAILED (exit %d): reproducer %s, log %s\n' "$target" "$result" "${artifact:-none}" "$log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY:)|runtime error:' "$log" | head -5 | sed 's/^/      /'
    echo "$target" >> build/fuzz/logs/failed
  fi
}

# Every target for a short time, as many side by side as there are jobs.
fuzz_run() {
  # The targets' scratch folders stay inside the build.
  export TMPDIR="$PWD/build/fuzz/tmp"
  rm -rf "$TMPDIR" build/fuzz/seeds build/fuzz/logs
  mkdir -p "$TMPDIR" build/fuzz/logs
  build/fuzz/fuzz/fuzz_make_seeds build/fuzz/seeds || return 1
  echo "fuzzing ${#fuzz_targets[@]} targets for ${fuzz_seconds} s each, $jobs at once (logs in build/fuzz/logs)"
  for target in "${fuzz_targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_one "$target" &
  done
  wait
  if [ -f build/fuzz/logs/failed ]; then
    echo "fuzz targets that failed: $(tr '\n' ' ' < build/fuzz/logs/failed)"
    return 1
  fi
}

#!/usr/bin/env bash
# Installs the dependencies, builds the release and the sanitizer configurations and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
jobs="$(nproc)"

configure_and_test() {
  local keep="$1"; shift
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" --parallel "$jobs"
  # A fixed address layout keeps the sanitizers' shadow memory clear of the mappings.
  local wrap=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then wrap=(setarch "$(uname -m)" -R); fi
  (cd "$dir" && "${wrap[@]}" ctest --output-on-failure --parallel "$jobs")
  # Three full builds do not fit a small disk side by side: a passed sanitizer configuration leaves
  # only its log unless KORVANTA_KEEP_BUILDS is set (the release build stays, scripts/build.sh shares it).
  if [ "$keep" = no ] && [ -z "${KORVANTA_KEEP_BUILDS:-}" ]; then
    mkdir -p "$root/build/logs"
    cp "$dir/Testing/Temporary/LastTest.log" "$root/build/logs/$(basename "$dir").log" 2>/dev/null || true
    rm -rf "$dir"
  fi
}

echo "=== release build (RelWithDebInfo)"
configure_and_test yes "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "=== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
configure_and_test no "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKORVANTA_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"

echo "=== thread sanitizer build (core runtime, OS layer, window layer and window system, the envelope graph under a host thread, the special parameters' editors and the ADSR evaluator under a host thread, the plug-in under a host's two threads, the special parameters and the parameter panel through the test host on their test plug-in, the parameter panel's cross-thread notifications, the network job, the band window, the analyser display and the analyser settings window under a host thread, hostile input while the windows are open, the meters fed from the audio thread, the multiparameters' rebuild under a host's threads, MIDI learning in the MIDI settings window, the bank commands beside the audio thread, a parameter-set rebuild through the test host, host parameter changes while the editor paints, the plug-in model and both adapters beside the audio thread, the adapters holding input while the settings lock is taken)"
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
configure_and_test no "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DKORVANTA_TSAN=ON -DKORVANTA_BENCH=OFF \
  -DKORVANTA_ONLY="" -DKORVANTA_TESTS="core;platform/os;platform/window;ui/window;ui/envelope;ui/objecteditors;ui/pluginparameters;integration/stress;integration/objectparameters;ui/network;equalizer/bandwindow;equalizer/shapes;equalizer/analyserdisplay;equalizer/analyserwindow;integration/fuzz;shell/meters;shell/mpstrip;shell/programchange;shell/midisettings;shell/bankcommands;integration/rebuild;shell/lockorder;presets/exchange;shell/submission;plugin;plugin/vst2;plugin/vst3;shell/hostraces" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"

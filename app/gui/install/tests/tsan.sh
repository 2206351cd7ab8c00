#!/usr/bin/env bash
# ThreadSanitizer run of the port enumeration: its own build folder with
# -fsanitize=thread (no AddressSanitizer: the two do not mix), only the
# headless port tests, and the enumeration's thread tests (the posted
# results, the second enumeration, the thousand re-enumerations with
# listeners let go on either thread) run under it.
#
#   app/gui/install/tests/tsan.sh [build folder] [build|test]
#   (default: build-tsan-ports, both steps; scripts/test.sh builds while the
#   other tests run and runs these after them)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)"
build="${1:-$root/build-tsan-ports}"
step="${2:-all}"
# shellcheck source=scripts/compile-jobs.sh
source "$root/scripts/compile-jobs.sh"
# A unity compile holds up to 1.3 GB.
jobs="$(compile_jobs 1300)"

# Line tables (-g1) are all a report's stacks need; the tests' own code,
# glue around the code under test, is not optimised.
if [ "$step" != test ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS="-fsanitize=thread" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DCALVIX_SANITIZE=OFF \
    -DCALVIX_TESTS=ON \
    -DCALVIX_TEST_COMPILE_OPTIONS="-O0;-g1" \
    -DCALVIX_TEST_DISCOVERY=PRE_TEST \
    -DCMAKE_UNITY_BUILD=ON
  cmake --build "$build" -j "$jobs" --target gui_test_launcher install_tests log_files_tests graphs_tests log_maths_tests \
    log_formats_vlo_tests log_formats_tests framework_core_tests ecu_files_tests log_view_tests
fi
[ "$step" != build ] || exit 0

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/app/gui/install/tests/tsan.supp}"
# How each test runs, and which failures get a second run.
# shellcheck source=app/gui/install/tests/tsan-runs.sh
source "$root/app/gui/install/tests/tsan-runs.sh"
run_tests "$build/app/base/install/install_tests" 'PortEnumerator.*:PortEnumRequest.*:SystemPortSources.*'
# The log data sources' lock, the lock-free cell of their published sets and
# a wide set's names sorted on a thread of their own.
run_tests "$build/logdata/files/log_files_tests" 'ReadWriteLockTest.*:AtomicRCPtrTest.*:LogDataSourceTest.ReadersSeeWholeSets*:Sizes/LogDataSourceIndexTest.*'
# The 3D graph's renderer draws its bands on worker threads.
run_tests "$build/app/base/graphs/graphs_tests" 'MapRendererPictures.*'
# The log file's loader and service thread against the GUI thread's reads.
run_tests "$build/logdata/files/log_files_tests" 'LogFileTest.*:OpenLogFilesModelTest.*'
# Math channels read from many threads, with installs between the reads.
run_tests "$build/logdata/maths/log_maths_tests" 'MathChannelThreads.*:MathEndToEnd.*'
# Views of one channel sharing the plot one of them runs on a worker.
run_tests "$build/logdata/view/log_view_tests" 'LogViewAsyncTest.*'
# Views of one compound file read on several threads.
run_tests "$build/framework/core/framework_core_tests" 'CompoundFileTest.Views*'
# A wide PC log's formats read, its descriptions parsed and its records
# built on several threads.
run_tests "$build/logdata/formats/log_formats_vlo_tests" 'VloStreamTest.AWideLogs*:VloSourceTest.AWideLogs*'
# ITLog walks whose stretches of records a worker thread reads ahead and
# the readers take back, several threads at once, a close in the middle,
# and blocks holding a stretch's columns lent while it would be read again.
run_tests "$build/logdata/formats/log_formats_tests" \
  'ITLogTest.*Walk*:ITLogTest.Blocks*:ITLogTest.Closing*:ITLogTest.*Threads*:ITLogTest.AReaderKeeps*'
# A definition file's body hashed and written on a second thread, and a
# large file's signature checked on one while its body is read.
# They read their files from their own folder; the build folder may be given
# relative to the one this runs in.
definition_tests="$(realpath "$build")/ecu/definition/files/ecu_files_tests"
(cd "$root/ecu/definition/files/tests" && run_tests "$definition_tests" 'VynFile*:VynArchive*' && exit "$status") || status=1
exit "$status"

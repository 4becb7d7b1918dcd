#!/usr/bin/env bash
# make coverage's runs: the firmware tests with S3CEV40_COVERAGE_DIR set each write a tracefile,
# those that replace their board (a flash boot after the direct start the fixture makes, a
# restarted board) included, and the boards a flash boot runs count: the kiosk's main ran, the
# boot program set up the memory controller.
# Usage: suite_coverage.sh FIRMWARE-TESTS KIOSK-COVERAGE. Exit 77: skipped.
tests=$(realpath "$1") coverage=$(realpath "$2")
source "$(dirname "$0")/desk.sh"
cd "$work" || exit 1
mkdir runs
filter='FlashBootTest.TheKioskRunsFromMainAsAfterTheDirectStart:RtcRestartTest.*'
S3CEV40_COVERAGE_DIR=$work/runs timeout 300 "$tests" --gtest_filter="$filter" > tests.out 2>&1 ||
    fail "the firmware tests failed under S3CEV40_COVERAGE_DIR (status $?)"
for test in FlashBootTest.TheKioskRunsFromMainAsAfterTheDirectStart RtcRestartTest.ASettingCutShortByTheEndOfTheRunIsKeptWholeOrNotAtAll; do
    ls runs/"$test"-*.info > /dev/null 2>&1 || fail "$test wrote no tracefile"
done
flash=$(ls runs/FlashBootTest.*.info)
grep -A1 '^FN:[0-9]*,main$' "$flash" > /dev/null && grep -Eq '^FNDA:[1-9][0-9]*,main$' "$flash" ||
    fail "the flash boot's run of the kiosk is not in its tracefile"
grep -Eq '^MEMCTL BANKCON6 [0-9]+ [1-9]' "$flash.registers" ||
    fail "the boot program's setting of the memory controller is not in the registers touched"
"$coverage" -o all.info runs/*.info > summary.out || fail "kiosk-coverage could not merge the tracefiles"
grep -q '^functions covered: ' summary.out || fail "kiosk-coverage printed no summary"
echo "make coverage's runs: every test's tracefile, the flash boot's included"

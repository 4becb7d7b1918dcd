#!/usr/bin/env bash
# A short run of the kiosk with --trace, --profile, --coverage and --stats, as the README shows
# them: the trace's size is stated and `trace off` pauses it, callgrind_annotate's total is the
# statistics' instructions, kiosk-coverage prints the summary and genhtml makes the report; a
# block the tables do not have is refused before the run.
# Usage: trace_profile_coverage.sh S3CEV40-EMU KIOSK-COVERAGE IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") coverage_tool=$(realpath "$2") image_dir=$(realpath "$3")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need callgrind_annotate genhtml
cd "$work"
# The board boots its flash first (1.85 s); the clock's tick falls at 2.28 s and 3.28 s, so the
# trace is off over the first and on over the second.
printf 'wait 2.3s\ntrace off\nwait 900ms\ntrace on\nwait 300ms\n' > pause.script

timeout 120 "$emu" --headless --rtc 2024-01-01T10:00:00 --rtc-state none --serial file:serial.bin --script pause.script \
    --trace trace.txt --trace-devices intc,uart0 --profile kiosk.callgrind --coverage kiosk.info --stats stats.json \
    "$elf" 2> run.err || fail "the run failed"
events=$(($(wc -l < trace.txt) - 1))
grep -q "trace: $events lines, .* in trace.txt" run.err || fail "the trace's size is not stated as $events lines"
grep -q "W32 UART0.UTXH0" trace.txt || fail "UART0's writes are not traced"
grep -q " boot_uart_init+0x[0-9a-f]* *W32 UART0.ULCON0" trace.txt ||
    fail "the boot program's accesses are not named from boot.elf beside the flash image"
! grep -q "IIS\." trace.txt || fail "a block left out of --trace-devices is traced"
awk '$1 > 2.3001 && $1 < 3.2 { bad = 1 } END { exit bad }' trace.txt || fail "'trace off' did not pause the trace"
awk '$1 >= 3.2 { seen = 1 } END { exit !seen }' trace.txt || fail "'trace on' did not resume the trace"

"$coverage_tool" kiosk.info > summary.txt || fail "kiosk-coverage failed: $(cat summary.txt)"
grep -qE "^lines covered: [1-9][0-9]* of [0-9]+" summary.txt || fail "no line summary: $(head -3 summary.txt)"
grep -qE "^  proyecto/admin_console.cpp:[0-9]+ menuAdmin$" summary.txt || fail "menuAdmin, never run, is not listed"
grep -qE "^  WDT +1 of +3" summary.txt || fail "the watchdog's registers touched are not counted: $(grep WDT summary.txt)"

for option in "--trace refused.txt --trace-devices intc,nosuch|no block nosuch" "--trace-devices intc|give --trace FILE too"; do
    read -r -a args <<< "${option%%|*}"
    timeout 120 "$emu" --headless --for 1 --rtc-state none "${args[@]}" "$elf" > /dev/null 2> refused.err
    [ $? = 2 ] || fail "${option%%|*}: not refused as bad usage"
    grep -q "${option#*|}" refused.err || fail "${option%%|*}: the message does not say '${option#*|}': $(cat refused.err)"
done

total=$(callgrind_annotate --auto=no kiosk.callgrind | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
instructions=$(python3 -c 'import json; print(json.load(open("stats.json"))["instructions"])')
[ -n "$total" ] && [ "$total" = "$instructions" ] || fail "the profile's total $total is not --stats's $instructions"
genhtml --quiet --demangle-cpp -o html kiosk.info > genhtml.log 2>&1 || fail "genhtml refused the tracefile: $(cat genhtml.log)"
[ -f html/index.html ] || fail "genhtml made no index.html"
echo "trace, profile and coverage: the trace paused and sized, the profile's total the run's, the report made"

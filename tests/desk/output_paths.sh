#!/usr/bin/env bash
# Files a run writes at its end, in a folder that does not exist: each is reported before the
# board starts (exit 2, nothing run, the option and the folder named), and --rtc-state makes no
# folder of its own; only the default state folder is made.
# Usage: output_paths.sh S3CEV40-EMU IMAGE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
missing=$work/no/such/folder
echo "screenshot $missing/shot.png" > "$work/shot.script"

cases=(
    "--stats|--stats $missing/stats.json"
    "--screenshot|--screenshot $missing/end.png"
    "--audio-out|--audio-out $missing/sound.wav"
    "--units-out|--units-out $missing/units.txt"
    "--trace|--trace $missing/trace.txt"
    "--profile|--profile $missing/kiosk.callgrind"
    "--coverage|--coverage $missing/kiosk.info"
    "--rtc-state|--rtc-state $missing/rtc.json"
    "screenshot|--script $work/shot.script"
)
for case in "${cases[@]}"; do
    what=${case%%|*}
    read -r -a options <<< "${case#*|}"
    rm -f "$work/run.serial"
    timeout 120 "$emu" --headless --rtc 2024-01-01T10:00:00 --for 5 --serial "file:$work/run.serial" "${options[@]}" "$elf" \
        > /dev/null 2> "$work/run.err"
    status=$?
    [ $status = 2 ] || fail "$what in a missing folder: exit status $status, not 2"
    grep -q -- "$what $missing/.*does not exist" "$work/run.err" || fail "$what: the message does not name the option and the folder"
    [ ! -s "$work/run.serial" ] || fail "$what: the board ran before the folder was checked"
    [ ! -e "$work/no" ] || fail "$what: a folder was made"
done

# The default state file's folder is made when the clock is first kept.
XDG_STATE_HOME=$work/state timeout 120 "$emu" --headless --for 1 --serial "file:$work/run.serial" "$elf" 2> "$work/run.err" ||
    fail "a run with the default state file failed"
[ -f "$work/state/s3cev40-emu/rtc.json" ] || fail "the default state folder was not made"
echo "output paths: checked before the board starts; only the default state folder is made"

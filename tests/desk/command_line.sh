#!/usr/bin/env bash
# The command line as the README and --help give it: --help's console lines work as printed,
# an option's value may follow it after '=', and make run passes ARGS to the emulator.
# Usage: command_line.sh S3CEV40-EMU IMAGE-DIR SOURCE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2") source_dir=$(realpath "$3")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need make

timeout 120 "$emu" --help > "$work/help.txt" || fail "--help failed"
grep -q "picocom -b 115200 --omap crlf --imap lfcrlf PATH" "$work/help.txt" ||
    fail "--help's picocom line does not turn Enter into the console's line feed"

timeout 120 "$emu" --headless --for=1 --rtc-state=none --serial="file:$work/serial.txt" "$elf" 2> "$work/err.txt" ||
    fail "--option=value was refused: $(cat "$work/err.txt")"
grep -q "ViRo boot: loading the flash image" "$work/serial.txt" || fail "--serial=file:... did not take the console"

make -n -C "$source_dir" BUILD="$work/build" run ARGS="--serial pty --for 2" 2> /dev/null | grep -q "s3cev40-emu --serial pty --for 2" ||
    fail "make run does not pass ARGS to the emulator"
echo "command line: --help's lines, --option=value and make run ARGS=... work"

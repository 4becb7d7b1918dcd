#!/usr/bin/env bash
# Files a hostile user gives the emulator, on its command line: each is refused before the
# board starts, with one message naming the file, and exit status 2 (never a crash, a hang, a
# grown process, or a run that goes on silently wrong).
# Addresses come from the image, its manifest and the board's header.
# Usage: hostile_files.sh S3CEV40-EMU IMAGE-DIR SOURCE-DIR. Exit 77: skipped.
emu=$(realpath "$1") image_dir=$(realpath "$2") source_dir=$(realpath "$3")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
need python3

# The kiosk's own image with one field broken: FIELD OFFSET-FROM VALUE per variant.
python3 - "$elf" "$work" "$source_dir/firmware/BSP/include/s3cev40.h" <<'PY'
import re, struct, sys
elf, work, header = sys.argv[1], sys.argv[2], sys.argv[3]
slots = int(re.search(r"#define ISR_STARTADDRESS\s+(0x[0-9A-Fa-f]+)", open(header).read()).group(1), 16)
good = open(elf, "rb").read()
open(f"{work}/entry", "w").write(hex(struct.unpack_from("<I", good, 24)[0]))
ph = struct.unpack_from("<I", good, 28)[0]
def variant(name, *patches):
    b = bytearray(good)
    for fmt, at, value in patches:
        struct.pack_into(fmt, b, at, value)
    open(f"{work}/{name}.elf", "wb").write(b)
variant("memsz-under-filesz", ("<I", ph + 20, 0x100))
variant("phnum-65535", ("<H", 42, 0), ("<H", 44, 65535))
variant("entry-0", ("<I", 24, 0))
variant("entry-odd", ("<I", 24, struct.unpack_from("<I", good, 24)[0] + 1))
variant("no-load", ("<I", ph, 6))
variant("over-the-vector-slots", ("<I", ph + 12, slots - 0x100))
PY
entry=$(cat "$work/entry")
slot=$(awk '!/^#/ && NF { print $1; exit }' "$image_dir/manifest.txt")
next=$(printf '0x%X' $((slot + 0x40)))
truncate -s 20G "$work/sparse.bin"
mkdir "$work/folder"
refused() {  # refused WHAT-IS-NAMED ARGS...: exit 2 and a message naming WHAT-IS-NAMED
    local named=$1; shift
    timeout 20 "$emu" --headless --rtc-state none --for 1 --serial file:/dev/null "$@" 2> "$work/err.txt"
    local status=$?
    [ $status = 2 ] || fail "$*: exit status $status, not 2: $(cat "$work/err.txt")"
    grep -q "s3cev40-emu: $named" "$work/err.txt" || fail "$*: the message does not name $named: $(cat "$work/err.txt")"
}
for broken in memsz-under-filesz phnum-65535 entry-0 entry-odd no-load over-the-vector-slots; do
    refused "$work/$broken.elf" "$work/$broken.elf"
done
refused "$work/folder" "$work/folder"
refused /dev/zero --load /dev/zero@$slot "$elf"
refused "$work/sparse.bin" --load "$work/sparse.bin@$slot" "$elf"
refused /dev/zero --script /dev/zero "$elf"
refused "$work/sparse.bin" --manifest "$work/sparse.bin" "$elf"
refused /dev/zero --flash /dev/zero "$elf"
refused "$work/folder" --flash "$work/folder" "$elf"
refused "$work/sparse.bin" --flash "$work/sparse.bin" "$elf"
# Flash images that cannot boot: empty, too short for the table at 0x4000, and the real one
# without its last byte.
: > "$work/empty.bin"
head -c 5000 "$image_dir/flash.bin" > "$work/short.bin"
head -c $(($(stat -c %s "$image_dir/flash.bin") - 1)) "$image_dir/flash.bin" > "$work/cut.bin"
for flash in empty short cut; do
    refused "$work/$flash.bin" --flash "$work/$flash.bin" "$elf"
done
refused "$elf" --load "$elf@$entry" "$elf"
head -c 100 /dev/urandom > "$work/a.bin"
refused "$work/a.bin" --load "$work/a.bin@$slot" --load "$work/a.bin@$next" "$elf"
# A recording whose times go back, and one whose line is a terminal's escape sequences: refused
# with status 2, the sequences shown as text and never sent to the terminal.
printf 'at 2s\nat 1s\n' > "$work/back.rec"
timeout 20 "$emu" --headless --rtc-state none --serial file:/dev/null --script "$work/back.rec" "$elf" 2> "$work/err.txt"
status=$?
[ $status = 2 ] && grep -q "back.rec:2: at: at 1s is before the board's present, 2" "$work/err.txt" ||
    fail "an at that goes back in time was not refused (status $status): $(cat "$work/err.txt")"
printf 'wait 10ms\n\033[2J\033]0;owned\007 now\n' > "$work/escapes.rec"
timeout 20 "$emu" --headless --rtc-state none --serial file:/dev/null --script "$work/escapes.rec" "$elf" 2> "$work/err.txt"
status=$?
[ $status = 2 ] && grep -qF "unknown command '\x1B[2J\x1B]0;owned\x07'" "$work/err.txt" ||
    fail "a line of escape sequences was not refused showing them as text (status $status): $(cat -v "$work/err.txt")"
! grep -q $'\033' "$work/err.txt" || fail "the emulator wrote the file's escape sequences to the terminal"
echo "hostile files: each refused before the board starts, naming the file, with status 2"

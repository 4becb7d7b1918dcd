# Sourced by the desk tests of recordings and replays, after desk.sh (its fail).
# same_run A B: the runs A and B put out the same: serial bytes (A.serial), last screen (A.png),
# sound (A.wav, where there is one) and statistics (A.json), but for the count of instructions
# skipped as idle polling, which depends on where the runs were cut (the wall clock's pace, a
# script's steps), not on what the board did.
same_run() {
    local ext what
    for ext in serial png wav; do
        [ -e "$1.$ext" ] || continue
        case $ext in serial) what="serial bytes" ;; png) what="last screen" ;; wav) what="sound" ;; esac
        cmp -s "$1.$ext" "$2.$ext" || fail "$2: the $what differs from $1's"
    done
    python3 - "$1.json" "$2.json" <<'PY' || fail "$2: the statistics differ from $1's"
import json, sys
a, b = (json.load(open(f)) for f in sys.argv[1:])
diff = [k for k in a if a[k] != b.get(k) and k != "idle_skipped_instructions"]
if diff: sys.exit("differ: " + ", ".join(f"{k} {a[k]} / {b.get(k)}" for k in diff))
PY
}

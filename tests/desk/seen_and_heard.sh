#!/usr/bin/env bash
# What the visitor sees and hears, checked from a script: the screen's text after choosing
# Spanish, a failure that shows what the screen holds, the units of the welcome as the shipped
# bank played them (--units-out, --stats) equal to `say --ids`, and expect-spoken of a
# description, passing and failing.
# Usage: seen_and_heard.sh S3CEV40-EMU IMAGE-DIR SAY. Exit 77: skipped.
. "$(dirname "$(realpath "$0")")/exhibition.sh"
arbol_row="2 - $(exhibition_value arbol title_es)" padrino_row="5 - $(exhibition_value padrino title_es)"
arbol_text=$(cat "$KIOSK_CONTENT_DIR/$(exhibition_value arbol text_es)")
emu=$(realpath "$1") image_dir=$(realpath "$2") say=$(realpath "$3")
elf=$image_dir/kiosk.elf
source "$(dirname "$0")/desk.sh"
# Runs the script on stdin; its exit status is the emulator's.
run() {
    cat > "$work/run.script"
    timeout 120 "$emu" --headless --rtc 2024-01-01T10:00:00 --serial "file:$work/run.serial" --script "$work/run.script" "$@" "$elf" \
        > /dev/null 2> "$work/run.err"
}

run <<SCRIPT || fail "the Spanish menu's title was not seen"
until-quiet
press 0
expect-screen "SELECCIONA UN CUADRO" at 0,0 double
expect-screen "$arbol_row" at 20,64
expect-screen "$padrino_row"
SCRIPT
echo "the Spanish menu: its title and rows seen"

run <<'SCRIPT'
until-quiet
expect-screen "SELECCIONA UN CUADRO" at 0,0 double within 1s
SCRIPT
[ $? = 1 ] || fail "expect-screen passed on the language menu"
grep -q 'run.script:2: expect-screen: expected "SELECCIONA UN CUADRO" (double) at 0,0 within 1s; there the screen shows "' "$work/run.err" ||
    fail "the failure does not say what the place holds"
grep -q '^  20,0 double "MUSEO VIRO"$' "$work/run.err" && grep -q '^  20,48 "1 - Español"$' "$work/run.err" ||
    fail "the failure does not show the screen's text"
echo "on the language menu: the failure shows the screen's text"

run --units-out "$work/welcome.units" --stats "$work/welcome.json" <<'SCRIPT' || fail "the welcome was not spoken"
until-quiet
SCRIPT
"$say" --ids --narration texto_presentacion > "$work/welcome.say" 2> /dev/null || fail "say --ids failed"
[ -s "$work/welcome.say" ] || fail "say printed no units"
diff "$work/welcome.say" "$work/welcome.units" || fail "--units-out of the welcome is not say --ids of texto_presentacion"
python3 -c 'import json, sys
units = json.load(open(sys.argv[1]))["units_spoken"]
print("".join("%s %d\n" % (u["name"], u["number"]) for u in units), end="")' "$work/welcome.json" > "$work/stats.units" 2> /dev/null ||
    { echo "SKIP: python3 cannot read the statistics"; exit 77; }
diff "$work/welcome.say" "$work/stats.units" || fail "the statistics' units_spoken are not the welcome's"
echo "the welcome: $(wc -l < "$work/welcome.units") units played, as say --ids lists them"

run <<SCRIPT || fail "picture 2's description was not heard"
until-quiet
press 0
expect-screen "$arbol_row" at 20,64
press 4
expect-spoken "$arbol_text" within 30s
SCRIPT
run <<SCRIPT
until-quiet
press 0
expect-screen "$arbol_row" at 20,64
press 4
expect-spoken "Aquí tenemos una de las joyas de este museo, y nada más." within 30s
SCRIPT
[ $? = 1 ] || fail "expect-spoken passed with another text"
grep -q 'expect-spoken: expected the .* units of "Aquí tenemos' "$work/run.err" && grep -q "since the previous match the kiosk played" "$work/run.err" ||
    fail "the failure does not name the units due and where they went astray"
echo "picture 2: its description heard, another text refused"

#!/usr/bin/env bash
# The real board's OpenOCD description as Debian's OpenOCD reads it, with its dummy adapter in
# place of a probe: it reads without an error, OpenOCD understands it as docs/real-board.md says
# (an arm7tdmi, little-endian, on a TAP with a 4-bit instruction register, the 2 MB CFI flash at
# 0, 16 bits wide), and GDB, connected to that OpenOCD, knows every banked register load.gdb
# sets by name (the stacks: sp_fiq, sp_irq, ...). No board is needed, and nothing is listened on.
# Usage: openocd_config.sh CONFIG LOAD-GDB. Exit 77: skipped.
config=$(realpath "$1") load_gdb=$(realpath "$2")
source "$(dirname "$0")/desk.sh"
need openocd gdb-multiarch
[ -f "$load_gdb" ] || fail "$load_gdb is missing: run make"

# No port of OpenOCD's own: the test may run beside anything.
quiet="adapter driver dummy; gdb_port disabled; tcl_port disabled; telnet_port disabled"

timeout 30 openocd -c "$quiet" -f "$config" -c shutdown > "$work/parse.out" 2>&1
status=$?
[ $status = 124 ] && fail "OpenOCD did not finish reading $config within 30 s"
[ $status = 0 ] || fail "OpenOCD could not read $config (status $status): see its words below"
! grep -q '^Error' "$work/parse.out" || fail "OpenOCD read $config with errors"

# What OpenOCD made of it, before any scan of the chain.
timeout 30 openocd -c "$quiet" -f "$config" \
    -c 'echo [capture "flash banks"]; echo [capture targets]; echo [capture scan_chain]; shutdown' > "$work/facts.out" 2>&1 ||
    fail "OpenOCD could not list the flash bank, the target and the TAP of $config"
grep -q 'cfi) at 0x00000000, size 0x00200000, buswidth 2, chipwidth 2' "$work/facts.out" ||
    fail "the flash bank is not the 2 MB CFI flash at 0, 16 bits wide on a 16-bit bus"
grep -Eq ' arm7tdmi +little ' "$work/facts.out" || fail "the target is not a little-endian arm7tdmi"
grep -Eq '^ *0 +[^ ]+ +Y +0x[0-9a-f]+ +0x[0-9a-f]+ +4 ' "$work/facts.out" ||
    fail "the TAP's instruction register is not 4 bits long"
echo "OpenOCD reads $config: an arm7tdmi, little-endian, the 2 MB CFI flash at 0"

# The banked registers load.gdb sets, asked of GDB connected to that OpenOCD through a pipe. The
# dummy adapter answers with nothing real: whether GDB knows each name is what counts, as
# OpenOCD's description of an ARM7's registers gives them.
mapfile -t banked < <(sed -En 's/^set \$([a-z0-9]+_(usr|fiq|irq|svc|abt|und)) = .*/\1/p' "$load_gdb" | sort -u)
[ ${#banked[@]} -ge 6 ] || fail "load.gdb sets fewer than the six stacks by their banked names (set \$sp_fiq = ..., set \$sp_irq = ...)"
commands=(-ex "target extended-remote | openocd -c \"${quiet/gdb_port disabled/gdb_port pipe}; log_output $work/openocd.log\" \
-f \"$config\" -c \"gdb_memory_map disable\"")
for name in "${banked[@]}"; do commands+=(-ex "info registers $name"); done
timeout 60 gdb-multiarch -batch -nx "${commands[@]}" > "$work/gdb.out" 2>&1
[ $? = 124 ] && fail "GDB and OpenOCD did not finish within 60 s"
grep -q "accepting 'gdb' connection from pipe" "$work/openocd.log" 2>/dev/null || fail "GDB could not connect to OpenOCD through the pipe"
for name in "${banked[@]}"; do
    grep -Eq "^$name +0x" "$work/gdb.out" ||
        fail "GDB connected to OpenOCD has no register $name, which load.gdb sets (set \$$name = ...)"
done
echo "GDB through OpenOCD knows every banked register load.gdb sets: ${banked[*]}"

# The common ground of the desk tests, sourced by each: a folder of the test's own, $work, made
# afresh and removed at the end; skipping when a tool is missing; failing with
# every log of the folder; and emulators started in the background, each with a log of its own
# that is empty before it starts, so that what is read from it is that emulator's alone. Every
# wait has a bound and says what did not come.
#
#   source "$(dirname "$0")/desk.sh"
#   need gdb-multiarch python3         exit 77 (skipped) unless every tool is there
#   start_emulator NAME ARGS...        "$emu" ARGS in the background, stderr in NAME.err; emu_pid
#   announced NAME PATTERN [SECONDS]   the first match of PATTERN in NAME.err, in $announcement
#   announced_port NAME                the 127.0.0.1 port NAME.err announces, in $port
#   wait_emulator [SECONDS]            its end within SECONDS (default 120); its status in $status
#   wait_until SECONDS WHAT COMMAND... COMMAND holds within SECONDS, else fail "WHAT did not ..."
#   fail WHAT                          FAIL: WHAT, the folder's logs, exit 1
#   desk_exec COMMAND...               goes on as COMMAND (the test again, under xvfb-run)
# A test may define desk_show (called by fail before the logs) and desk_cleanup (at the end).
set -u

desk_work=$(mktemp -d "${TMPDIR:-/tmp}/desk.XXXXXX") || { echo "FAIL: cannot make a temporary folder"; exit 1; }
work=$desk_work
emu_pid=

# What the test left running in the background (its own jobs, nothing else) ends with it.
desk_end() {
    local pid pids
    declare -F desk_cleanup > /dev/null && desk_cleanup
    pids=$(jobs -p)
    disown -a 2> /dev/null  # no report of their end
    for pid in $pids; do kill -KILL "$pid" 2> /dev/null; done
    cd / && rm -rf "$desk_work"
}
trap desk_end EXIT

# desk_exec COMMAND...: the test goes on as COMMAND (itself under xvfb-run), its folder removed
# first (an exec runs no trap).
desk_exec() {
    rm -rf "$desk_work"
    trap - EXIT
    exec "$@"
}

# need TOOL...: the test is skipped (exit 77) unless every TOOL is on the PATH.
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null ||
            { echo "SKIP: $tool is not installed (scripts/bootstrap installs it)"; exit 77; }
    done
}

# fail WHAT: the test fails, showing every log the folder holds.
fail() {
    local f
    echo "FAIL: $*"
    declare -F desk_show > /dev/null && desk_show
    for f in "$desk_work"/*.err "$desk_work"/*.out "$desk_work"/*.gdb "$desk_work"/*.log; do
        [ -f "$f" ] && { echo "--- ${f#$desk_work/}"; tail -c 20000 "$f"; }
    done
    exit 1
}

# start_emulator NAME ARGS...: the emulator with ARGS in the background, its standard error in
# NAME.err (emptied first, by this shell, so that nothing of an earlier run is read from it);
# its standard input and output are the call's.
start_emulator() {
    local name=$1
    shift
    : > "$desk_work/$name.err"
    # Its standard input is the caller's (start_emulator ... < FIFO), not the /dev/null a
    # background command gets without job control.
    "$emu" "$@" 0<&0 2>> "$desk_work/$name.err" &
    emu_pid=$!
}

# announced NAME PATTERN [SECONDS]: the first text matching PATTERN (grep -E -o) that NAME.err
# shows within SECONDS (default 60), in $announcement; the test fails if the emulator ends first.
announced() {
    local log=$desk_work/$1.err pattern=$2 seconds=${3:-60} deadline
    deadline=$((SECONDS + seconds))
    while :; do
        announcement=$(grep -E -o -m 1 "$pattern" "$log" 2> /dev/null | head -n 1)
        [ -n "$announcement" ] && return 0
        if [ -n "$emu_pid" ] && ! kill -0 "$emu_pid" 2> /dev/null; then
            fail "the emulator ($1) ended without announcing '$pattern'"
        fi
        [ $SECONDS -ge $deadline ] && fail "the emulator ($1) did not announce '$pattern' within ${seconds}s"
        sleep 0.1
    done
}

# announced_port NAME: the loopback port NAME.err announces (a debugger, a console, a control
# socket) within 60 s, in $port.
announced_port() {
    announced "$1" '127\.0\.0\.1:[0-9]+'
    port=${announcement#127.0.0.1:}
}

# wait_emulator [SECONDS]: the last emulator started ends within SECONDS (default 120), its exit
# status in $status; else it is killed and the test fails.
wait_emulator() {
    local seconds=${1:-120} deadline
    deadline=$((SECONDS + seconds))
    while kill -0 "$emu_pid" 2> /dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            kill -KILL "$emu_pid" 2> /dev/null
            wait "$emu_pid" 2> /dev/null
            emu_pid=
            fail "the emulator did not end within ${seconds}s"
        fi
        sleep 0.1
    done
    wait "$emu_pid" 2> /dev/null
    status=$?
    emu_pid=
}

# wait_until SECONDS WHAT COMMAND...: COMMAND succeeds within SECONDS, else the test fails
# saying WHAT did not happen.
wait_until() {
    local seconds=$1 what=$2 deadline
    shift 2
    deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -ge $deadline ] && fail "$what did not happen within ${seconds}s"
        sleep 0.1
    done
}

#!/usr/bin/env bash
# The package installs from the checkout with Debian's Python and no network, into a venv made
# with --system-site-packages (setuptools, wheel and pytest from Debian), and its pytest plugin
# comes with it: an example visit runs there without the checkout on Python's path.
# Usage: install_from_checkout.sh S3CEV40-EMU IMAGE-DIR SOURCE-DIR CONTENT-DIR. Exit 77: skipped.
set -u
emu=$(realpath "$1") image_dir=$(realpath "$2") source=$(realpath "$3") content=$(realpath "$4")
python=/usr/bin/python3
$python -c 'import pytest, setuptools, wheel, ensurepip' 2>/dev/null ||
    { echo "SKIP: Debian's python3-pytest, python3-setuptools, python3-wheel or python3-venv is missing (scripts/bootstrap installs them)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/out.txt" ] && { echo "---"; cat "$work/out.txt"; }; exit 1; }
unset PYTHONPATH
export PYTHONDONTWRITEBYTECODE=1 PIP_DISABLE_PIP_VERSION_CHECK=1
# pip builds inside the folder it is given: a copy keeps the checkout clean.
cp -r "$source/python" "$work/package"
$python -m venv --system-site-packages "$work/venv" > "$work/out.txt" 2>&1 || fail "python3 -m venv failed"
"$work/venv/bin/pip" install --no-index --no-build-isolation "$work/package" > "$work/out.txt" 2>&1 ||
    fail "pip install --no-index --no-build-isolation ./python failed"
where=$(cd "$work" && "$work/venv/bin/python" -c 'import s3cev40; print(s3cev40.__file__)')
case $where in "$work/venv/"*) ;; *) fail "s3cev40 came from $where, not from the venv";; esac
echo "installed into a venv: $where"
(cd "$work" && S3CEV40_EMU=$emu S3CEV40_IMAGE=$image_dir/kiosk.elf S3CEV40_CONTENT=$content \
    "$work/venv/bin/python" -m pytest -p no:cacheprovider --basetemp "$work/pytest" -q "$source/tests/python/test_visits.py" -k spanish) > "$work/out.txt" 2>&1 ||
    fail "the example visit did not pass with the installed package and its plugin"
echo "the installed plugin's board fixture ran a visit: $(tail -1 "$work/out.txt")"

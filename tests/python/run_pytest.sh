#!/usr/bin/env bash
# Runs example tests of tests/python with Debian's Python and pytest (not whatever python3 comes
# first on PATH), the s3cev40 package taken from the checkout, the emulator, image and content
# folder of this build. Usage: run_pytest.sh S3CEV40-EMU IMAGE-DIR CONTENT-DIR TEST-FILE...
# Exit 77: skipped.
set -u
python=/usr/bin/python3
[ -x $python ] || { echo "SKIP: Debian's python3 is not installed (scripts/bootstrap installs it)"; exit 77; }
$python -c 'import pytest' 2>/dev/null || { echo "SKIP: python3-pytest is not installed (scripts/bootstrap installs it)"; exit 77; }
here=$(dirname "$(realpath "$0")")
export PYTHONPATH=$here/../../python PYTHONDONTWRITEBYTECODE=1
export S3CEV40_EMU=$(realpath "$1") S3CEV40_IMAGE=$(realpath "$2")/kiosk.elf S3CEV40_CONTENT=$(realpath "$3")
shift 3
# The plugin comes from the checkout; one installed as well is left out rather than loaded twice.
# pytest's own folders go to a temporary one of this run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
$python -m pytest -p no:cacheprovider -p no:s3cev40 -p s3cev40.pytest_plugin --basetemp "$work" -q "$@"

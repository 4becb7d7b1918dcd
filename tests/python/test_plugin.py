"""The pytest plugin as a test team meets it: a machine without the emulator fails its tests
(unless asked to skip them), the marker starts the board otherwise, and a failed test shows a
short report of its board, with the whole output in files."""

import os
import re
import subprocess
import sys

import pytest

A_TEST = '''
import pytest

@pytest.mark.s3cev40(start="direct", cpi=2, rtc="2030-01-01T00:00:00")
def test_started_as_marked(board):
    assert board.clock() == "2030-01-01T00:00:00"
    assert "--direct" in board.command and "--cpi" in board.command

def test_that_fails(board):
    board.until_quiet()
    board.expect_serial("nothing of the kind", within="100ms")
'''


def run_pytest(tmp_path, *arguments, emulator=None):
    (tmp_path / "test_it.py").write_text(A_TEST)
    environment = dict(os.environ)
    if emulator is not None:
        environment["S3CEV40_EMU"] = emulator
    return subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-p", "no:s3cev40", "-p",
                           "s3cev40.pytest_plugin", "--basetemp", str(tmp_path / "base"), "-q", "-rs",
                           str(tmp_path / "test_it.py"), *arguments],
                          capture_output=True, text=True, env=environment, cwd=tmp_path, timeout=240)


def test_without_the_emulator_the_tests_fail_unless_asked_to_skip(tmp_path):
    missing = str(tmp_path / "no-emulator")
    failed = run_pytest(tmp_path, emulator=missing)
    assert failed.returncode == 1, failed.stdout
    assert "2 errors" in failed.stdout and "not an executable emulator" in failed.stdout, failed.stdout
    skipped = run_pytest(tmp_path, "--s3cev40-skip-missing", emulator=missing)
    assert skipped.returncode == 0 and "2 skipped" in skipped.stdout, skipped.stdout


def test_a_failure_shows_the_last_lines_and_where_the_rest_is(tmp_path):
    done = run_pytest(tmp_path)
    assert "1 failed, 1 passed" in done.stdout, done.stdout
    report = done.stdout[done.stdout.index("the last serial lines"):]
    files = re.findall(r"all of them: (\S+)\)", report)
    assert len(files) == 2 and all(os.path.getsize(f) > 0 for f in files), report
    assert 'expected "nothing of the kind" within 100ms' in done.stdout
    assert len(done.stdout.splitlines()) < 120, "a short report"


def test_a_scripted_run_under_a_display_says_it_runs_headless_and_how_to_watch_it(tmp_path, request):
    from s3cev40.pytest_plugin import _emulator
    emulator = _emulator(request.config)
    image = request.config.getoption("s3cev40_image") or os.environ.get("S3CEV40_IMAGE")
    (tmp_path / "short.txt").write_text("wait 10ms\n")
    run = [emulator, "--rtc", "2024-01-01T10:00:00", "--serial", "file:/dev/null", "--script",
           str(tmp_path / "short.txt")] + ([image] if image else [])
    done = subprocess.run(run, capture_output=True, text=True, env=dict(os.environ, DISPLAY=":404"), timeout=60)
    assert done.returncode == 0, done.stderr
    said = [line for line in done.stderr.splitlines() if "headless" in line]
    assert len(said) == 1 and "add --window" in said[0], done.stderr
    both = subprocess.run(run + ["--window", "--headless"], capture_output=True, text=True, timeout=60)
    assert both.returncode == 2 and "use one of them" in both.stderr, both.stderr

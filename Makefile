# The two commands of the README, and a few more for working on the kiosk.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: all build run test sanitize tidy format fuzz bench profile coverage image flash content-report clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds what running needs (the emulator and the flash image) and starts the kiosk on the
# emulated board; ARGS are its options, e.g. make run ARGS="--serial pty".
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target kiosk -j $(JOBS)
	$(BUILD)/bin/s3cev40-emu $(ARGS)

# Builds everything and runs every test.
test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# The device models, the firmware tests and the desk's smoke tests built with AddressSanitizer
# and UndefinedBehaviorSanitizer in $(SANITIZE_BUILD), and run: any report fails its test.
# tests/sanitizers/leaks.supp holds the engine's own leak.
# The build runs some of its tools (the SVD description's maker), sanitized as well. The
# window's tests run without the leak check: SDL's drivers (the software renderer among them)
# keep what they allocate, in libraries loaded and unloaded at run time, which no suppression can
# name; AddressSanitizer and UBSan still watch them.
ASAN_CHECKS = detect_stack_use_after_return=1:strict_string_checks=1
SANITIZER_ENV = UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/leaks.supp
SANITIZED_TESTS = -L 'emulator|firmware|desk-smoke' -j $(JOBS) --output-on-failure
sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DKIOSK_SANITIZE=ON
	$(SANITIZER_ENV) ASAN_OPTIONS=$(ASAN_CHECKS) cmake --build $(SANITIZE_BUILD) --target sanitizer_subset -j $(JOBS)
	$(SANITIZER_ENV) ASAN_OPTIONS=$(ASAN_CHECKS) ctest --test-dir $(SANITIZE_BUILD) $(SANITIZED_TESTS) -E '^WindowTest\.'
	$(SANITIZER_ENV) ASAN_OPTIONS=$(ASAN_CHECKS):detect_leaks=0 ctest --test-dir $(SANITIZE_BUILD) $(SANITIZED_TESTS) -R '^WindowTest\.'

# The code's layout: clang-format with .clang-format (firmware/.clang-format for the firmware's
# pointers) over every C and C++ file of the tree; tables laid out by hand sit between
# "// clang-format off" and "// clang-format on".
format:
	git ls-files '*.cpp' '*.hpp' '*.h' '*.c' | xargs clang-format -i

# A fuzzing campaign of TIME per fuzzer (90s, 30m, 8h; default 10m), JOBS at a time, whose new
# inputs join the corpora kept in tests/fuzz/corpus/ (commit them); crashes stay in the build.
TIME ?= 10m
fuzz: build
	JOBS=$(JOBS) scripts/fuzz $(TIME) $(BUILD)

# clang-tidy over the host code, with the checks of .clang-tidy: any finding fails.
tidy: $(BUILD)/CMakeCache.txt
	JOBS=$(JOBS) scripts/clang-tidy $(BUILD)

# Builds everything and prints the performance figures: firmware costs, narrations with the
# clock ticking, the headroom on slower memory, the emulator's speed phase by phase and against
# the bare engine, an hour of the soak (its longest tick), the start-up of one instance, then
# the time of the tests and the resident memory of a kiosk run, of the tests and under a 300 MB serial flood.
bench: build
	$(BUILD)/bin/kiosk_bench
	$(BUILD)/bin/kiosk_soak --hours 1 --seed 1
	bench/measure-startup $(BUILD)
	JOBS=$(JOBS) bench/measure-test-time $(BUILD)
	JOBS=$(JOBS) bench/measure-memory $(BUILD)
	python3 tests/desk/serial_flood.py $(BUILD)/bin/s3cev40-emu $(BUILD)/image

# The firmware's profile over the kiosk scenario, in $(BUILD)/profile/kiosk.callgrind
# (callgrind_annotate, kcachegrind), and its top functions.
profile: build
	scripts/profile $(BUILD)

# The firmware's coverage over the board tests and ten minutes of the soak: the summary, the
# functions never run, the registers each model's tests reached, and $(BUILD)/coverage/html.
coverage: build
	JOBS=$(JOBS) scripts/coverage $(BUILD)

# The exhibition as the kiosk presents it, in $(BUILD)/content/index.html: each narration's
# duration, units, sound and waveform, and the kiosk's screens run on the emulated board.
content-report: build
	cmake --build $(BUILD) --target content-report

# Everything a real board needs, in $(BUILD)/image.
image: build

# The flash image a real board boots from, $(BUILD)/image/flash.bin (the build makes it), and
# what it holds: each piece's place and sizes, and the room left in the 2 MB flash.
flash: build
	$(BUILD)/bin/kiosk-flashimage --list $(BUILD)/image/flash.bin

clean:
	rm -rf $(BUILD)

# The two commands of the README, and a few more for working on the kiosk.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test bench image clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds everything and starts the kiosk on the emulated board; ARGS are its options,
# e.g. make run ARGS="--serial pty".
run: build
	$(BUILD)/bin/s3cev40-emu $(ARGS)

# Builds everything and runs every test.
test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# Builds everything and prints the performance figures: firmware costs, narrations with the
# clock ticking, the headroom on slower memory, the emulator's speed, then the time of the tests.
bench: build
	$(BUILD)/bin/kiosk_bench
	JOBS=$(JOBS) bench/measure-test-time $(BUILD)

# Everything a real board needs, in $(BUILD)/image.
image: build

clean:
	rm -rf $(BUILD)

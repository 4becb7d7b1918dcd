# The two commands of the README, and a few more for working on the kiosk.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test image clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds everything and starts the kiosk on the emulated board.
run: build
	$(BUILD)/bin/s3cev40-emu

# Builds everything and runs every test.
test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# Everything a real board needs, in $(BUILD)/image.
image: build

clean:
	rm -rf $(BUILD)

# make test : install what is missing, configure, build, run every test (debug + sanitizers)
# make run  : install what is missing, build, start the emulator and the program against it
PRESET ?= debug
JOBS   ?= $(shell nproc)

.PHONY: setup configure build test run release bench clean

setup:
	@if [ "$$(id -u)" = 0 ]; then bash scripts/setup; else sudo bash scripts/setup; fi

configure:
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: setup build
	ctest --preset $(PRESET) -j $(JOBS)

# Only the program and the emulator: tests, fuzzers and benchmarks are not needed to run.
run: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target qrx qrx-emulator
	bash scripts/run-demo build/release

bench: setup
	$(MAKE) build PRESET=release
	@for b in build/release/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build

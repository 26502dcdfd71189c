# make test : install what is missing, configure, build, run every test (debug + sanitizers)
# make start-test : ten starts and closes of the program of the same build under an X server
# make run  : install what is missing, build, start the emulator and the program against it
# make bench : the release benchmarks; make bench-compare : beside their SciPy and NumPy peers
# make clean : remove every build tree (build/)
PRESET ?= debug
JOBS   ?= $(shell nproc)

# CI (CI=true) builds a fresh tree once: line tables only, which keeps the objects and the
# links small; sanitizer reports still name file and line.
ifeq ($(CI),true)
CONFIGURE_FLAGS ?= -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
endif

.PHONY: setup configure build test start-test run release bench bench-compare clean

# SETUP_PARTS: what scripts/setup installs beyond the build, test and run needs (fuzz, bench, dev).
setup:
	@if [ "$$(id -u)" = 0 ]; then bash scripts/setup $(SETUP_PARTS); else sudo bash scripts/setup $(SETUP_PARTS); fi

configure:
	cmake --preset $(PRESET) $(CONFIGURE_FLAGS)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# Every test: the suite, then the program's ten starts on the program the suite was built with.
# The suite runs a program per core, fewer where the memory would not hold them all
# (scripts/test-jobs); the test preset keeps the sanitizer's freed-memory quarantine at 64 MB a
# program (256 MB by default doubled the largest program's peak, to about 1 GB).
TEST_JOBS ?= $(shell bash scripts/test-jobs)
test: setup build
	ctest --preset $(PRESET) -j $(TEST_JOBS)
	bash scripts/release-start-test build/$(PRESET)/src/app/qrx 10

# Ten starts of the program (the preset's build: `make start-test PRESET=release` for the
# optimised one), each with the profile the one before saved; any crash or unclean exit fails.
start-test: setup configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target qrx
	bash scripts/release-start-test build/$(PRESET)/src/app/qrx 10

# Only the program and the emulator: tests, fuzzers and benchmarks are not needed to run.
run: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target qrx qrx-emulator
	bash scripts/run-demo build/release

bench: setup
	$(MAKE) build PRESET=release
	@for b in build/release/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done

# The release benchmarks beside their peers (bench/peers/, Debian's python3-scipy), alternately
# on one pinned core: each pairing times the same work on both sides, each side repeating it
# with the allocator limits the program sets up (the longest .bin open and the text import: into
# fresh pages on both sides), and prints both sides' time and accuracy beside the median of the per-pair
# ratios and the load. Not part of CI.
BENCH_PAIRS ?= 5
bench-compare:
	$(MAKE) setup SETUP_PARTS=bench
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target bench_sim_impedance bench_sim_cv bench_cv_fit bench_processing bench_files_text_import bench_bin_file bench_run_point
	/usr/bin/python3 bench/compare.py build/release $(BENCH_PAIRS)

clean:
	rm -rf build

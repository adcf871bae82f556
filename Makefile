# Minesweeper 3D. `make run` and `make test` each do all set-up on a fresh Debian 12.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-unit test-asan bench clean

all: build

deps:
	@bash tools/deps.sh

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash tools/run.sh $(BUILD)/minesweeper3d $(ARGS)

# The sdl backend's own tests open windows: run everything under a virtual X server.
XVFB = xvfb-run -a -s "-screen 0 720x1280x24"

test-unit: build
	cd $(BUILD) && LIBGL_ALWAYS_SOFTWARE=1 $(XVFB) ctest --output-on-failure -j $(JOBS)

# Everything CI runs: the tests, the sanitizer build of the tests and of the
# short soak, the short fuzz runs, then whole games, hostile inputs and the
# window tests through the real binary (tests/scripts).
test: test-unit test-asan soak-asan fuzz-short
	@bash tests/run_all.sh $(BUILD)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMS3D_SANITIZE=ON -DMS3D_WITH_SDL=OFF $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/benchmarks --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz

# Soak, fuzzing and the performance report live in mk/.
-include mk/*.mk

# Install into PREFIX (DESTDIR stages), and the Debian package (CPack) from the
# same build: ./minesweeper3d_<version>_<arch>.deb.
PREFIX ?= /usr/local
.PHONY: install deb
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

deb: build
	cd $(BUILD) && cpack -G DEB -B $(CURDIR)/$(BUILD)/deb
	cp $(BUILD)/deb/minesweeper3d_*.deb .

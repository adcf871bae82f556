# Minesweeper 3D. `make run` and `make test` each do all set-up on a fresh Debian 12.
#
# The build configurations are the presets of CMakePresets.json; each folder
# below is configured from one of them (BUILD=dir and friends move a folder,
# CMAKE_ARGS="-D..." adds options):
#   $(BUILD)       default  the game, tests, benchmarks and tools
#   $(ASAN_BUILD)  asan     the tests and the soak under AddressSanitizer + UBSan
#   $(FUZZ_BUILD)  fuzz     the libFuzzer targets (clang)
#   $(WEB_BUILD)   web      the browser build's site (emscripten; mk/web.mk)
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

# make test turns warnings into errors in every folder it builds (MS3D_WERROR,
# which then stays on in that folder's cache).
WERROR_ARGS =
# A folder is configured from its preset once, when it has no cache of this
# source tree; after that the build re-runs CMake itself when a CMakeLists.txt
# changes, and options given here (CMAKE_ARGS, make test's MS3D_WERROR) are
# set in the cache.
configure_preset = if ! grep -qsx 'CMAKE_HOME_DIRECTORY:INTERNAL=$(CURDIR)' $(2)/CMakeCache.txt; then \
	rm -rf $(2)/CMakeCache.txt $(2)/CMakeFiles; cmake --preset $(1) -B $(2) $(WERROR_ARGS) $(3); \
	elif [ -n "$(strip $(WERROR_ARGS) $(3))" ]; then cmake -B $(2) $(WERROR_ARGS) $(3) > /dev/null; fi

SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps configure configure-asan build build-asan run test test-unit test-asan bench clean

all: build

deps:
	@bash tools/deps.sh

configure: deps
	$(call configure_preset,default,$(BUILD),$(CMAKE_ARGS))

configure-asan: deps
	$(call configure_preset,asan,$(ASAN_BUILD),$(CMAKE_ARGS))

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-asan: configure-asan
	cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	@bash tools/run.sh $(BUILD)/minesweeper3d $(ARGS)

# The sdl backend's own tests open windows: run everything under a virtual X server.
XVFB = xvfb-run -a -s "-screen 0 720x1280x24"

test-unit: build
	cd $(BUILD) && LIBGL_ALWAYS_SOFTWARE=1 $(XVFB) ctest --output-on-failure -j $(JOBS)

# Everything CI runs: the source checks (format, layers, generated assets),
# the tests, the sanitizer build of the tests and of the short soak, the
# short fuzz runs, then whole games, hostile inputs and the window tests
# through the real binary (tests/scripts).
test: WERROR_ARGS = -DMS3D_WERROR=ON
test: check test-unit test-asan soak-asan fuzz-short
	@bash tests/run_all.sh $(BUILD)

test-asan: build-asan
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/benchmarks --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

# The source checks, soak, fuzzing and the performance report live in mk/.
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

# Proof under load, faults and bad input: the soak player, the fuzz targets,
# the short soak under the sanitizers and the performance report.
#   make soak         10 000 whole games (SOAK_GAMES), games per second at the end
#   make soak-short   300 games (SOAK_SHORT_GAMES), as make test runs them
#   make soak-asan    the short soak on the AddressSanitizer + UBSan build
#   make fuzz         every fuzz target for FUZZ_SECONDS (60) each, side by side
#   make fuzz-short   every fuzz target for 5 s from the committed seeds
#   make perf         the performance table, also written to docs/performance.md
#                     (the browser's figures in a section of their own)
# SOAK_SEED=N replays a soak (the seed is printed first).
FUZZ_BUILD       ?= build-fuzz
FUZZ_SECONDS     ?= 60
FUZZ_SHORT_SECONDS ?= 5
SOAK_GAMES       ?= 10000
SOAK_SHORT_GAMES ?= 300
SOAK_SEED        ?=
SANITIZER_ENV    := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

SOAK_ARGS = --jobs $(JOBS) $(if $(SOAK_SEED),--seed $(SOAK_SEED))

.PHONY: soak soak-short soak-asan fuzz fuzz-short fuzz-build perf

soak: build
	$(BUILD)/tools/soak/soak --games $(SOAK_GAMES) $(SOAK_ARGS)

soak-short: build
	$(BUILD)/tools/soak/soak --games $(SOAK_SHORT_GAMES) $(SOAK_ARGS)

# The same build folder and options as test-asan, so one sanitizer build serves both.
soak-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMS3D_SANITIZE=ON -DMS3D_WITH_SDL=OFF $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target soak
	$(SANITIZER_ENV) $(ASAN_BUILD)/tools/soak/soak --games $(SOAK_SHORT_GAMES) $(SOAK_ARGS)

# The fuzz targets are a CMake project of their own, built with clang (fuzz/CMakeLists.txt).
fuzz-build: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	$(SANITIZER_ENV) bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	$(SANITIZER_ENV) bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS)

perf: build web
	python3 tools/measure/measure.py --build $(BUILD) --report docs/performance.md
	/usr/bin/python3 tools/measure/web_figures.py --web $(WEB_BUILD) --report docs/performance.md

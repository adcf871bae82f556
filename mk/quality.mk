# Proof under load, faults and bad input: the soak player, the fuzz targets,
# the short soak under the sanitizers and the performance report.
#   make soak         10 000 whole games (SOAK_GAMES), games per second at the end
#   make soak-short   300 games (SOAK_SHORT_GAMES), as make test runs them
#   make soak-asan    the short soak on the AddressSanitizer + UBSan build
#   make fuzz         every fuzz target for FUZZ_SECONDS (60) each, side by side
#   make fuzz-short   every fuzz target for 5 s from the committed seeds
#   make perf         the performance table, also written to docs/performance.md
#                     (the browser's figures in a section of their own)
#   make lighthouse   the pinned Lighthouse (tools/measure/lighthouse) from npm
# SOAK_SEED=N replays a soak (the seed is printed first).
FUZZ_SECONDS     ?= 60
FUZZ_SHORT_SECONDS ?= 5
SOAK_GAMES       ?= 10000
SOAK_SHORT_GAMES ?= 300
SOAK_SEED        ?=

SOAK_ARGS = --jobs $(JOBS) $(if $(SOAK_SEED),--seed $(SOAK_SEED))

.PHONY: soak soak-short soak-asan fuzz fuzz-short fuzz-build perf lighthouse

soak: build
	$(BUILD)/tools/soak/soak --games $(SOAK_GAMES) $(SOAK_ARGS)

soak-short: build
	$(BUILD)/tools/soak/soak --games $(SOAK_SHORT_GAMES) $(SOAK_ARGS)

# The same build folder as test-asan, so one sanitizer build serves both.
soak-asan: configure-asan
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target soak
	$(SANITIZER_ENV) $(ASAN_BUILD)/tools/soak/soak --games $(SOAK_SHORT_GAMES) $(SOAK_ARGS)

# The fuzz preset builds the engine and the game with clang's coverage hooks
# and nothing else (fuzz/CMakeLists.txt).
fuzz-build: deps
	$(call configure_preset,fuzz,$(FUZZ_BUILD))
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	$(SANITIZER_ENV) bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	$(SANITIZER_ENV) bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS)

LIGHTHOUSE_DIR = tools/measure/lighthouse

# npm ci installs exactly the versions of the committed lock file.
lighthouse: $(LIGHTHOUSE_DIR)/node_modules/.package-lock.json
$(LIGHTHOUSE_DIR)/node_modules/.package-lock.json: $(LIGHTHOUSE_DIR)/package.json $(LIGHTHOUSE_DIR)/package-lock.json
	cd $(LIGHTHOUSE_DIR) && npm ci --no-audit --no-fund

perf: build web lighthouse
	python3 tools/measure/measure.py --build $(BUILD) --report docs/performance.md
	/usr/bin/python3 tools/measure/web_figures.py --web $(WEB_BUILD)/site --report docs/performance.md

# Checks of the sources themselves, first in make test:
#   make check-format   clang-format --dry-run -Werror over the tracked C++ files (tools/check/format.sh)
#   make check-layers   no include crosses the layers (tools/check/layers.py)
#   make check-assets   the committed scenes, prefabs and sounds are what their generators
#                       write (audiogen is built in $(BUILD) for it)
#   make check          all three
# That a wrong include fails to compile is a test of its own (tests/layers).

.PHONY: check check-format check-layers check-assets

check: check-format check-layers check-assets

check-format: deps
	@bash tools/check/format.sh

check-layers: deps
	@python3 tools/check/layers.py

check-assets: configure
	@python3 tools/boardgen/boardgen.py --check
	@python3 tools/scenegen/panels.py --check
	@python3 tools/scenegen/main_scene.py --check
	@cmake --build $(BUILD) --target audiogen -j $(JOBS)
	@$(BUILD)/tools/audiogen/audiogen --check tools/audiogen/sounds.json assets/audio > /dev/null
	@echo "assets: the boards, prefabs, main scene and sounds match their generators"

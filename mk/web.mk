# The browser build (the web preset: the top CMakeLists.txt with emscripten's
# toolchain, web/CMakeLists.txt for the site), its server and its place in the tests:
#   make web       build-web/site/: the files a host serves, and only those (emscripten)
#   make run-web   builds it and serves build-web/site/ on 127.0.0.1:$(WEB_PORT)
# make test builds it first: tests/scripts/web_test.sh plays it in headless Chromium.
WEB_BUILD ?= build-web
WEB_PORT  ?= 8000

.PHONY: web run-web clean-web

# Emscripten's warnings are not the native build's: make test's MS3D_WERROR stays out.
web: WERROR_ARGS =

web: deps
	@$(call configure_preset,web,$(WEB_BUILD),$(CMAKE_ARGS)) > /dev/null
	cmake --build $(WEB_BUILD) -j $(JOBS)

run-web: web
	@echo "Minesweeper 3D in the browser: http://127.0.0.1:$(WEB_PORT)/  (Ctrl+C stops)"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/site

test: web

clean: clean-web
clean-web:
	rm -rf $(WEB_BUILD)

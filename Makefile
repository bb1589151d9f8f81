# The commands a new user runs: `make demo` and `make test`.
MAKEFLAGS += --no-print-directory
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DCMAKE_CXX_FLAGS=-Werror
endif

DEMO_DESIGNS = examples/star.pcs examples/heart.pcs examples/frame.pcs examples/flower.pcs examples/moon.pcs

.PHONY: all build demo demo-png install test test-sanitize fuzz bench windows test-windows dist web test-web bench-web clean

all: build

# GoogleTest is needed only by the tests: a plain make builds the tool
# without it, make test stops with a clear message when it is missing.
build:
	cmake -S . -B $(BUILD) -DHOOPJOIN_TESTS_REQUIRED=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/hoopjoin -s 5 -o $(BUILD)/demo.pcs --preview=$(BUILD)/demo.svg $(DEMO_DESIGNS)

# The picture of the demo shown in the README (needs rsvg-convert).
demo-png: demo
	rsvg-convert -w 1200 -b white -o docs/demo.png $(BUILD)/demo.svg

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

test:
	cmake -S . -B $(BUILD) -DHOOPJOIN_TESTS_REQUIRED=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Micro-benchmarks, the whole-process benchmark against the I/O floor, and
# the memory of a 90 MB stream.
bench:
	cmake -S . -B $(BUILD) -DHOOPJOIN_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/micro_bench --benchmark_min_time=0.2
	$(BUILD)/bench/colour_order_bench
	$(BUILD)/bench/palette_bench examples
	$(BUILD)/bench/arrange_bench
	$(BUILD)/bench/split_bench
	$(BUILD)/bench/shape_bench
	$(BUILD)/bench/route_bench examples
	$(BUILD)/bench/encoder_bench
	python3 bench/whole_process.py $(BUILD)/hoopjoin
	python3 bench/formats.py $(BUILD)/hoopjoin --runs 5
	python3 bench/streaming_memory.py $(BUILD)/hoopjoin
	python3 bench/scaling.py $(BUILD)/hoopjoin --runs 1

# The whole suite, unit and end-to-end, with AddressSanitizer and
# UndefinedBehaviorSanitizer: any report fails it.
SANITIZE_BUILD ?= build-sanitize
test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHOOPJOIN_SANITIZE=address,undefined $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, starting from the project's own seeds.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = one_design:one two_designs:two command_line:args formats:formats
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHOOPJOIN_FUZZ=ON -DHOOPJOIN_TESTS=OFF -DHOOPJOIN_SANITIZE=address,undefined $(CMAKE_FLAGS) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	$(FUZZ_BUILD)/fuzz/make_seeds $(FUZZ_BUILD)/seeds
	@set -e; for pair in $(FUZZ_TARGETS); do \
	  target=$${pair%%:*}; seeds=$${pair##*:}; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target $(FUZZ_BUILD)/crashes; \
	  echo "fuzz_$$target: $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/crashes/$$target- \
	    $(FUZZ_BUILD)/corpus/$$target $(FUZZ_BUILD)/seeds/$$seeds 2>&1 | grep -E '^(stat::number_of_executed_units|==|SUMMARY|artifact_prefix|Test unit written)' ; \
	  test $${PIPESTATUS[0]} -eq 0; \
	done

# The Windows console build: one statically linked hoopjoin.exe.
WINDOWS_BUILD ?= build-windows
windows:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DHOOPJOIN_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target hoopjoin

# The end-to-end suite against hoopjoin.exe under Wine. Left out: the cases
# of POSIX permissions, links, FIFOs and signals, which Windows does not have,
# and of folders that keep case.
WINDOWS_ONLY_POSIX = *Permissions*:*Link*:*ReadOnly*:*Killed*:*FileSizeLimit*:*NoRegularFile*:*NothingButARegularFile*:*DiffersInCase*:*StoppedRun*
# No Mono or Gecko: the tool needs neither, and their installers would ask.
WINE_ENV = WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The tool run once before the tests, so that the first test does not
# meet wine still setting itself up.
test-windows: windows build
	$(WINE_ENV) timeout 300 wineboot -i >/dev/null 2>&1 || true
	$(WINE_ENV) timeout 120 wine $(abspath $(WINDOWS_BUILD))/hoopjoin.exe --version >/dev/null 2>&1 || true
	HOOPJOIN_BINARY=$(abspath $(WINDOWS_BUILD))/hoopjoin.exe HOOPJOIN_RUNNER=wine \
	  HOOPJOIN_WINDOWS=1 $(WINE_ENV) timeout 600 \
	  $(BUILD)/tests/cli_tests --gtest_filter=-'$(WINDOWS_ONLY_POSIX)'

# hoopjoin.exe, the page, a text for Windows users and the example designs
# in a zip named with the version, in the Windows build directory.
dist: web
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DHOOPJOIN_TESTS=OFF -DHOOPJOIN_PAGE=$(abspath $(WEB_BUILD))/hoopjoin.html $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target hoopjoin
	cd $(WINDOWS_BUILD) && cpack -G ZIP
	@ls $(WINDOWS_BUILD)/hoopjoin-*.zip

# The web page: build-web/hoopjoin.html, one file with the tool inside, for
# any browser, from disk. Debian's emscripten runs its tools with node, which
# finds Debian's JavaScript modules only through NODE_PATH.
WEB_BUILD ?= build-web
WEB_ENV = NODE_PATH=/usr/share/nodejs
web:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DHOOPJOIN_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target hoopjoin_page
	@ls -l $(WEB_BUILD)/hoopjoin.html

# The page's parts on their own, then the page driven in headless Chromium
# and Firefox ESR (Debian's chromium and firefox-esr) by puppeteer-core
# (web/package-lock.json), against the command line on the same files; it
# saves a screenshot as build-web/web.png (make web-png copies it to docs/).
CHROMIUM ?= $(shell command -v chromium 2>/dev/null || echo /usr/bin/chromium)
FIREFOX ?= $(shell command -v firefox-esr 2>/dev/null || echo /usr/bin/firefox-esr)
test-web: web build
	cd web && npm ci --no-audit --no-fund --loglevel=error
	node --test web/parts_test.mjs
	HOOPJOIN_PAGE=$(abspath $(WEB_BUILD))/hoopjoin.html HOOPJOIN_BINARY=$(abspath $(BUILD))/hoopjoin \
	  CHROMIUM=$(CHROMIUM) FIREFOX=$(FIREFOX) node --test --test-concurrency=1 web/page_test.mjs

web-png: test-web
	cp $(WEB_BUILD)/web.png docs/web.png

# How long the page takes from choosing the typical set to the drawn
# preview, and its merge against the native binary on the same files.
bench-web: web build
	cd web && npm ci --no-audit --no-fund --loglevel=error
	HOOPJOIN_PAGE=$(abspath $(WEB_BUILD))/hoopjoin.html HOOPJOIN_BINARY=$(abspath $(BUILD))/hoopjoin \
	  CHROMIUM=$(CHROMIUM) node bench/web_page.mjs

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) $(WEB_BUILD)

# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
# WERROR=ON turns compiler warnings into errors (CI builds so).
WERROR     ?= OFF

.PHONY: run test test-install build build-test install bench fuzz format format-check clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSGPT_TESTS=OFF \
	  -DSGPT_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# A caller's visit at this terminal: demo/DOOR.SYS names COM0:, so the door
# runs at the console and saves the listing into demo/BULLETIN.
run: build
	cd demo && $(abspath $(BUILD))/sgpt SGPT.CFG

# Tests run on a sanitizer build; the process tests use its programs too.
# Its compile_commands.json, which holds every source and test, is linked at
# the top for editors and clang tools.
build-test:
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSGPT_SANITIZE=ON \
	  -DSGPT_WERROR=$(WERROR) >/dev/null
	ln -sf $(TEST_BUILD)/compile_commands.json compile_commands.json
	cmake --build $(TEST_BUILD) -j $(JOBS)

# Every test but the one that builds a release of its own (test-install).
test: build-test
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) -LE release-build

# `make install` from scratch, with the manual pages: builds a release.
test-install: build-test
	cd $(TEST_BUILD) && ctest --output-on-failure -L release-build

# sgpt and sgptset in $(PREFIX)/bin, their manual pages in
# $(PREFIX)/share/man/man1 (DESTDIR=... in the environment stages it).
install: build
	cmake --install $(BUILD) --prefix $(abspath $(PREFIX))

bench: build
	bench/run_all.sh $(BUILD)

# Builds every fuzz target and runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	fuzz/build.sh --run $(FUZZ_SECONDS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) build-fuzz build-release compile_commands.json

# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
# WERROR=ON turns compiler warnings into errors (CI builds so).
WERROR     ?= OFF

.PHONY: run test test-install build build-test install bench fuzz format format-check tidy clean \
	deb cross test-cross

# Each task first checks the Debian packages it needs: as root it installs
# the missing ones, otherwise it names the command that does.
NEED := scripts/need-packages

build:
	@$(NEED) build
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
	@$(NEED) test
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
	@$(NEED) fuzz
	fuzz/build.sh --run $(FUZZ_SECONDS)

format:
	@$(NEED) format
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# clang-tidy with the checks of .clang-tidy on every source of the test build.
tidy: build-test
	.ci/tidy $(TEST_BUILD)

format-check:
	@$(NEED) format
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# The Debian package, built from a copy of the tree in build-deb/: sgpt_*.deb
# (the programs stripped, the manual pages) and its -dbgsym package (their
# debug information), checked by lintian.
deb:
	@$(NEED) build deb
	packaging/build-deb.sh build-deb

# The programs and the tests for Debian's arm64 or armhf (ARCH=armhf), built
# with Debian's cross compilers into build-ARCH/; test-cross runs the unit
# tests and one scripted visit of each program under qemu-user.
ARCH ?= arm64
QEMU_arm64 := qemu-aarch64
QEMU_armhf := qemu-arm
cross:
	@$(NEED) cross-$(ARCH)
	cmake -S . -B build-$(ARCH) -DCMAKE_TOOLCHAIN_FILE=cmake/cross-debian.cmake \
	  -DSGPT_CROSS_ARCH=$(ARCH) \
	  -DCMAKE_BUILD_TYPE=Release -DSGPT_WERROR=$(WERROR) >/dev/null
	cmake --build build-$(ARCH) -j $(JOBS)

test-cross: cross
	cd build-$(ARCH) && ctest --output-on-failure -j $(JOBS) -E '^process\.'
	packaging/smoke_visit.py build-$(ARCH) $(QEMU_$(ARCH))

clean:
	rm -rf $(BUILD) $(TEST_BUILD) build-fuzz build-release build-deb build-arm64 build-armhf \
	  compile_commands.json

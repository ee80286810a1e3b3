# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)

.PHONY: run test build build-test bench fuzz format clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSGPT_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd demo && ../$(BUILD)/sgpt LOCAL

# Tests run on a sanitizer build; the process tests use its programs too.
build-test:
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSGPT_SANITIZE=ON >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-test
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	bench/run_all.sh $(BUILD)

# Builds every fuzz target and runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	fuzz/build.sh --run $(FUZZ_SECONDS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) build-fuzz

# A thin front over CMake. `make run` builds and starts the program; `make test` builds and runs
# every test. Both first install, on a Debian machine as root, the packages the machine lacks.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all run test fuzz clean build-deps test-deps

# Configuring again is quick, and finds the test tools once they are installed.
all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-deps:
	@bash tools/install-deps.sh

test-deps:
	@bash tools/install-deps.sh --tests

run: build-deps
	$(MAKE) all
	./$(BUILD)/scl90

test: test-deps
	$(MAKE) all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets, FUZZ_SECONDS each (tools/fuzz.sh), in build-fuzz.
FUZZ_SECONDS ?= 300
fuzz:
	@bash tools/install-deps.sh --fuzz
	bash tools/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)

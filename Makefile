# A thin front over CMake. `make run` builds and starts the program; `make test` builds and runs
# every test. Both first install, on a Debian machine as root, the packages the machine lacks.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# Where `make run` starts the program: response files land there, not among the sources.
RUN_DIR ?= work
# `make install`: the prefix (GNU's bin, share/man/man1, share/doc/scl90 below it), and DESTDIR
# to stage the files under another root, e.g. `make install PREFIX=/usr DESTDIR=/tmp/stage`.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all run test fuzz clean build-deps test-deps install install-files uninstall package

# Configuring again is quick, and finds the test tools once they are installed.
CONFIGURE = cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null

all:
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

build-deps:
	@bash tools/install-deps.sh

test-deps:
	@bash tools/install-deps.sh --tests

# scl90 alone is built: the first screen comes before the companions and the tests are compiled.
run: build-deps
	$(CONFIGURE)
	cmake --build $(BUILD) --target scl90 -j $(JOBS)
	mkdir -p $(RUN_DIR)
	cd $(RUN_DIR) && $(abspath $(BUILD))/scl90

test: test-deps
	$(MAKE) all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets, FUZZ_SECONDS each (tools/fuzz.sh), in build-fuzz.
FUZZ_SECONDS ?= 300
fuzz:
	@bash tools/install-deps.sh --fuzz
	bash tools/fuzz.sh $(FUZZ_SECONDS)

# What `make install` put where, DESTDIR included, taken from cmake's own report of each file
# (cmake's manifest is written again by every install of the build folder, cpack's included).
INSTALLED ?= $(BUILD)/installed_files.txt

install: build-deps
	$(MAKE) all
	$(MAKE) install-files

# The install alone, from a build folder that is built.
install-files:
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" > $(INSTALLED).log \
	  || { cat $(INSTALLED).log; exit 1; }
	@cat $(INSTALLED).log
	@sed -En 's/^-- (Installing|Up-to-date): //p' $(INSTALLED).log > $(INSTALLED) && rm -f $(INSTALLED).log

# Removes what the last `make install` from this build folder installed, and the documentation
# folder when it is left empty.
uninstall:
	@test -f $(INSTALLED) || { echo "uninstall: nothing installed from $(BUILD)" >&2; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do \
	  if [ -e "$$file" ] || [ -L "$$file" ]; then echo "removing $$file"; rm -f -- "$$file"; fi; \
	  case "$$file" in */doc/scl90/*) dir=$$(dirname -- "$$file"); \
	    rmdir -- "$$dir" 2>/dev/null && case "$$dir" in */doc/scl90/*) rmdir -- "$$(dirname -- "$$dir")" 2>/dev/null ;; esac; true ;; esac; \
	done < $(INSTALLED)
	rm -f $(INSTALLED)

# The Debian package scl90_<version>_<arch>.deb, in the build folder.
package:
	@bash tools/install-deps.sh --package
	$(MAKE) all
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

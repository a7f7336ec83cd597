# Front door of the build: `make play` starts a local game, `make test` runs every test.
BUILD      ?= build
ASAN       ?= build-asan
DEMO       ?= demo
BUILD_TYPE ?= RelWithDebInfo
# Warnings are fatal only where asked for (CI: WERROR=ON); a new compiler's new warning must not
# stop a new user's build.
WERROR     ?= OFF
JOBS       ?= $(shell nproc)
# At most four compilers at once for the sanitizer build: it is heavy on small machines.
ASAN_JOBS  ?= $(shell n=$$(nproc); [ $$n -gt 4 ] && n=4; echo $$n)
# What `make play` runs: the three programs and the tools that make the demo directory.
PLAY_TARGETS = brindlox vornutil vornadd mkitems score_reset

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBRINDLOX_WERROR=$(WERROR) >/dev/null

.PHONY: all build test asan-test play package soak clean

all: build

build:
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-test:
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DBRINDLOX_SANITIZE=ON -DBRINDLOX_WERROR=$(WERROR) >/dev/null
	@cmake --build $(ASAN) -j $(ASAN_JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(ASAN_JOBS)

play:
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) --target $(PLAY_TARGETS)
	@sh tools/make_demo.sh $(BUILD) $(DEMO)
	cd $(DEMO) && ../$(BUILD)/brindlox LOCAL

# The Debian package, into $(BUILD)/package/: builds what is installed, nothing more.
package:
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) --target installation
	cd $(BUILD) && cpack

# Eight nodes for ten minutes on one game directory (tools/soak/soak.py --help for the switches,
# e.g. SOAK_ARGS="--noise" for the line-noise callers).
soak: build
	python3 tools/soak/soak.py --build $(BUILD) $(SOAK_ARGS)

clean:
	rm -rf $(BUILD) $(ASAN)

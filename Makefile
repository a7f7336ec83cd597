# Front door of the build: `make play` starts a local game, `make test` runs every test.
BUILD   ?= build
ASAN    ?= build-asan
DEMO    ?= demo
# At most four compilers at once: the sanitizer build is heavy on small machines.
JOBS    ?= $(shell n=$$(nproc); [ $$n -gt 4 ] && n=4; echo $$n)

.PHONY: all build test asan-test play clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-test:
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DBRINDLOX_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

play: build
	@sh tools/make_demo.sh $(BUILD) $(DEMO)
	cd $(DEMO) && ../$(BUILD)/brindlox LOCAL

clean:
	rm -rf $(BUILD) $(ASAN)

# Entry points: make run (build and run the benchmark), make test (build and
# run every test). PRESET=release|debug|asan|tsan, WERROR=1 for warnings as
# errors, ARGS="S 1 E 0" for the benchmark's command line.
PRESET ?= release
BUILD := build/$(PRESET)
CONFIGURE_FLAGS := $(if $(WERROR),-DPIXTIMER_WERROR=ON,)

.PHONY: all configure build run test bench clean

all: build

configure:
	cmake --preset $(PRESET) $(CONFIGURE_FLAGS)

build: configure
	cmake --build --preset $(PRESET)

run: build
	./$(BUILD)/pixtimer $(ARGS)

test: build
	ctest --preset $(PRESET)

bench: PRESET = release
bench: build
	./$(BUILD)/bench/pixtimer_bench

clean:
	rm -rf build

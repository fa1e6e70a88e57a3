# Entry points: make run (build and run the benchmark), make test (build and
# run every test), make bench (the micro-benchmarks, release build). Each first
# installs the Debian packages it needs and this machine lacks (packages/).
#
# make install (the programs and their manual pages into PREFIX, default
# /usr/local, under DESTDIR when given) and make package (the Debian package,
# in build/release).
#
# PRESET=release|debug|asan|tsan|fuzz, WERROR=1 for warnings as errors, ARGS="S 1 E 0"
# for the benchmark's command line, CMAKE_FLAGS for more configure options,
# NO_INSTALL=1 to leave the packages alone.
PRESET ?= release
WERROR ?=
ARGS ?=
CMAKE_FLAGS ?=
NO_INSTALL ?=
PREFIX ?= /usr/local
DESTDIR ?=

# The configure presets of CMakePresets.json (a test keeps the two alike).
PRESETS := release debug asan tsan fuzz
BUILD := build/$(PRESET)

# Checked before anything is installed or configured; clean and format take
# no preset.
ifneq ($(words $(PRESET)) $(filter $(PRESET),$(PRESETS)),1 $(PRESET))
ifneq ($(filter-out clean format,$(or $(MAKECMDGOALS),all)),)
$(error unknown PRESET '$(PRESET)': the presets are $(PRESETS))
endif
endif

# install(purposes): the packages of those lists that are missing.
install = $(if $(filter 1,$(NO_INSTALL)),,packages/install $(1))

# configure(preset, flags): every option this Makefile sets is given on each
# configure, so none sticks from an earlier one (a CI build's -Werror, make
# test's required tests). A configure that fails takes its cache with it, so
# the next one starts afresh instead of from what the failed one found.
WERROR_FLAG := -DPIXTIMER_WERROR=$(if $(filter-out 0 off OFF no,$(WERROR)),ON,OFF)
define configure
cmake --preset $(1) $(WERROR_FLAG) $(2) $(CMAKE_FLAGS) || { rc=$$?; rm -f build/$(1)/CMakeCache.txt; exit $$rc; }
endef
OPTIONAL := -DPIXTIMER_REQUIRE_TESTS=OFF -DPIXTIMER_REQUIRE_BENCH=OFF

.PHONY: all configure build run test bench install package format clean

all: build

configure:
	$(call install,run)
	$(call configure,$(PRESET),$(OPTIONAL))

# Everything the configure found the libraries for.
build: configure
	cmake --build --preset $(PRESET)

# The programs alone (the benchmark, and pixtimer-results when its libraries
# are found), with their manual pages: nothing for the tests or benchmarks is
# installed or built.
run:
	$(call install,run)
	$(call configure,$(PRESET),$(OPTIONAL))
	cmake --build --preset $(PRESET) --target programs
	./$(BUILD)/pixtimer $(ARGS)

test:
	$(call install,run test)
	$(call configure,$(PRESET),-DPIXTIMER_REQUIRE_TESTS=ON -DPIXTIMER_REQUIRE_BENCH=OFF)
	cmake --build --preset $(PRESET)
	ctest --preset $(PRESET)

bench:
	$(call install,run bench)
	$(call configure,release,-DPIXTIMER_REQUIRE_TESTS=OFF -DPIXTIMER_REQUIRE_BENCH=ON)
	cmake --build --preset release --target pixtimer_bench
	./build/release/bench/pixtimer_bench

# The programs, their manual pages and documents; nothing of the tests. A
# directory that cannot be written ends with cmake's own error.
install:
	$(call install,run)
	$(call configure,$(PRESET),$(OPTIONAL) -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	cmake --build --preset $(PRESET) --target programs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# The Debian package of the release build, its dependencies worked out from
# the libraries the programs link.
package:
	$(call install,run package)
	$(call configure,release,$(OPTIONAL))
	cmake --build --preset release --target programs
	cd build/release && cpack -G DEB

# clang-format -i over every C++ source outside build/ and the dot folders.
format:
	$(call install,format)
	find . \( -path ./build -o -path './.*' \) -prune -o -type f \
		\( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' \) -print0 | xargs -0 clang-format -i

clean:
	rm -rf build

# Two entry points for a fresh Debian 12 machine:
#   make run    install what is missing, build, start Gridwell
#   make test   install what is missing, build, run every test
# and the checks CI adds (.ci/run):
#   make check  the sanitizer build (clang, Debug, AddressSanitizer and UndefinedBehaviorSanitizer,
#               -Werror, fuzz targets) in build-asan, and every test in it
#   make fuzz   every fuzz target for FUZZ_SECONDS each (default 60), on the check build
#   make format clang-format --dry-run --Werror over every C++ file of src, tests, bench, tools
BUILD ?= build
CHECK_BUILD ?= build-asan
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0

.PHONY: deps configure build run test bench clean check check-build fuzz format

deps:
	@scripts/install-deps.sh

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/gridwell

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen $(CURDIR)/scripts/ctest-noskip.sh --output-on-failure \
		--no-tests=error -j $(JOBS)

bench: build
	bench/run-all.sh $(BUILD)

check-build: deps
	@test -f $(CHECK_BUILD)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(CHECK_BUILD) \
		-G Ninja -DCMAKE_BUILD_TYPE=Debug $(LAUNCHER) \
		-DGRIDWELL_SANITIZE=ON -DGRIDWELL_WERROR=ON -DGRIDWELL_FUZZ=ON
	cmake --build $(CHECK_BUILD) -j $(JOBS)

check: check-build
	cd $(CHECK_BUILD) && QT_QPA_PLATFORM=offscreen $(SANITIZER_ENV) \
		$(CURDIR)/scripts/ctest-noskip.sh --output-on-failure --no-tests=error -j $(JOBS)

fuzz: check-build
	$(SANITIZER_ENV) tests/fuzz/run.sh $(CURDIR)/$(CHECK_BUILD) $(FUZZ_SECONDS)

format:
	git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
		'tools/*.cpp' 'tools/*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(CHECK_BUILD)

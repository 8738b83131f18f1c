# make run    install what is missing, build the release configuration, start the album
# make test   install what is missing, build with AddressSanitizer and UBSan, run every test
# make bench  build the release configuration and run the benchmarks
# make fuzz   build the fuzz targets with clang's libFuzzer and run each FUZZ_SECONDS (60)
# make package  build the Debian package (build/release/odyssa_*.deb) and check it

SHELL := /bin/bash
.DEFAULT_GOAL := run
.PHONY: run test bench fuzz package bootstrap release test-build clean

JOBS ?= $(shell nproc)
# ccache hits across clones only with these two.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

# configure <build folder> <cmake options...>: once per folder, with ninja and ccache when
# present (looked up when the recipe runs, after bootstrap installed them).
define configure
	@if [ ! -f $(1)/CMakeCache.txt ]; then \
	  gen=""; command -v ninja >/dev/null && gen="-G Ninja"; \
	  launcher=""; command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"; \
	  cmake -S . -B $(1) $$gen $$launcher $(2) >/dev/null || exit 1; \
	fi
endef

bootstrap:
	@scripts/bootstrap

release: bootstrap
	$(call configure,build/release,-DCMAKE_BUILD_TYPE=Release -DODYSSA_BUILD_TESTS=OFF -DODYSSA_BUILD_BENCH=ON)

run: release
	@cmake --build build/release -j $(JOBS) --target odyssa Navdrop
	build/release/album/app/odyssa

test-build: bootstrap
	$(call configure,build/test,-DCMAKE_BUILD_TYPE=Debug -DODYSSA_SANITIZE=ON -DODYSSA_WERROR=ON)
	@cmake --build build/test -j $(JOBS)

test: test-build
	@cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure --no-label-summary -j $(JOBS)

bench: release
	@cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

package: release
	@cmake --build build/release -j $(JOBS) --target odyssa Navdrop
	@rm -f build/release/odyssa_*.deb
	@cd build/release && cpack -G DEB >/dev/null
	@packaging/check-package build/release/odyssa_*.deb

FUZZ_SECONDS ?= 60
fuzz: bootstrap
	$(call configure,build/fuzz,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DODYSSA_FUZZ=ON -DODYSSA_SANITIZE=ON -DODYSSA_BUILD_TESTS=OFF)
	@cmake --build build/fuzz -j $(JOBS) --target $$(cd fuzz && ls *Fuzz.cpp | sed 's/Fuzz.cpp$$/_fuzz/')
	@for src in fuzz/*Fuzz.cpp; do \
	  name=$$(basename $$src Fuzz.cpp); mkdir -p build/fuzz/corpus/$$name; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  build/fuzz/fuzz/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) build/fuzz/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

clean:
	rm -rf build

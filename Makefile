# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
# Most tests wait on the child processes, servers and timers they start more
# than they compute: twice as many at once as build jobs keeps the cores busy.
# The real-time audio tests still run alone (RUN_SERIAL).
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
CMAKE_FLAGS ?=
# Objects are shared between clones of the tree (CI builds a fresh clone).
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: run test bench sanitize deps configure build clean install

deps:
	@bash scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS); \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Installs under PREFIX (default /usr/local), staged under DESTDIR when given.
PREFIX ?= /usr/local
install: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target doduvadiv
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	@if [ -z "$(DESTDIR)" ] && command -v update-desktop-database >/dev/null 2>&1; then \
	  update-desktop-database -q $(PREFIX)/share/applications || true; \
	fi

run: build
	@$(BUILD_DIR)/bin/doduvadiv $(ARGS)

test: build
	@bash scripts/with-services ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS) $(CTEST_ARGS)

bench: deps
	@cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DDODUVADIV_BENCH=ON
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	@# Every program runs inside scripts/with-services; a missed goal is a printed
	@# verdict, a program that crashes or exits non-zero fails the target.
	@# BENCHES="team_client panel" runs only those.
	@bash bench/run $(BUILD_DIR)-bench/bench $(BENCHES)

# The whole suite built with the address and undefined-behaviour sanitizers,
# leaks checked at every test's exit. Its own build tree; not part of CI (time).
SANITIZE_DIR := $(BUILD_DIR)-sanitize
sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON $(CMAKE_FLAGS); \
	fi
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  bash scripts/with-services ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(SANITIZE_DIR)

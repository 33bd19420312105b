# Two entry points: `make run` (set up, build, install the program folder,
# run the main job) and `make test` (set up, build with sanitizers, run every
# test). See README.md.

BUILD      ?= build
TESTBUILD  ?= build-asan
DIST       ?= $(CURDIR)/dist
JOBS       ?= $(shell nproc)

.PHONY: setup build install run test deb deb-test clean

setup:
	./scripts/setup

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOKUMO_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(DIST)

run: setup install
	./scripts/run-main-job $(DIST)

# The GoogleTest binaries run in a shuffled order; `make test SEED=N`
# repeats the order of an earlier run.
SEED       ?= $(shell expr $$(date +%s) % 99999 + 1)
override SEED := $(SEED)

# GCC 12's sanitizer runtime may take a dynamic TLS block of a dlopen'ed
# library for an old glibc layout and read a wrong range from it; the leak
# check's tracer then crashes at exit now and then (no leak reported). Not
# intercepting __tls_get_addr avoids that reading.
ASAN_TEST_OPTIONS = detect_leaks=1:intercept_tls_get_addr=0
# Test programs that recognise pages in-process run as the programs do after
# their restart: one recogniser thread (OMP_THREAD_LIMIT below).

test: setup
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDOKUMO_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	@echo "test order seed: $(SEED) (make test SEED=$(SEED) repeats it)"
	cd $(TESTBUILD) && ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 GTEST_RANDOM_SEED=$(SEED) OMP_THREAD_LIMIT=1 \
	  ctest --output-on-failure -j $(JOBS)

# The Debian package (build-deb/dokumo_VERSION_ARCH.deb), checked by lintian.
DEBBUILD   ?= build-deb
deb: setup
	cmake -S . -B $(DEBBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOKUMO_TESTS=OFF -DDOKUMO_DEB=ON
	cmake --build $(DEBBUILD) -j $(JOBS)
	cd $(DEBBUILD) && rm -f dokumo_*.deb && fakeroot cpack -G DEB
	lintian --fail-on error $(DEBBUILD)/dokumo_*.deb

# Installs the package, converts as an unprivileged user, removes it (root).
deb-test: deb
	tests/cli/deb_install_test.sh

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(DIST) $(DEBBUILD)

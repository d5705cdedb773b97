# Drives CMake. `make demo` shows the finder at work; `make test` runs every test.
JOBS ?= $(shell nproc)
# Quiet builds: no make directory notes and no line per file, one line per
# target built; a failing command still shows all it says.
MAKEFLAGS += --no-print-directory
QUIET = -DCMAKE_RULE_MESSAGES=OFF

.PHONY: all configure demo test dos windows install uninstall dist clean

# The programs, host, DOS and Windows; the test programs are left to `make test`.
all:
	@tools/setup.sh build
	@$(MAKE) configure
	@cmake --build build -j $(JOBS)

configure:
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(QUIET) >/dev/null

# Installs and builds only what the demo needs: the host finder and the demo image.
demo:
	@tools/setup.sh demo
	@$(MAKE) configure
	@cmake --build build -j $(JOBS) --target demo

dos: all
	@cmake --build build --target dos

# build/windows/twinseek.exe and blinkup.exe (MinGW-w64).
windows: all
	@cmake --build build --target windows

# `make test TESTS=REGEX` runs only the tests whose names match.
CTEST_SELECT = $(if $(TESTS),-R '$(TESTS)')
test: all
	@tools/setup.sh test
	@python3 tests/dos/run_dos.py --find-boot || [ $$? -eq 77 ]
	@cmake --build build -j $(JOBS) --target tests
	@cmake -S . -B build-sanitize -DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(QUIET) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cmake --build build-sanitize -j $(JOBS) --target tests
	cd build && ctest --output-on-failure -j $(JOBS) $(CTEST_SELECT)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -LE dos $(CTEST_SELECT)
	@# Last, where it is seen: a lane that did not run, and how to run it.
	@python3 tests/dos/run_dos.py --find-boot || true

# `make install PREFIX=/usr DESTDIR=/tmp/root` stages a package's tree, the
# programs stripped (`cmake --install build` installs them as built);
# `make uninstall` with the same PREFIX and DESTDIR removes it again, by the
# list the install keeps beside the programs (no build tree needed).
PREFIX ?= /usr/local
install: all
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)" --strip

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake

# The packages of a release in build/dist.
dist: all
	@tools/setup.sh packaging
	cmake --build build --target dist

clean:
	rm -rf build build-sanitize

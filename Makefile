# Drives CMake. `make demo` shows the finder at work; `make test` runs every test.
JOBS ?= $(shell nproc)

.PHONY: all setup demo test dos install dist clean

all: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

setup:
	@tools/setup.sh

demo: all
	cmake --build build --target demo

dos: all
	cmake --build build --target dos

test: all
	@tools/setup.sh packaging
	cmake -S . -B build-sanitize -DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -LE dos

# `make install PREFIX=/usr DESTDIR=/tmp/root` stages a package's tree.
PREFIX ?= /usr/local
install: all
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The packages of a release in build/dist.
dist: all
	@tools/setup.sh packaging
	cmake --build build --target dist

clean:
	rm -rf build build-sanitize

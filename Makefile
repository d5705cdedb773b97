# Drives CMake. `make demo` shows the finder at work; `make test` runs every test.
JOBS ?= $(shell nproc)

.PHONY: all setup demo test dos clean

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
	@python3 tests/dos/run_dos.py --find-boot || [ $$? -eq 77 ]
	cmake -S . -B build-sanitize -DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -LE dos

clean:
	rm -rf build build-sanitize

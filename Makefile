# Kelvorn's front door: `make run` and `make test` do all the set-up on a fresh Debian 12 machine.
.PHONY: all build test run fuzz bench release clean packages

JOBS ?= $(shell nproc)

all: build

packages:
	@scripts/ensure-packages.sh

build/host/CMakeCache.txt: | packages
	cmake --preset host
build/win32/CMakeCache.txt: | packages
	cmake --preset win32
build/win64/CMakeCache.txt: | packages
	cmake --preset win64

# The portable code natively (with sanitizers), and everything for 32-bit Windows, including
# dist/Kelvorn.exe, and for 64-bit Windows (dist/win64/Kelvorn.exe).
build: packages build/host/CMakeCache.txt build/win32/CMakeCache.txt build/win64/CMakeCache.txt
	cmake --build --preset host -j $(JOBS)
	cmake --build --preset win32 -j $(JOBS)
	cmake --build --preset win64 -j $(JOBS)
	@echo "SHA-256 of the shipped programs:"
	@sha256sum dist/Kelvorn.exe dist/win64/Kelvorn.exe

test: build
	ctest --preset host
	ctest --preset win64
	ctest --preset win32

# The download: dist/Kelvorn-<version>.zip with both programs, the guide for users and SHA256SUMS.
release: build
	cmake --build --preset win32 --target release

# Starts dist/Kelvorn.exe: under Wine unless this is Windows, on a private screen when there is
# no display (then a screenshot of the window lands in dist/).
run: packages build/win32/CMakeCache.txt
	cmake --build --preset win32 -j $(JOBS) --target kelvorn_program
	scripts/run.sh dist/Kelvorn.exe

# Each fuzz target for FUZZ_SECONDS (default 60) from its seed corpus in fuzz/corpus/.
FUZZ_SECONDS ?= 60
build/fuzz/CMakeCache.txt: | packages
	cmake --preset fuzz
fuzz: packages build/fuzz/CMakeCache.txt
	cmake --build --preset fuzz -j $(JOBS)
	scripts/fuzz.sh $(FUZZ_SECONDS)

# Kelvorn side by side with a bare one-window program: size, start-up time, memory, and the
# instructions of one check (BENCH_RUNS start-ups each, default 21).
bench: build
	scripts/bench.sh

clean:
	rm -rf build dist

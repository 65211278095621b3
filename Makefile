# Kelvorn's front door: `make run` and `make test` do all the set-up on a fresh Debian 12 machine.
.PHONY: all build build-fuzz test test-steps run fuzz bench bench-tests wine-templates release windows-kit \
        verify-release clean packages

JOBS ?= $(shell nproc)
# No Python run from here writes its byte code beside its script: the tests copy the tree while
# other tests run Python, and a file half written there would be copied half.
export PYTHONDONTWRITEBYTECODE := 1

all: build

packages:
	@scripts/ensure-packages.sh

# A build folder is configured once; its Makefile, which cmake writes only when configuring
# succeeded, is the sign (a folder whose configure failed has a CMakeCache.txt all the same).
build/host/Makefile: | packages
	cmake --preset host
build/win32/Makefile: | packages
	cmake --preset win32
build/win64/Makefile: | packages
	cmake --preset win64

# The portable code natively (with sanitizers), and everything for 32-bit Windows, including
# dist/Kelvorn.exe, and for 64-bit Windows (dist/win64/Kelvorn.exe).
build: packages build/host/Makefile build/win32/Makefile build/win64/Makefile
	cmake --build --preset host -j $(JOBS)
	cmake --build --preset win32 -j $(JOBS)
	cmake --build --preset win64 -j $(JOBS)
	@echo "SHA-256 of the shipped programs:"
	@sha256sum dist/Kelvorn.exe dist/win64/Kelvorn.exe

# Every test: natively (with the build's own rules and a brief run of each fuzzer) and under
# Wine for both widths, in one run where independent tests go side by side; it ends with the
# slowest tests and their times. However it ends (Ctrl+C included), every process it started
# ends with it: the template made in the background while the build runs, too. The packages come
# first: a minimal Debian has no python3 until they are installed.
test: packages
	@python3 scripts/contained.py $(MAKE) --no-print-directory JOBS=$(JOBS) test-steps
test-steps: wine-templates build build-fuzz windows-kit
	python3 scripts/run_tests.py $(JOBS)

# The Wine prefixes every Windows test's prefix is cloned from, made while the build runs.
wine-templates: packages
	cmake/wine-session.sh prepare build/win32 win32
	cmake/wine-session.sh prepare build/win64 win64

# The download: dist/Kelvorn-<version>.zip with both programs, the guide for users, BUILDINFO
# and SHA256SUMS. SIGN_PKCS12=path signs both programs, with the password read from the file
# SIGN_PASSWORD_FILE names or from SIGN_PASSWORD in the environment; SIGN_TIMESTAMP_URL names a
# time-stamp server.
export SIGN_PKCS12 SIGN_PASSWORD_FILE SIGN_TIMESTAMP_URL
release: build
ifeq ($(origin SIGN_PASSWORD),command line)
	$(error SIGN_PASSWORD on the command line is seen by every user of this machine: put it in a file named by SIGN_PASSWORD_FILE, or in the environment)
endif
	cmake --build --preset win32 --target release

# The Windows test kit: dist/Kelvorn-<version>-windows-kit.zip, with the download's programs (signed
# as `make release` signs them), the Windows test programs of both widths and run-tests.cmd.
windows-kit: release
	cmake --build --preset win64 --target kelvorn_kit_tests_listing
	cmake --build --preset win32 --target windows-kit

# Checks a download against these sources: builds both programs again from the commit that its
# BUILDINFO names and compares them with the download's.
verify-release:
	@if [ -z "$(ZIP)" ]; then echo "usage: make verify-release ZIP=path/to/Kelvorn-x.y.z.zip" >&2; exit 2; fi
	@scripts/ensure-packages.sh verify
	python3 scripts/verify_release.py "$(ZIP)"

# Starts dist/Kelvorn.exe: under Wine unless this is Windows, on a private screen when there is
# no display (then a screenshot of the window lands in dist/).
run: packages build/win32/Makefile
	cmake --build --preset win32 -j $(JOBS) --target kelvorn_program
	scripts/run.sh dist/Kelvorn.exe

# Each fuzz target for FUZZ_SECONDS (default 60) from its seed corpus in fuzz/corpus/.
FUZZ_SECONDS ?= 60
build/fuzz/Makefile: | packages
	cmake --preset fuzz
build-fuzz: packages build/fuzz/Makefile
	cmake --build --preset fuzz -j $(JOBS)
fuzz: build-fuzz
	scripts/fuzz.sh $(FUZZ_SECONDS)

# Kelvorn side by side with a bare one-window program: size, start-up time, memory, and the
# instructions of one check (BENCH_RUNS start-ups each, default 21).
bench: build
	scripts/bench.sh

# How long `make test` takes on two processors, as the README's figures are measured: a fresh
# clone of this commit, built and tested with `taskset -c 0,1 ... JOBS=2`.
bench-tests: packages
	scripts/bench_tests.sh

clean:
	rm -rf build dist

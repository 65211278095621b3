"""Builds the shipped programs from a source tree as the README's program-only build does: with
the win32-thread mingw-w64 compilers, optimised for size. Shared by the reproducibility test and
the release verifier, so that both make the programs exactly as a release does.
"""
import os
import shutil
import subprocess

# (toolchain, the program's place in a release)
ARCHES = [("i686", "Kelvorn.exe"), ("x86_64", "win64/Kelvorn.exe")]


def build_program(tree, arch, work, later=False, environment=None):
    """Builds one architecture's program from `tree` in `work`; returns its bytes. `later` runs
    the compilers and the linker as if a day later, so that a date of the build that reached the
    program would show."""
    binary = os.path.join(work, "build", arch)
    dist = os.path.join(work, "dist", arch)
    prefix = ["faketime", "-f", "+1d"] if later else []
    os.makedirs(work, exist_ok=True)
    log_path = os.path.join(work, f"build-{arch}.log")
    with open(log_path, "w") as log:
        for command in (
            ["cmake", "-S", tree, "-B", binary,
             f"-DCMAKE_TOOLCHAIN_FILE={tree}/cmake/mingw-{arch}.cmake",
             "-DKELVORN_THREAD_MODEL=win32", "-DKELVORN_PROGRAM_ONLY=ON",
             "-DCMAKE_BUILD_TYPE=MinSizeRel", f"-DKELVORN_DIST_DIR={dist}"],
            ["cmake", "--build", binary, "-j", str(len(os.sched_getaffinity(0))), "--target",
             "Kelvorn"],
        ):
            if subprocess.run(prefix + command, stdout=log, stderr=subprocess.STDOUT,
                              env=environment).returncode != 0:
                raise SystemExit(f"building {arch} from {tree} failed: see {log_path}")
    with open(os.path.join(dist, "Kelvorn.exe"), "rb") as program:
        return program.read()


def source_files(source):
    """The files of a working tree that git would commit: tracked ones and new ones."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], check=True, capture_output=True).stdout
    return sorted({name for name in listed.decode().split("\0")
                   if name and os.path.isfile(os.path.join(source, name))})


def copy_files(source, files, destination):
    for name in files:
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(source, name), target)


def first_difference(a, b):
    """The offset of the first byte in which two files differ."""
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))

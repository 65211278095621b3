"""The Debian packages whose files make the programs' bytes: the win32-thread mingw-w64 compilers
with their runtime, the binutils, the mingw-w64 headers and libraries, and CMake with its
modules. Found through the files the build really uses, so that the list cannot drift from the
toolchain.
"""
import functools
import os
import shutil
import subprocess
import tempfile

TRIPLES = ["i686-w64-mingw32", "x86_64-w64-mingw32"]
# What each compiler runs and links in, asked of the compiler itself.
PROGRAMS = ["cc1", "cc1plus", "lto1", "lto-wrapper", "collect2", "as", "ld"]
FILES = ["libgcc.a", "libstdc++.a", "crt2.o", "libmingw32.a", "libmingwex.a", "libmsvcrt.a",
         "libkernel32.a", "liblto_plugin.so"]


def _asked(compiler, question, name):
    return subprocess.run([compiler, f"-print-{question}-name={name}"], check=True,
                          capture_output=True, text=True).stdout.strip()


def toolchain_files():
    files = []
    for triple in TRIPLES:
        compiler = shutil.which(f"{triple}-g++-win32")
        if not compiler:
            raise SystemExit(f"{triple}-g++-win32 is missing: `make` installs the toolchain")
        files += [compiler, shutil.which(f"{triple}-gcc-win32"), shutil.which(f"{triple}-windres")]
        files += [_asked(compiler, "prog", name) for name in PROGRAMS]
        files += [_asked(compiler, "file", name) for name in FILES]
        # The first header that the platform's own header pulls in is the mingw-w64 headers'.
        shown = subprocess.run([compiler, "-E", "-H", "-x", "c++", "-o", os.devnull, "-"],
                               input="#include <windows.h>\n", capture_output=True, text=True)
        files += [line.lstrip(". ") for line in shown.stderr.splitlines()[:1]]
    cmake = shutil.which("cmake")
    files.append(cmake)
    # CMake's own modules set the compilers' flags for Windows.
    with tempfile.NamedTemporaryFile("w", suffix=".cmake") as script:
        script.write('message("${CMAKE_ROOT}")\n')
        script.flush()
        root = subprocess.run([cmake, "-P", script.name], check=True, capture_output=True,
                              text=True).stderr.strip()
    files.append(os.path.join(root, "Modules", "Platform", "Windows-GNU.cmake"))
    return [os.path.realpath(path) for path in files if path]


def toolchain_packages():
    """{package: installed version} for every package that owns one of the toolchain's files."""
    return dict(_toolchain_packages())


@functools.lru_cache(maxsize=None)
def _toolchain_packages():
    # Asked once a run: thirty questions to the compilers and one to dpkg, the same each time.
    owners = subprocess.run(["dpkg-query", "-S"] + toolchain_files(), check=True,
                            capture_output=True, text=True).stdout
    names = sorted({name.strip() for line in owners.splitlines()
                    if ": " in line and not line.startswith("diversion ")
                    for name in line.split(": ", 1)[0].split(",")})
    return tuple((name, installed_version(name)) for name in names)


def installed_version(package):
    """The installed version of a package, or None."""
    shown = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status} ${Version}", package],
                           capture_output=True, text=True)
    state, _, version = shown.stdout.partition(" ")
    return version if shown.returncode == 0 and state == "installed" else None

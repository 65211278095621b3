"""A scratch folder for running scripts/run_tests.py against a stand-in for ctest: the stand-in
script comes first on PATH, and the build folder the runner is pointed at is empty."""
import os
import shutil


def make_stand_in(scratch, script, run=None):
    """Makes SCRATCH/bin/ctest from `script` (and, given `run`, SCRATCH/bin/ctest.run beside it
    for the script to print) and an empty SCRATCH/build: (the ctest path, the environment that
    runs the runner against them)."""
    shutil.rmtree(scratch, ignore_errors=True)
    tools = os.path.join(scratch, "bin")
    build = os.path.join(scratch, "build")
    os.makedirs(tools)
    os.makedirs(build)
    ctest = os.path.join(tools, "ctest")
    with open(ctest, "w") as out:
        out.write(script)
    if run is not None:
        with open(ctest + ".run", "w") as out:
            out.write(run)
    os.chmod(ctest, 0o755)
    environment = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""),
                       KELVORN_BUILD_DIR=build)
    return ctest, environment

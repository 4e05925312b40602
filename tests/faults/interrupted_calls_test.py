#!/usr/bin/env python3
"""Interrupted calls go on, and a save says a failing flush of its folder.

    interrupted_calls_test.py BUILD

With the fault library preloaded (tests/support/faults/FaultShim.c), each of
the last opens, reads and writes of a run (where its files are written: a
state chunk, the global settings, a picture) is interrupted by a signal
(EINTR) in a run of its own: the run must end as one without the
interruption does, writing the same bytes. Then the last fsync of a state
chunk's save, the flush of its folder after the rename, fails with EIO: the
save must not be reported as done, and its message names the reason.
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# How many of the last calls of each kind are interrupted, one run each.
LAST = 6


def run(command, work, fault=None, log=None, shim=None):
    env = {k: v for k, v in os.environ.items() if not k.startswith("ORRIN_FAULT") and k not in ("DISPLAY",)}
    env["HOME"] = work
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["LC_ALL"] = "C.UTF-8"
    if fault:
        env.update(ORRIN_FAULT=fault, ORRIN_FAULT_LOG=log, LD_PRELOAD=shim)
    done = subprocess.run(command, env=env, cwd=work, capture_output=True, timeout=120)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def main():
    build = os.path.abspath(sys.argv[1])
    shim = os.path.join(build, "tests", "support", "faults", "libfaultshim.so")
    host = os.path.join(build, "tools", "spectrel-host")
    skin = os.path.join(build, "tools", "orrin-skin")
    plain = os.path.join(ROOT, "tests", "data", "skins", "tool", "render.xml")
    # name, command ({work} for the run's folder), the file it writes.
    cases = [
        ("state chunk", [host, "--seconds", "0.05", "--save-chunk", "{work}/out.chunk"], "out.chunk"),
        ("editor picture", [host, "--seconds", "0.05", "--editor-png", "{work}/editor.png"], "editor.png"),
        ("skin picture", [skin, "render", "--size", "160x120", "--out", "{work}/plain.png", plain], "plain.png"),
    ]
    top = tempfile.mkdtemp(prefix="orrin-interrupted-")
    faults = []
    try:
        jobs = []
        references = {}
        for name, command, output in cases:
            work = os.path.join(top, name.replace(" ", "-"), "clean")
            os.makedirs(work)
            log = os.path.join(work, "log")
            status, err = run([a.replace("{work}", work) for a in command], work, "count", log, shim)
            if status != 0:
                print(f"{name}: the run without a failure fails ({status}): {err.strip()}", file=sys.stderr)
                return 1
            references[name] = read(os.path.join(work, output))
            counts = {k: int(v) for k, v in re.findall(r"orrin-fault: count (\w+) (\d+)", read(log).decode())}
            for kind in ("open", "read", "write"):
                for k in range(max(1, counts.get(kind, 0) - LAST + 1), counts.get(kind, 0) + 1):
                    jobs.append((name, command, output, f"{kind}:{k}:EINTR"))
            if name == "state chunk":
                # The flush of the folder after the rename is the save's last fsync.
                jobs.append((name, command, output, f"fsync:{counts.get('fsync', 0)}:EIO"))

        def one(job):
            name, command, output, fault = job
            work = os.path.join(top, name.replace(" ", "-"), fault.replace(":", "-"))
            os.makedirs(work)
            status, err = run([a.replace("{work}", work) for a in command], work, fault,
                              os.path.join(work, "log"), shim)
            written = read(os.path.join(work, output))
            if fault.endswith("EINTR"):
                if status != 0 or written != references[name]:
                    return f"{name}, {fault}: status {status}, output {'same' if written == references[name] else 'differs'}: {err.strip()[:300]}"
            elif status == 0 or "input/output error" not in err.lower():
                return f"{name}, {fault}: a failed flush of the folder gives status {status}: {err.strip()[:300]}"
            return None

        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            faults = [f for f in pool.map(one, jobs) if f]
        for fault in faults:
            print(fault, file=sys.stderr)
        print(f"{len(jobs)} runs, {len(faults)} faults")
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Work of the plug-in refused for want of memory says so.

    aimed_refusals_test.py BUILD

Each case fails the allocations made under one function of the plug-in, one
run each (the fault library's ORRIN_FAULT_UNDER, tests/support/faults/
FaultShim.c, with the function's address range from the symbol table): its
first, its last and a spread between. Each run must end as the run without
a failure does, printing and writing the same, or be refused (no signal) with
a message that names the failure (scripts/fault-sweep, message_names_failure); a run
that a library drops a part of without a word (the sweep's LIBRARY_DROPS)
is the library's.
"""

import importlib.machinery
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
loader = importlib.machinery.SourceFileLoader("fault_sweep", os.path.join(ROOT, "scripts", "fault-sweep"))
found = importlib.util.spec_from_loader("fault_sweep", loader)
sweep = importlib.util.module_from_spec(found)
loader.exec_module(sweep)



def run(command, work, fault, log, shim, under=None, aims=None):
    # The fault library adds to its log: each run starts a new one.
    if os.path.exists(log):
        os.remove(log)
    env = sweep.environment(work, fault, log, shim, under=under, aims=aims)
    done = subprocess.run(command, env=env, cwd=work, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def main():
    build = os.path.abspath(sys.argv[1])
    shim = os.path.join(build, "tests", "support", "faults", "libfaultshim.so")
    host = os.path.join(build, "tools", "spectrel-host")
    plugin = os.path.join(build, "tools", "libspectrel.so")
    # What is done, the module and function under which allocations fail, in
    # how many runs at most (a spread from the first to the last), the command
    # ({work}: the run's folder, where the inputs are made) and the file it
    # writes.
    cases = [
        ("a state chunk loaded", plugin, "CRTASEffectProcess::SetChunk(", 8,
         [host, "--load-chunk", "{work}/state.chunk", "--list"], None),
        ("the editor opened", plugin, "CAudioPluginSkinGUI::LoadSkin(", 1,
         [host, "--seconds", "0.05", "--editor-png", "{work}/editor.png"], None),
        ("the editor's glyphs loaded", plugin, "CRealizedFont::Load(", 4,
         [host, "--seconds", "0.2", "--editor-png", "{work}/editor.png"], "editor.png"),
    ]
    top = tempfile.mkdtemp(prefix="orrin-aimed-refusals-")
    faults = 0
    try:
        subprocess.run([host, "--seconds", "0.05", "--set", "Precision=8", "--save-chunk",
                        os.path.join(top, "state.chunk")], env=sweep.environment(top), cwd=top,
                       capture_output=True, check=True, timeout=120)
        for what, module, function, runs, command, output in cases:
            ranges = [(s, e) for s, e, name in sweep.symbol_table(module) if function in name]
            if not ranges:
                print(f"{what}: no function {function} in {module}", file=sys.stderr)
                return 1
            aims = os.path.join(top, "aims")
            with open(aims, "w", encoding="utf-8") as f:
                f.writelines(f"0 {module} {s:x} {e:x}\n" for s, e in ranges)
            command = [a.replace("{work}", top) for a in command]
            log = os.path.join(top, "log")
            status, clean, err = run(command, top, "count", log, shim, aims=aims)
            with open(log, encoding="utf-8", errors="replace") as f:
                counted = re.findall(r"orrin-fault: under 0 (\d+)", f.read())
            if status != 0 or not counted or int(counted[0]) == 0:
                print(f"{what}: the run without a failure fails ({status}) or allocates nothing under {function}: "
                      f"{err.strip()}", file=sys.stderr)
                return 1
            count = int(counted[0])
            written = sweep.read(os.path.join(top, output)) if output else None
            ks = sorted({1 + round(j * (count - 1) / (runs - 1)) for j in range(runs)}) if runs > 1 else [1]
            for k in ks:
                if output and os.path.exists(os.path.join(top, output)):
                    os.remove(os.path.join(top, output))
                status, out, err = run(command, top, f"alloc:{k}", log, shim, under=aims)
                if status == 0 and out == clean and (not output or sweep.read(os.path.join(top, output)) == written):
                    continue
                if status == 0 and sweep.library_drop(
                        sweep.failed_call_stack((sweep.read(log) or b"").decode("utf-8", "replace"))):
                    continue
                if status > 0:
                    why = sweep.message_names_failure("under", "-", err)
                    if why is None:
                        continue
                else:
                    why = f"status {status}" + (", printing or writing otherwise" if status == 0 else "")
                faults += 1
                print(f"{what}: allocation {k} of {count} under {function} fails: {why}: {err.strip()[-300:]}",
                      file=sys.stderr)
            print(f"{what}: {len(ks)} of {count} allocations under {function} failed in turn")
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

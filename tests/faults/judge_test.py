#!/usr/bin/env python3
"""The fault sweep's judge: a refusal holds only when its message names the
failure made (scripts/fault-sweep, message_names_failure), and a run that does
not end in its time is a library's end only when that library's own code made
the failed call (LIBRARY_HANGS)."""

import importlib.machinery
import importlib.util
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
loader = importlib.machinery.SourceFileLoader("fault_sweep", os.path.join(ROOT, "scripts", "fault-sweep"))
found = importlib.util.spec_from_loader("fault_sweep", loader)
sweep = importlib.util.module_from_spec(found)
loader.exec_module(sweep)

# kind, how, the refusal's standard error, whether it names the failure.
CASES = [
    ("alloc", "-", "orrin-skin: render failed: out of memory", True),
    ("alloc", "-", "plug-in: cannot create an instance: not enough memory", True),
    ("alloc", "-", "Could not load skin. Please choose a valid skin file.", False),
    ("alloc", "-", "Unknown internal error", False),
    ("limit", "-", "Cannot create param: not enough memory to parse the formula.", True),
    ("limit", "-", "Cannot create param, invalid formula.", False),
    ("mmap", "-", "spectrel-host: Not enough memory", True),
    ("limit", "-", "spectrel-host: cannot load the plug-in: x.so: failed to map segment from shared object", True),
    ("limit", "-", "the thread that loads the plug-in's models could not be started (Resource temporarily unavailable)",
     True),
    ("alloc", "-", "cannot load the plug-in: x.so: failed to map segment from shared object", False),
    ("read", "EIO", "cannot read skin.png: input/output error", True),
    ("read", "EIO", "orrin-fault-driver: loading the preset: Could not load preset file. Invalid preset file.", False),
    ("read", "short", "cannot read x: Input/output error", True),
    ("read", "EINTR", "cannot read x: interrupted system call", False),
    ("open", "EINTR", "spectrel-host: cannot write F: interrupted system call", False),
    ("open", "-", "cannot open the file: too many open files", True),
    ("open", "EACCES", "Could not save preset file. /x/p.preset: permission denied.", True),
    ("open", "EACCES", "Could not save preset file.", False),
    ("write", "ENOSPC", "Could not save preset file. /x/p.preset: the disk is full.", True),
    ("write", "ENOSPC", "write error: No space left on device", True),
    ("write", "ENOSPC", "Could not save preset file.", False),
    ("write", "short", "cannot write out.chunk: the disk is full", True),
    ("fsync", "EIO", "Could not save the global settings. /c/global.pref: input/output error.", True),
    ("fsync", "EIO", "Could not save the global settings.", False),
    ("rename", "EROFS", "Could not save preset file. /x/p.preset is read-only.", True),
    ("thread", "-", "the thread could not be started (Resource temporarily unavailable)", True),
    ("thread", "-", "the thread could not be started", False),
]


def failed_call(*libraries):
    """The shim's log of a failed allocation made by the first library's code."""
    frames = [f"/usr/lib/{library}(+0x{1000 + i:x})[0x7f0000{i:06x}]" for i, library in enumerate(libraries)]
    return "\n".join(["orrin-fault: alloc call 82712 fails (ENOMEM)",
                      "/build/tests/support/faults/libfaultshim.so(malloc+0xb)[0x7f0000000001]",
                      *frames]) + "\n"


# The shim's log of a run that did not end in its time, and whether it is a
# library's end.
HANGS = [
    (failed_call("libfontconfig.so.1", "libspectrel.so"), True),
    (failed_call("libgallium-22.3.6.so", "libspectrel.so"), True),
    (failed_call("libspectrel.so", "libfontconfig.so.1"), False),
    ("", False),
]


def main():
    wrong = 0
    for kind, how, stderr, names in CASES:
        verdict = sweep.message_names_failure(kind, how, stderr)
        if (verdict is None) != names:
            wrong += 1
            print(f"{kind}:{how}: {stderr!r}: judged {verdict or 'naming the failure'}", file=sys.stderr)
    for log_text, library in HANGS:
        verdict, _ = sweep.judge(None, None, "", log_text, None, {}, {})
        if verdict.startswith("library: ") != library:
            wrong += 1
            print(f"a run that did not end, failed call {log_text!r}: judged {verdict}", file=sys.stderr)
    print(f"{len(CASES) + len(HANGS)} cases, {wrong} judged wrongly")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())

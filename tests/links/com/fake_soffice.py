#!/usr/bin/python3
"""Stands for an office suite's soffice in the tests of document windows.

    soffice --headless ... --convert-to pdf --outdir DIR FILE

writes DIR/<FILE's base name>.pdf, one page with a red band, and notes its arguments, one a line, in
the file $FAKE_SOFFICE_LOG. With FAKE_SOFFICE_MODE=fail it ends with code 3 and writes nothing; with
FAKE_SOFFICE_MODE=hang it starts a child that sleeps, notes "child <pid>" in the log and sleeps too.
"""
import os
import subprocess
import sys
import time


def pdf():
    content = b"1 0 0 rg 50 600 495 120 re f\n"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
               b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream"]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    table = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table)
    return bytes(out)


def main(arguments):
    with open(os.environ["FAKE_SOFFICE_LOG"], "a") as log:
        log.write("".join(argument + "\n" for argument in arguments))
        mode = os.environ.get("FAKE_SOFFICE_MODE", "")
        if mode == "fail":
            return 3
        if mode == "hang":
            child = subprocess.Popen(["sleep", "300"])
            log.write("child %d\n" % child.pid)
            log.flush()
            time.sleep(300)
    folder = arguments[arguments.index("--outdir") + 1]
    name = os.path.splitext(os.path.basename(arguments[-1]))[0]
    with open(os.path.join(folder, name + ".pdf"), "wb") as out:
        out.write(pdf())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

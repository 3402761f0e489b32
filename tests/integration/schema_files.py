"""The published schemas in the integration tests: schema_check (built from
schema_check.cpp) validates every part of a workbook and GAEB DA XML files
against the schema of their phase."""
import subprocess


def schema_faults(schema_check, *paths):
    """The faults schema_check finds in the files, one text each; none when
    no tool is given."""
    if not schema_check:
        return []
    p = subprocess.run([schema_check] + list(paths), capture_output=True)
    faults = [line for line in p.stderr.decode(errors="replace").splitlines() if line]
    if p.returncode and not faults:
        faults.append("schema_check endete mit %d" % p.returncode)
    return faults

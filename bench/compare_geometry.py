#!/usr/bin/env python3
"""Our loaded geometry beside an independent reader's, file by file.

    compare_geometry.py [--hpsvrml PATH] [--probe PATH] [--pass auto|native|all]
                        [--flags "-x"] [--json] [--timeout S] [--jobs N] FILE_OR_DIR ...

For every VRML file (directories are searched for .wrl, .wrz and .wrl.gz),
runs `hpsvrml check --json FLAGS FILE` and the geometry probe `coin_geom FILE
--shapes` (built from the shared peers folder), and compares the figures of
the meshes (IndexedFaceSet, and ElevationGrid and Extrusion when the flags
build grids): triangles, total area, world bounds, and the signed volume of
the meshes we report closed against the probe's `volume_ccw` of the same
shapes; and the primitive counts.  Prints a Markdown table, one row per file,
or with --json one document.  See bench/README.md for what each figure means
and how the shapes are paired.  Uses the standard library only.
"""

import argparse
import concurrent.futures
import gzip
import json
import math
import os
import re
import shlex
import signal
import subprocess
import sys

TOLERANCE = 1e-3  # relative, for area, volume and bounds
# A closed mesh's volume below this share of its bounding cube is rounding
# (a flat closed mesh, wound both ways, has none): 1e-14 against -7e-15 agree.
VOLUME_FLOOR = 1e-9
TIMEOUT_S = 60.0
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_HPSVRML = os.path.join(HERE, "..", "build", "default", "tools", "hpsvrml")
DEFAULT_PROBE = "/tmp/peers/bin/coin_geom"
SUFFIXES = (".wrl", ".wrz", ".wrl.gz")

IFS, GRID, EXTRUSION = "VRMLIndexedFaceSet", "VRMLElevationGrid", "VRMLExtrusion"
PRIMITIVES = {"VRMLBox": "hpsCube", "VRMLSphere": "hpsSphere",
              "VRMLCone": "hpsCone", "VRMLCylinder": "hpsCylinder"}
FIGURES = ("triangles", "area", "bounds", "volume", "primitives")
PASS_FIGURES = ("triangles", "area", "bounds", "primitives")  # those of a pass's totals
# Our records of a transform the default read cannot keep exactly.
SCALE_RECORDS = ("hps_VET_NonUniformScaleOnNonLeaf", "hps_VET_ScaleOrientationNotSupported")


# ---- What the flags ask of our read -----------------------------------------

def flag_set(flags):
    """Our options as long names: -x stands for every extended option."""
    names = set(flags)
    if "-x" in names or "--extended" in names:
        names |= {"--grids", "--choices", "--polygons", "--protos", "--inline", "--ccw",
                  "--exact-transforms"}
    return names


def built_types(flags):
    """The probe's mesh types that our read makes meshes of."""
    return {IFS, GRID, EXTRUSION} if "--grids" in flag_set(flags) else {IFS}


def chosen_pass(wanted, flags):
    """auto: the native pass when our read builds one Switch choice and one
    LOD level, as the probe draws; every choice otherwise."""
    if wanted != "auto":
        return wanted
    return "native" if "--choices" in flag_set(flags) else "all"


# ---- Running one reader -------------------------------------------------------

class Outcome:
    """A reader's JSON document, or why there is none."""

    def __init__(self, doc=None, failure=None):
        self.doc = doc
        self.failure = failure


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


def run_json(cmd, timeout_s):
    """Runs cmd and takes its standard output as one JSON document.  A
    timeout, a crash or output that is no JSON is a failure, never an
    exception: one bad file must not end the table."""
    try:
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
    except OSError as e:
        return Outcome(failure=f"cannot run: {e.strerror}")
    try:
        out, err = proc.communicate(timeout=timeout_s)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return Outcome(failure=f"timeout after {timeout_s:g} s")
    if proc.returncode < 0:
        return Outcome(failure=f"crashed ({signal_name(-proc.returncode)})")
    text = out.decode("utf-8", "replace")
    try:
        return Outcome(doc=json.loads(text))
    except ValueError:
        pass
    # printf's spelling of figures that are no numbers, as JSON readers take them
    text = re.sub(r"(?<=[:,\[])-?nan\b", "NaN", text)
    text = re.sub(r"(?<=[:,\[])(-?)inf\b", r"\1Infinity", text)
    try:
        return Outcome(doc=json.loads(text))
    except ValueError:
        last = err.decode("utf-8", "replace").strip().splitlines()[-1:] or [""]
        return Outcome(failure=f"no JSON (exit {proc.returncode}) {last[0][:80]}".rstrip())


def read_ours(path, opts):
    cmd = [opts.hpsvrml, "check", "--json", "--no-progress", "-j", "1"] + opts.flag_list + [path]
    got = run_json(cmd, opts.timeout)
    if got.doc is None:
        return got
    files = got.doc.get("files") or []
    if not files:
        return Outcome(failure="no file in the document")
    if not files[0].get("ok"):
        return Outcome(failure=f"not read: {files[0].get('failure')}")
    return Outcome(doc=files[0])


def probe_failure(message):
    """The probe's read error without the search path and file it repeats."""
    message = re.sub(r"^Coin read error: ", "", str(message))
    message = re.sub(r" in any of the following directories.*?(?=Occurred|$)", " ", message, flags=re.S)
    return re.sub(r"\s*Occurred at line\s+(\d+) in .*", r" (line \1)", message, flags=re.S)


def read_probe(path, opts, pass_name):
    """The probe's document; its shape records are those of pass_name
    (the probe lists the native pass's shapes only with --native-only)."""
    got = run_json([opts.probe, path, "--shapes"], opts.timeout)
    if got.doc is None:
        return got
    if not got.doc.get("ok"):
        return Outcome(failure=f"not read: {probe_failure(got.doc.get('error'))}")
    if pass_name == "native":
        native = run_json([opts.probe, path, "--shapes", "--native-only"], opts.timeout)
        if native.doc is None or "native" not in native.doc:
            return Outcome(failure=native.failure or "native pass missing")
        got.doc["native"] = native.doc["native"]
    return got


# ---- Figures ------------------------------------------------------------------

def union(boxes):
    boxes = [b for b in boxes if b]
    if not boxes:
        return None
    return {"lo": [min(b["lo"][i] for b in boxes) for i in range(3)],
            "hi": [max(b["hi"][i] for b in boxes) for i in range(3)]}


def diagonal(box):
    return math.dist(box["lo"], box["hi"]) if box else 0.0


def close(a, b, tol, floor=0.0):
    """Within tol of the larger, or both within floor of each other (what
    rounding leaves of a figure that should be zero)."""
    return abs(a - b) <= max(tol * max(abs(a), abs(b)), floor)


def bounds_gap(a, b):
    """The largest gap between corresponding corner coordinates, over the
    larger diagonal: relative to the scene's size, since a coordinate near
    zero has no scale of its own.  None when only one side has bounds."""
    if not a and not b:
        return 0.0
    if not a or not b:
        return None
    size = max(diagonal(a), diagonal(b))
    gap = max(abs(x - y) for k in ("lo", "hi") for x, y in zip(a[k], b[k]))
    return gap / size if size > 0 else (0.0 if gap == 0 else math.inf)


def probe_meshes(pass_doc, types):
    """The probe's mesh figures over the types we build."""
    stats = [s for t, s in pass_doc.get("mesh_by_type", {}).items() if t in types]
    return {"triangles": sum(s["triangles"] for s in stats),
            "degenerate": sum(s["degenerate"] for s in stats),
            "area": sum(s["area"] for s in stats),
            "bounds": union(s["bounds"] for s in stats)}


def unbuilt_triangles(pass_doc, types):
    return sum(s["triangles"] for t, s in pass_doc.get("mesh_by_type", {}).items() if t not in types)


def our_primitives(ours):
    by_kind = ours.get("nodes", {}).get("byKind", {})
    return {k: by_kind.get(v, 0) for k, v in PRIMITIVES.items() if by_kind.get(v, 0)}


def meshed_primitives(ours):
    """Indices in "meshes" of the meshes we made of primitives that an exact
    non-uniform scale distorts (all their triangles "fromPrimitives"): the
    probe counts those as primitives, so they are set apart from the mesh
    figures and counted with the primitives."""
    return {o["mesh"] for o in ours.get("meshOrigins", [])
            if o.get("fromPrimitives", 0) and o["fromPrimitives"] == o["triangles"]}


def mesh_list(ours):
    """Our meshes that the probe's mesh figures stand for, in order."""
    meshed = meshed_primitives(ours)
    return [m for i, m in enumerate(ours.get("meshes", [])) if i not in meshed]


def primitives_agree(ours, theirs, meshed):
    """The same primitives by kind; with primitives made meshes, the same
    number in all, none of a kind we have more of."""
    if not meshed:
        return ours == theirs
    return (sum(ours.values()) + meshed == sum(theirs.values())
            and all(n <= theirs.get(k, 0) for k, n in ours.items()))


# ---- Pairing our meshes with the probe's shapes ---------------------------------

def pair_shapes(meshes, shapes, tol):
    """Pairs our meshes with the probe's shape records (both in depth-first
    order of the scene, one per drawn instance).  First in order, skipping
    probe shapes whose bounds do not fit (the probe draws shapes we do not
    build, such as the extra nodes of a PROTO body); when that leaves a mesh
    unpaired and both lists are as long, by position alone, which keeps the
    pairs of meshes whose geometry differs.  Returns (pairs, how), pairs a
    list of (mesh index, shape index or None)."""
    pairs, j = [], 0
    for i, m in enumerate(meshes):
        k = j
        while k < len(shapes) and not shape_fits(m, shapes[k], tol):
            k += 1
        if k < len(shapes):
            pairs.append((i, k))
            j = k + 1
        else:
            pairs.append((i, None))
    if all(k is not None for _, k in pairs):
        return pairs, "bounds"
    if len(meshes) == len(shapes):
        return [(i, i) for i in range(len(meshes))], "order"
    return pairs, "partial"


def shape_fits(mesh, shape, tol):
    gap = bounds_gap(mesh.get("bounds"), shape["stats"]["bounds"])
    return gap is not None and gap <= tol


def compare_volume(ours, shapes, tol):
    """Sum of our volumes of closed meshes against the probe's volume_ccw of
    the paired shapes, each pair within tol."""
    meshes = mesh_list(ours)
    pairs, how = pair_shapes(meshes, shapes, tol)
    closed = [(i, k) for i, k in pairs if meshes[i].get("volume") is not None]
    paired = [(i, k) for i, k in closed if k is not None]
    result = {"closed": len(closed), "paired": len(paired), "pairing": how,
              "ours": sum(meshes[i]["volume"] for i, _ in paired),
              "probe": sum(shapes[k]["stats"]["volume_ccw"] for _, k in paired),
              "differing": []}
    for i, k in paired:
        a, b = meshes[i]["volume"], shapes[k]["stats"]["volume_ccw"]
        if not close(a, b, tol, VOLUME_FLOOR * diagonal(meshes[i].get("bounds")) ** 3):
            result["differing"].append({"mesh": meshes[i]["name"], "shape": shapes[k]["name"],
                                        "ours": a, "probe": b, "ccw": shapes[k]["ccw"],
                                        "probe_as_wound": shapes[k]["stats"]["volume"]})
    return result


# ---- One file -------------------------------------------------------------------

def mesh_figures(ours, probe_pass, types, tol):
    """figure -> same?, and the values, for one pass of the probe."""
    theirs = probe_meshes(probe_pass, types)
    meshes = mesh_list(ours)
    meshed = len(ours.get("meshes", [])) - len(meshes)
    our_box = union(m.get("bounds") for m in meshes)
    gap = bounds_gap(our_box, theirs["bounds"])
    our_area = sum(m.get("area", 0.0) for m in meshes)
    our_triangles = sum(m.get("triangles", 0) for m in meshes)
    prims_ours, prims_probe = our_primitives(ours), probe_pass.get("primitives", {})
    if meshed:
        prims_ours = dict(prims_ours, meshed=meshed)
    values = {"triangles": (our_triangles, theirs["triangles"]),
              "degenerate": theirs["degenerate"],
              "area": (our_area, theirs["area"]),
              "bounds": (our_box, theirs["bounds"]), "bounds_gap": gap,
              "primitives": (prims_ours, prims_probe)}
    same = {"triangles": values["triangles"][0] == values["triangles"][1],
            "area": our_area == theirs["area"] or close(our_area, theirs["area"], tol),
            "bounds": gap is not None and gap <= tol,
            "primitives": primitives_agree(our_primitives(ours), prims_probe, meshed)}
    return same, values


def compare_file(path, shown, opts):
    """One row of the table; a document without the expected keys is a
    failure of that reader's row, not of the whole table."""
    try:
        return compare_documents(path, shown, opts)
    except (KeyError, TypeError, IndexError, AttributeError) as e:
        return {"file": shown, "pass": opts.pass_name,
                "failed": {"documents": f"unexpected form: {type(e).__name__} {e}"}}


def compare_documents(path, shown, opts):
    ours = read_ours(path, opts)
    probe = read_probe(path, opts, opts.pass_name)
    row = {"file": shown, "pass": opts.pass_name}
    if ours.doc is None or probe.doc is None:
        row["failed"] = {k: v.failure for k, v in (("ours", ours), ("probe", probe)) if v.failure}
        return row
    o, p = ours.doc, probe.doc
    types = built_types(opts.flag_list)
    same, values = mesh_figures(o, p[opts.pass_name], types, opts.tolerance)
    shapes = [s for s in p[opts.pass_name].get("shapes", []) if s["type"] in types]
    volume = compare_volume(o, shapes, opts.tolerance)
    same["volume"] = not volume["differing"]
    other = "all" if opts.pass_name == "native" else "native"
    other_same, _ = mesh_figures(o, p[other], types, opts.tolerance)
    row.update({"same": same, "values": values, "volume": volume,
                "other_pass": other, "other_pass_same": all(other_same.values()),
                "ours_meshes": len(o.get("meshes", [])), "probe_shapes": len(shapes),
                "lost_faces": o.get("lost", {}).get("faces", 0),
                "records": len(o.get("records", [])),
                "scale_records": sum(r.get("kind") in SCALE_RECORDS for r in o.get("records", [])),
                "probe_messages": p.get("read_messages", 0),
                "choices_replaced": p.get("choices_replaced", 0),
                "unbuilt_triangles": unbuilt_triangles(p[opts.pass_name], types)})
    row["why"] = likely_causes(path, row, opts)
    return row


# ---- Likely causes ----------------------------------------------------------------

def file_text(path):
    """The file's text, unpacked when it is gzip data (whatever its name)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] == b"\x1f\x8b":
            data = gzip.decompress(data)
        return data.decode("utf-8", "replace")
    except (OSError, EOFError, gzip.BadGzipFile):
        return ""


def text_traits(text):
    """Which of the features the two readers cut differently the file's text
    names; comments are not stripped, so these are hints."""
    return {"concave": re.search(r"\bconvex\s+FALSE\b", text) is not None,
            "proto": re.search(r"\b(?:EXTERN)?PROTO\b", text) is not None}


def likely_causes(path, row, opts):
    """Short reasons for the figures that differ, from the probe's other
    pass, our records, the paired shapes and the file's text."""
    if all(row["same"].values()):
        return []
    traits, v, same, why = text_traits(file_text(path)), row["values"], row["same"], []
    if any(not d["ccw"] and close(d["ours"], d["probe_as_wound"], opts.tolerance)
           for d in row["volume"]["differing"]):
        why.append("ccw FALSE")
    if row["other_pass_same"] and not all(same[f] for f in PASS_FIGURES):
        # The choices explain the totals; what else differs is hidden in them.
        return [f"the probe's {row['other_pass']} pass matches"] + why
    ours_t, probe_t = v["triangles"]
    if not same["triangles"]:
        if 0 < probe_t - ours_t <= v["degenerate"]:
            why.append("probe keeps zero-area triangles")
        if row["lost_faces"] and ours_t < probe_t:
            why.append(f"we dropped {row['lost_faces']} faces")
    if row["scale_records"] and not (same["bounds"] and same["area"] and same["volume"]):
        why.append("non-uniform scale")
    if traits["concave"] and not same["area"]:
        why.append("concave faces")
    if traits["proto"] and (row["probe_shapes"] > row["ours_meshes"] or not same["primitives"]):
        why.append("PROTO")
    return why


# ---- Files ------------------------------------------------------------------------

def vrml_files(args):
    """(path, shown name) of every VRML file named or found below a directory."""
    found = []
    for arg in args:
        if os.path.isdir(arg):
            for root, dirs, files in os.walk(arg):
                dirs.sort()
                for name in sorted(files):
                    if name.lower().endswith(SUFFIXES):
                        full = os.path.join(root, name)
                        found.append((full, os.path.relpath(full, arg)))
        else:
            found.append((arg, arg))
    return found


# ---- Output -----------------------------------------------------------------------

def fmt_num(x):
    if isinstance(x, int):
        return str(x)
    return f"{x:.6g}"


def fmt_prims(counts):
    return " ".join(f"{k[4:]}:{n}" for k, n in sorted(counts.items())) or "-"


def cell(text):
    """One line of text for a table cell."""
    return " ".join(str(text).split()).replace("|", "\\|")


def status(row):
    differing = [f for f in FIGURES if not row["same"][f]]
    return "same" if not differing else "differs: " + ", ".join(differing)


def markdown_row(row):
    v, vol = row["values"], row["volume"]
    ours_t, probe_t = v["triangles"]
    gap = v["bounds_gap"]
    volume = "-" if not vol["closed"] else (
        f"{fmt_num(vol['ours'])} / {fmt_num(vol['probe'])} ({vol['paired']}/{vol['closed']}"
        f"{', by order' if vol['pairing'] == 'order' else ''}"
        f"{', %d differ' % len(vol['differing']) if vol['differing'] else ''})")
    cells = [f"`{cell(row['file'])}`", status(row),
             f"{ours_t} / {probe_t} ({v['degenerate']})",
             f"{fmt_num(v['area'][0])} / {fmt_num(v['area'][1])}",
             "none" if gap is None else f"{gap:.1e}", volume,
             f"{fmt_prims(v['primitives'][0])} / {fmt_prims(v['primitives'][1])}",
             "; ".join(row["why"])]
    return "| " + " | ".join(cells) + " |"


def print_markdown(rows, opts):
    compared = [r for r in rows if "failed" not in r]
    failed = [r for r in rows if "failed" in r]
    print(f"## Geometry: hpsvrml check {' '.join(opts.flag_list) or '(default read)'} "
          f"beside the probe's {opts.pass_name} pass\n")
    print(f"Relative tolerance {opts.tolerance:g}; mesh types compared: "
          f"{', '.join(sorted(built_types(opts.flag_list)))}.\n")
    heads = ["file", "status", "triangles ours / probe (probe zero-area)", "area ours / probe",
             "bounds gap", "volume ours / probe (paired/closed)", "primitives ours / probe",
             "likely why"]
    print("| " + " | ".join(heads) + " |")
    print("|" + "---|" * len(heads))
    for r in compared:
        print(markdown_row(r))
    print()
    if failed:
        print("Not compared (a reader failed):\n")
        print("| file | ours | probe |")
        print("|---|---|---|")
        for r in failed:
            cells = [cell(r["failed"].get(k, "ok")) for k in ("ours", "probe")]
            if "documents" in r["failed"]:
                cells = [cell(r["failed"]["documents"])] * 2
            print(f"| `{cell(r['file'])}` | " + " | ".join(cells) + " |")
        print()
    print(summary(rows))


def summary(rows):
    compared = [r for r in rows if "failed" not in r]
    same = sum(1 for r in compared if all(r["same"].values()))
    failed = len(rows) - len(compared)
    return (f"{len(compared)} files compared, {same} the same"
            + (f"; {failed} not compared" if failed else ""))


def print_json(rows, opts):
    doc = {"flags": opts.flag_list, "pass": opts.pass_name, "tolerance": opts.tolerance,
           "files": rows, "summary": summary(rows)}
    json.dump(doc, sys.stdout, indent=1)
    print()


# ---- Main -------------------------------------------------------------------------

def glued_flags(argv):
    """`--flags -x` as `--flags=-x`: argparse takes a lone value that starts
    with a dash for an option of its own."""
    out, i = [], 0
    while i < len(argv):
        if argv[i] == "--flags" and i + 1 < len(argv):
            out.append("--flags=" + argv[i + 1])
            i += 2
        else:
            out.append(argv[i])
            i += 1
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--hpsvrml", default=DEFAULT_HPSVRML, help="our tool (default: build/default)")
    ap.add_argument("--probe", default=DEFAULT_PROBE, help=f"coin_geom (default {DEFAULT_PROBE})")
    ap.add_argument("--pass", dest="pass_name", choices=("auto", "native", "all"), default="auto",
                    help="the probe's pass to compare with (auto: native when the flags "
                         "include --choices or -x, else all)")
    ap.add_argument("--flags", default="-x", help='our read options, one string (default "-x")')
    ap.add_argument("--json", action="store_true", help="one JSON document instead of the table")
    ap.add_argument("--timeout", type=float, default=TIMEOUT_S, help="seconds per reader and file")
    ap.add_argument("--tolerance", type=float, default=TOLERANCE, help="relative tolerance")
    ap.add_argument("--jobs", type=int, default=2, help="files compared at once")
    ap.add_argument("paths", nargs="+", metavar="FILE_OR_DIR")
    opts = ap.parse_args(glued_flags(sys.argv[1:]))
    opts.flag_list = shlex.split(opts.flags)
    opts.pass_name = chosen_pass(opts.pass_name, opts.flag_list)
    for tool in (opts.hpsvrml, opts.probe):
        if not os.access(tool, os.X_OK):
            raise SystemExit(f"compare_geometry.py: {tool} is not an executable program")

    files = vrml_files(opts.paths)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        rows = list(pool.map(lambda f: compare_file(f[0], f[1], opts), files))
    (print_json if opts.json else print_markdown)(rows, opts)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/ from the
generator's data set (a build's data/ folder) and the archive tests' real
archives. Inputs of several files are joined with the targets' separator and
the names inside them rewritten to the names the targets write. Run it again
after the data's formats change; the corpora are kept in the tree."""

import binascii
import pathlib
import random
import shutil
import struct
import subprocess
import sys

SEP = b"\n--next-file--\n"
ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"


def uudecode(path):
    out = bytearray()
    for line in path.read_text().splitlines():
        if line.startswith("begin") or line in ("end", "`", ""):
            continue
        try:
            out += binascii.a2b_uu(line)
        except binascii.Error:
            pass
    return bytes(out)


def put(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def frames_cut(frames, count):
    """The first `count` frames of a frames file (F, V, then F x V x 3 floats)."""
    f, v = struct.unpack_from("<ii", frames)
    count = min(count, f)
    return struct.pack("<ii", count, v) + frames[8:8 + count * v * 12]


def web_pack(entries):
    """A web data pack (src/archive/WebPack.h) of (kind, name, key, blob) entries."""
    offset = 12 + sum(32 + len(name) for _, name, _, _ in entries)
    out = b"MLWPACK2" + struct.pack("<I", len(entries))
    for kind, name, key, blob in entries:
        out += struct.pack("<IIQQQ", kind, len(name), key, offset, len(blob)) + name
        offset += len(blob)
    return out + b"".join(blob for *_, blob in entries)


def floats(values):
    return struct.pack("<I", len(values)) + struct.pack(f"<{len(values)}f", *values)


def main():
    data = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "data")
    mrvtool = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else
                           ROOT / "build" / "tools" / "mrvtool" / "mrvtool")
    base = data / "base"
    shutil.rmtree(CORPUS, ignore_errors=True)

    for name in ["world/spark.jpg", "title/dust.jpg", "head/skull.jpg"]:
        put("fuzz_jpeg", pathlib.Path(name).name, (base / name).read_bytes())

    for p in sorted(base.glob("*/*.pst")):
        put("fuzz_pst", p.name, p.read_bytes())

    for name in ["man/wman.pat", "world/end.pat", "foret/girl.pat"]:
        put("fuzz_path", pathlib.Path(name).name, (base / name).read_bytes())

    for name in ["pleur/pleur.cam", "death/death.cam"]:
        cam = (base / name).read_text().splitlines()
        paths = [line for line in cam if line.endswith(".cmp")]
        files = [(base.parent / p).read_bytes() for p in paths[:3]]
        for p, short in zip(paths, ["a.cmp", "b.cmp", "c.cmp", "c.cmp", "c.cmp", "c.cmp", "c.cmp"]):
            cam[cam.index(p)] = short
        put("fuzz_camera", pathlib.Path(name).stem,
            SEP.join(["\n".join(cam).encode() + b"\n"] + files))

    for name in ["foret/bush1.3ds", "paradi/orbrose.3ds", "foret/wisps.3ds", "head/head.3ds",
                 "pleur/pleur.3ds", "meshes/ball.3ds"]:
        put("fuzz_mesh", pathlib.Path(name).name, (base / name).read_bytes())

    # A coloured model, and a light-mapped one with the first faces' maps.
    put("fuzz_mesh_lighting", "head",
        SEP.join([(base / "head/head.3ds").read_bytes(), (base / "head/head.col").read_bytes(), b""]))
    put("fuzz_mesh_lighting", "pleur",
        SEP.join([(base / "pleur/pleur.3ds").read_bytes(), b"",
                  (base / "pleur/pleur8.zub").read_bytes()[:6000]]))

    shd = (base / "head/head.shd").read_text()
    shd = shd.replace("base/head/head.frm", "c.frm").replace("base/head/head.3ds", "c.3ds")
    shd = shd.replace("base/head/head.col", "c.col").replace("head/", "./")
    put("fuzz_character", "head",
        SEP.join([shd.encode(), frames_cut((base / "head/head.frm").read_bytes(), 2),
                  (base / "head/head.3ds").read_bytes(), (base / "head/head.col").read_bytes()]))

    # A small world in the generator's layout: 16 x 16 grids, a shade cache,
    # two placements of one model, with lights and without.
    rng = random.Random(7)
    n = 16
    height = bytes(rng.randrange(0, 60) for _ in range(n * n))
    index = bytes(rng.randrange(0, 3) for _ in range(n * n))
    model = (base / "foret/bush1.3ds").read_bytes()
    lamp = (base / "paradi/lamprose.3ds").read_bytes()
    world = (base / "world/world.map").read_text()
    head, _, _ = world.partition("[map]")
    for water, shadow, mesh, planes in [("[water] 0", 0, model, 1), ("[water] 1 w/water.jpg", 0, lamp, 3),
                                        ("[water] 0", 1, model, 1), ("[water] 0", 2, lamp, 3)]:
        text = (head.replace("base/world/", "w/") +
                f"[map] {n} w/height.raw w/index.raw 1\n"
                f"[shadow] {shadow} w/shade.raw 0.62\n[view] 0.62 59 4 0\n{water}\n"
                "[textures] 3 0\nw/grass.jpg 0 0\nw/dry.jpg 0 1\nw/rock.jpg 0 0\n"
                "[objects] w/objects.obj\n[meshes] 1\nw/m.3ds\n")
        placements = b"[objects] 2\n0 20 10 30\n0 40 12 50\n"
        shade = bytes(rng.randrange(0, 256) for _ in range(n * n * planes))
        put("fuzz_map", f"world{shadow}{planes}",
            SEP.join([text.encode(), height, index, shade, placements, mesh]))

    put("fuzz_placement", "one",
        SEP.join([b"[meshes] 1\no/m.3ds\n", b"[objects] 3\n0 1 2 3\n0 4 5 6\n1 7 8 9\n", lamp]))
    put("fuzz_placement", "generated",
        SEP.join([b"[meshes] 2\no/m.3ds\no/m.3ds\n",
                  b"\n".join((base / "world/objects.obj").read_bytes().splitlines()[:40]), model]))

    archives = ROOT / "tests" / "archive" / "data"
    for p in sorted(archives.glob("*.rar.uu")):
        put("fuzz_rar", p.name[:-3], uudecode(p))

    # Small containers packed the way the show's is, plain and password-protected.
    source = CORPUS.parent / "container-source"
    shutil.rmtree(source, ignore_errors=True)
    (source / "base" / "w").mkdir(parents=True)
    (source / "base" / "w" / "a.pat").write_bytes((base / "man/wman.pat").read_bytes())
    (source / "base" / "w" / "s.jpg").write_bytes((base / "world/spark.jpg").read_bytes())
    scratch = CORPUS.parent / "container-out"
    scratch.mkdir(exist_ok=True)
    for name, args, cfg in [("locked", ["--password", "lunaire7", "--scramble", "77", "--scrambled"],
                             b"password=lunaire7\nscramble=77\n"),
                            ("plain", ["--plain"], b"")]:
        out = scratch / f"{name}.mrv"
        subprocess.run([str(mrvtool), "pack", str(source), str(out)] + args, check=True)
        put("fuzz_container", name, SEP.join([out.read_bytes(), cfg]))
        if name == "locked":
            plain = bytes((b - 77) & 0xFF for b in out.read_bytes())
            put("fuzz_rar", "locked.rar", SEP.join([plain, b"lunaire7"]))
    shutil.rmtree(source)
    shutil.rmtree(scratch)

    # Web packs, small ones made here: a file and a 2 x 2 picture (its second
    # row stored as differences from the first); a file and a three-code
    # glyph table with one code absent.
    picture = struct.pack("<III", 2, 2, 6) + bytes([0x10, 0x20, 0x30, 0x40, 0x50, 0x60,
                                                    0x01, 0xFF, 0x00, 0xBF, 0xB0, 0x01])
    put("fuzz_webpack", "file_and_picture.pack",
        web_pack([(1, b"a.txt", 0, b"hi"), (2, b"", 0x0123456789ABCDEF, picture)]))
    glyph = (struct.pack("<6f", 0.5, 0.7, 0.0, 0.7, 0.6, 0.0) + struct.pack("<I", 1) +
             floats([0, 0, 1, 0, 0.5, 1]) + floats([0, 0, 1, 0, 0.5, 1]) +
             struct.pack("<I", 1) + floats([0, 0, 0, -1, 1, 0, 0, -1]))
    table = struct.pack("<I", 3) + b"\x01" + glyph + b"\x00" + b"\x01" + glyph
    put("fuzz_webpack", "glyphs.pack", web_pack([(1, b"base/x.cfg", 0, b"k=1\n"), (3, b"", 0, table)]))

    for p in sorted(CORPUS.iterdir()):
        files = list(p.iterdir())
        print(f"{p.name}: {len(files)} seeds, {sum(f.stat().st_size for f in files)} bytes")


if __name__ == "__main__":
    main()

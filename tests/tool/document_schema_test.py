#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The JSON Schema of dacfg-tool's document against the tool itself.

Usage: document_schema_test.py DACFG_TOOL SCHEMA

1. Exports of odd, damaged and random files are valid documents.
2. Documents that import refuses are refused by the schema too, wherever a
   schema can say so; the few it cannot (a node listed twice, a key given
   twice) are named, and the schema is shown to take them.
3. Mutations of a valid document: import takes one exactly when the schema
   does.

Uses Debian's python3-jsonschema (Draft202012Validator). Exits 1 on the
first failure, naming the case.
"""

import json
import os
import random
import struct
import subprocess
import sys
import tempfile

import jsonschema

TOOL = sys.argv[1]
with open(sys.argv[2], encoding="utf-8") as f:
    SCHEMA = json.load(f)
jsonschema.Draft202012Validator.check_schema(SCHEMA)
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)

SITE_FIELDS = ["bbs_name", "sysop_first_name", "sysop_last_name", "upload_toggle"]
NODE_FIELDS = ["drop_file", "xmodem_send", "ymodem_send", "zmodem_send",
               "xmodem_receive", "ymodem_receive", "zmodem_receive"]
failures = []


def fail(case, why):
    failures.append(f"{case}: {why}")
    print(f"FAIL {case}: {why}", file=sys.stderr)


def counted(length, text, width):
    text = text[:width]
    return struct.pack("<H", length & 0xFFFF) + text + b" " * (width - len(text))


def field40(length, text):
    return counted(length, text, 40)


def run(args, cwd, stdin=None):
    return subprocess.run([TOOL, *args], cwd=cwd, input=stdin, capture_output=True,
                          timeout=30, check=False)


def schema_takes(text):
    """Whether a validator that reads the text as JSON takes it."""
    try:
        doc = json.loads(text.decode("utf-8"),
                         parse_constant=lambda c: (_ for _ in ()).throw(ValueError(c)))
    except (ValueError, UnicodeDecodeError):
        return False
    return VALIDATOR.is_valid(doc)


def files_of(directory):
    out = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            out[name] = f.read()
    return out


# --- 1. Exports of odd, damaged and random files --------------------------

def odd_site():
    return (counted(45, b"Lantern Street BBS, open all night, 9600", 40)
            + counted(6, b"M\x1b[2J\x7f", 40) + counted(3, b"Osgun, Esq.", 40)
            + counted(3, b"yes", 3) + b"tail past the record")


def odd_nodes():
    n1 = field40(15, b"C:\\BBS\\DOOR.SYS") + field40(16, b"dsz port 1 sx %1") + field40(0, b"") * 5
    n2 = bytes(294)
    n3 = (field40(8, b"door.sys") + field40(0xFFFF, b"") + field40(41, b"x" * 40)
          + field40(3, b"\x82\xe1\xff") + field40(2, b"\0\0") + bytes(42) + field40(0x8000, b"rz"))
    n4 = (field40(4, b"NODE") + field40(7, b"partial"))[:100]
    return n1 + n2 + n3 + n4


def random_field(rng, width):
    kind = rng.randrange(5)
    if kind == 0:
        return bytes(2 + width)  # never set
    length = rng.choice([0, 1, width // 2, width, width + 1, 0x7FFF, 0x8000, 0xFFFF,
                         rng.randrange(0x10000)])
    if kind == 1:  # what the screen stores
        text = bytes(rng.randrange(32, 127) for _ in range(min(length, width)))
        return counted(len(text), text, width)
    return struct.pack("<H", length) + bytes(rng.randrange(256) for _ in range(width))


def random_files(seed):
    rng = random.Random(seed)
    site = b"".join(random_field(rng, 40) for _ in range(3)) + random_field(rng, 3)
    site = site[:rng.choice([0, 65, 66, 100, 131, 131, 400])] if rng.random() < 0.5 else site
    nodes = b"".join(
        b"".join(random_field(rng, 40) for _ in range(7)) for _ in range(rng.randrange(1, 256)))
    nodes = nodes[:len(nodes) - rng.randrange(0, 100)]
    if rng.random() < 0.2:
        nodes = bytes(rng.randrange(256) for _ in range(294 * 256 + 17))
    return site, nodes


FIXTURES = [
    ("odd records", odd_site(), odd_nodes()),
    ("short site file, zero nodes", odd_site()[:100], bytes(294 * 2 + 5)),
    ("no record", b"x" * 65, None),
    ("no files", None, None),
    ("random bytes", bytes(random.Random(1).randrange(256) for _ in range(131)),
     bytes(random.Random(2).randrange(256) for _ in range(294 * 255))),
] + [(f"random fields {seed}", *random_files(seed)) for seed in range(40)]

valid_documents = []
for name, site, nodes in FIXTURES:
    with tempfile.TemporaryDirectory() as d:
        if site is not None:
            with open(os.path.join(d, "DA.CFG"), "wb") as f:
                f.write(site)
        if nodes is not None:
            with open(os.path.join(d, "Node.cfg"), "wb") as f:
                f.write(nodes)
        exported = run(["export"], d)
        if exported.returncode != 0:
            fail(name, f"export exit {exported.returncode}")
            continue
        errors = list(VALIDATOR.iter_errors(json.loads(exported.stdout)))
        if errors:
            fail(name, f"the export is not valid: {errors[0].message[:200]}")
        valid_documents.append((name, exported.stdout))

# --- 2. Documents that import refuses --------------------------------------

NODE = '{"site": null, "nodes": [{"node": 1, %s}]}'
REFUSED = [
    # (what, document, whether a schema can say so)
    ("not an object", b"[]", True),
    ("unknown top key", b'{"sites": null}', True),
    ("$schema not a string", b'{"$schema": 1}', True),
    ("site a number", b'{"site": 3}', True),
    ("nodes an object", b'{"nodes": {}}', True),
    ("node entry a number", b'{"nodes": [7]}', True),
    ("node 0", b'{"nodes": [{"node": 0}]}', True),
    ("node 256", b'{"nodes": [{"node": 256}]}', True),
    ("node 2.5", b'{"nodes": [{"node": 2.5}]}', True),
    ("node a string", b'{"nodes": [{"node": "1"}]}', True),
    ("node 1e999", b'{"nodes": [{"node": 1e999}]}', True),
    ("node missing", b'{"nodes": [{"drop_file": "x"}]}', True),
    ("unknown node key", (NODE % '"dropfile": "x"').encode(), True),
    ("unknown site key", b'{"site": {"sysop_name": "x"}}', True),
    ("name of 41", b'{"site": {"bbs_name": "' + b"a" * 41 + b'"}}', True),
    ("command line of 41", (NODE % ('"zmodem_send": "%s"' % ("z" * 41))).encode(), True),
    ("not code page 437", (NODE % '"drop_file": "\\u20ac"').encode(), True),
    ("beyond the BMP", (NODE % '"drop_file": "\\ud83d\\ude00"').encode(), True),
    ("toggle maybe", b'{"site": {"upload_toggle": "maybe"}}', True),
    ("toggle of 4", b'{"site": {"upload_toggle": "YES "}}', True),
    ("field a number", (NODE % '"xmodem_send": 5').encode(), True),
    ("field true", (NODE % '"xmodem_send": true').encode(), True),
    ("object without length", (NODE % '"xmodem_send": {"text": ""}').encode(), True),
    ("object without text", (NODE % '"xmodem_send": {"length": 0}').encode(), True),
    ("object length 32768", (NODE % '"xmodem_send": {"text": "", "length": 32768}').encode(),
     True),
    ("object length -32769",
     (NODE % '"xmodem_send": {"text": "", "length": -32769}').encode(), True),
    ("object length 1.5", (NODE % '"xmodem_send": {"text": "", "length": 1.5}').encode(), True),
    ("object text of 41",
     (NODE % ('"xmodem_send": {"text": "%s", "length": 1}' % ("x" * 41))).encode(), True),
    ("toggle object text of 4",
     b'{"site": {"upload_toggle": {"text": "YESS", "length": 3}}}', True),
    ("object extra key", (NODE % '"xmodem_send": {"text": "", "length": 0, "x": 1}').encode(),
     True),
    ("object text null", (NODE % '"xmodem_send": {"text": null, "length": 0}').encode(), True),
    ("NUL after the document", b'{"site": null}\n\0{"site": {}}', True),
    ("text after the document", b'{"site": null} x', True),
    ("cut short", b'{"site": {"bbs_name": "x"},\n  ', True),
    ("bytes not UTF-8", b'{"site": {"bbs_name": "x\xff"}}', True),
    ("empty", b"", True),
    ("larger than the bound", b" " * (2 * 1024 * 1024 + 1) + b"{}", False),
    ("file length negative", b'{"site_file": {"length": -1}}', True),
    ("file length missing", b'{"node_file": {"tail": ""}}', True),
    ("file extra key", b'{"node_file": {"length": 0, "size": 0}}', True),
    ("file tail not a string", b'{"site_file": {"length": 1, "tail": 1}}', True),
    ("file a number", b'{"site_file": 3}', True),
    # What a schema cannot say: JSON parsers keep one of two equal keys, and
    # no keyword compares one member of the objects of a list.
    ("node listed twice", b'{"nodes": [{"node": 2}, {"node": 2}]}', False),
    ("key given twice", b'{"site": {"bbs_name": "a", "bbs_name": "b"}}', False),
    ("node key given twice", b'{"nodes": [{"node": 2, "node": 3}]}', False),
    # To a schema 2.0 is the integer 2; import wants a node or a length
    # written as a whole number.
    ("node 2.0", b'{"nodes": [{"node": 2.0}]}', False),
    ("object length 0.0", (NODE % '"xmodem_send": {"text": "", "length": 0.0}').encode(), False),
]

with tempfile.TemporaryDirectory() as d:
    with open(os.path.join(d, "DA.CFG"), "wb") as f:
        f.write(odd_site())
    with open(os.path.join(d, "Node.cfg"), "wb") as f:
        f.write(odd_nodes())
    before = files_of(d)
    for what, document, expressible in REFUSED:
        result = run(["import", "-"], d, document)
        if result.returncode != 1:
            fail(what, f"import exit {result.returncode}: {result.stderr[:200]!r}")
        if files_of(d) != before:
            fail(what, "import changed the files")
        if expressible and schema_takes(document):
            fail(what, "the schema takes a document that import refuses")
        if not expressible and what != "larger than the bound" and not schema_takes(document):
            fail(what, "listed as beyond a schema, yet the schema refuses it")

# --- 3. Import takes a document exactly when the schema does ---------------

ACCEPTED = [
    b'{}',
    b'{"$schema": "file:///usr/share/dacfg/dacfg.schema.json", "site": null, "nodes": []}',
    b'{"site": null, "nodes": []}',
    b'{"site": {"upload_toggle": "yes"}}',
    b'{"site": {"upload_toggle": ""}}',
    b'{"site": {"upload_toggle": null, "bbs_name": null}}',
    b'{"site": {"upload_toggle": {"text": "Y", "length": -1}}}',
    (NODE % '"drop_file": "c:\\\\door.sys", "xmodem_send": "\\u001b[2J\\u007f\\u263a\\u00a0"')
    .encode(),
    (NODE % ('"zmodem_send": {"text": "%s", "length": -32768}' % ("\\u0000" * 40))).encode(),
]


def mutate(rng, doc):
    """A copy of doc with one random change that may or may not be valid."""
    doc = json.loads(json.dumps(doc))
    nodes = doc.get("nodes") or []
    choice = rng.randrange(9)
    junk = rng.choice([None, 0, 1, -1, 2.5, True, "", "x" * 40, "x" * 41, "\u20ac", "\u00e9",
                       {"text": "", "length": 0}, {"text": "a"}, [], {}, "yes", "NO", "Y"])
    if choice == 0 and nodes:
        rng.choice(nodes)["node"] = rng.choice([0, 1, 255, 256, -3, 2.5, "7", None])
        seen = [n.get("node") for n in nodes]
        if len(seen) != len(set(map(str, seen))):
            return None  # a node listed twice is beyond a schema
    elif choice == 1 and nodes:
        rng.choice(nodes)[rng.choice(NODE_FIELDS)] = junk
    elif choice == 2 and doc.get("site"):
        doc["site"][rng.choice(SITE_FIELDS)] = junk
    elif choice == 3:
        target = rng.choice(nodes) if nodes and rng.random() < 0.7 else doc
        target[rng.choice(["extra", "Node", "drop-file", "site", "nodes"])] = junk
        if target is doc and rng.random() < 0.5:
            return None
    elif choice == 4 and nodes:
        node = rng.choice(nodes)
        field = rng.choice(NODE_FIELDS)
        node[field] = {"text": rng.choice(["", "a" * 40, "a" * 41, "\u0000", "\u20ac"]),
                       "length": rng.choice([0, -32768, 32767, 32768, -32769, 1.5, "1"])}
    elif choice == 5:
        doc["site"] = junk
    elif choice == 6:
        doc["nodes"] = junk if rng.random() < 0.5 else [junk]
    elif choice == 7 and nodes:
        del nodes[rng.randrange(len(nodes))]["node"]
    elif choice == 8 and doc.get("site"):
        doc["site"]["upload_toggle"] = rng.choice(["yEs", "no", "", "YES ", "N", None])
    return doc


with tempfile.TemporaryDirectory() as d:
    for document in ACCEPTED:
        result = run(["import", "-"], d, document)
        if result.returncode != 0:
            fail(document[:60], f"import refused: {result.stderr[:200]!r}")
        if not schema_takes(document):
            fail(document[:60], "the schema refuses a document that import takes")
    rng = random.Random(20)
    # Small documents and one of all 255 nodes, so that the run stays short.
    bases = [json.loads(text) for _, text in valid_documents if len(text) < 20000]
    bases.append(json.loads(valid_documents[4][1]))
    checked = 0
    taken = 0
    for i in range(250):
        doc = mutate(rng, rng.choice(bases))
        if doc is None:
            continue
        text = json.dumps(doc).encode()
        result = run(["import", "-"], d, text)
        imported = result.returncode == 0
        if result.returncode not in (0, 1):
            fail(f"mutation {i}", f"import exit {result.returncode}")
        if imported != schema_takes(text):
            fail(f"mutation {i}", f"import {'takes' if imported else 'refuses'} it, the schema "
                 f"{'refuses' if imported else 'takes'} it: {text[:300]!r} "
                 f"{result.stderr[:200]!r}")
        checked += 1
        taken += imported

print(f"{len(valid_documents)} exports valid, {len(REFUSED)} refusals, {len(ACCEPTED)} accepted, "
      f"{checked} mutations agree ({taken} taken, {checked - taken} refused)" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Puts a phrase into the plug-in's saved state inside an Ardour session file, as if it had been
imported before the session was saved: the `notes` state of the VST3 chunk DPF wrote is replaced.
Usage: vst3-inject-phrase.py SESSION.ardour"""
import base64
import struct
import sys
import xml.etree.ElementTree as ET

# Four beats of C major, one note a beat, at the plug-in's default 100 BPM.
PHRASE = "100 4 4 4\n0 1 60 100 0 0 0\n1 1 64 100 0 1 0\n2 1 67 100 0 2 0\n3 1 72 100 0 3 0\n"


def with_notes(chunk: bytes, notes: str) -> bytes:
    parts = chunk.split(b"\0")
    begin = parts.index(b"__dpf_state_begin__")
    end = parts.index(b"__dpf_state_end__")
    for i in range(begin + 1, end, 2):
        if parts[i] == b"notes":
            parts[i + 1] = notes.encode()
            return b"\0".join(parts)
    raise SystemExit("the saved state has no notes entry")


def with_component_state(preset: bytes, edit) -> bytes:
    """Ardour keeps the state as a VST3 preset: header, class id, offset of the chunk list, the
    component's state, then the list ("List", count, then id, offset and size of each chunk)."""
    if preset[:4] != b"VST3":
        raise SystemExit("the saved state is not a VST3 preset")
    (list_offset,) = struct.unpack_from("<q", preset, 40)
    if preset[list_offset : list_offset + 4] != b"List":
        raise SystemExit("the VST3 preset has no chunk list")
    (count,) = struct.unpack_from("<i", preset, list_offset + 4)
    entries = [struct.unpack_from("<4sqq", preset, list_offset + 8 + 20 * i) for i in range(count)]
    chunks = {name: preset[offset : offset + size] for name, offset, size in entries}
    chunks[b"Comp"] = edit(chunks[b"Comp"])
    body, table, offset = b"", b"", 48
    for name, _, _ in entries:
        table += struct.pack("<4sqq", name, offset, len(chunks[name]))
        body += chunks[name]
        offset += len(chunks[name])
    return preset[:40] + struct.pack("<q", offset) + body + b"List" + struct.pack("<i", count) + table


def main() -> None:
    path = sys.argv[1]
    tree = ET.parse(path)
    chunks = [c for p in tree.iter("Processor") if p.get("type") == "vst3" for c in p.iter("chunk")]
    if len(chunks) != 1:
        raise SystemExit(f"expected one VST3 chunk in {path}, found {len(chunks)}")
    preset = base64.b64decode(chunks[0].text.strip())
    edited = with_component_state(preset, lambda state: with_notes(state, PHRASE))
    chunks[0].text = base64.b64encode(edited).decode()
    tree.write(path, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    main()

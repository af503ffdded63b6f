#!/usr/bin/env python3
"""Writes what an independent compound-file reader (olefile) finds in the
corpus messages, as the table the message reader's test compares with.

Usage: msg_expected.py CORPUS_MSG_FOLDER > tests/data/msg/expected.txt

Lines are "file<TAB>key<TAB>value"; keys of an attached message are prefixed
with "a<N>." (attachment N, from 1). Values escape backslash, tab, CR and LF.
Dates are given as UTC (the test reads with TZ=UTC)."""
import datetime
import hashlib
import os
import re
import struct
import sys

import olefile

PROP = "__substg1.0_"


def esc(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def valid_address(text):
    at = text.find("@")
    return 0 < at < len(text) - 1 and not any(c in text for c in '()<>,;:\\/"[] ')


def codec_of(code_page):
    names = {65001: "utf-8", 20127: "ascii", 936: "gbk", 950: "cp950", 28591: "latin-1"}
    name = names.get(code_page, "cp%d" % code_page)
    try:
        "".encode(name)
        return name
    except LookupError:
        return "cp1252"


def children(ole, path):
    """Direct children of storage path: (name, is_storage), in directory order."""
    depth = len(path)
    seen = {}
    for entry in ole.listdir(streams=True, storages=True):
        if len(entry) > depth and entry[:depth] == path:
            name = entry[depth]
            seen[name] = seen.get(name, False) or len(entry) > depth + 1 or ole.get_type(path + [name]) == olefile.STGTY_STORAGE
    return sorted(seen.items(), key=lambda item: (len(item[0]), item[0].upper()))


def fixed_entries(ole, path, header):
    data = ole.openstream(path + ["__properties_version1.0"]).read()
    entries = []
    for at in range(header, len(data) - 15, 16):
        ptype, pid = struct.unpack_from("<HH", data, at)
        if pid and ptype in (2, 3, 0x40):
            value = struct.unpack_from({2: "<H", 3: "<I", 0x40: "<Q"}[ptype], data, at + 8)[0]
            entries.append((pid, ptype, value))
    return entries


def string_value(ole, stream, ptype, codec):
    data = ole.openstream(stream).read()
    if ptype == 0x1F:
        return data.decode("utf-16-le", "replace").split("\0")[0]
    return data.split(b"\0")[0].decode(codec, "replace")


def date_of_filetime(value):
    seconds = value // 10000000
    if seconds < 9435484800:
        seconds = 11644473600
    moment = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=seconds - 11644473600)
    return moment.strftime("%A, %B %d, %Y %H:%M:%S")


def read_message(ole, path, top, out, prefix):
    elements = children(ole, path)
    header = 32 if top else 24
    fixed = fixed_entries(ole, path, header) if ("__properties_version1.0", False) in elements else []
    cps = {pid: value for pid, ptype, value in fixed if ptype == 3}
    codec = codec_of(cps.get(0x3FFD) or cps.get(0x3FDE) or 1252)
    fields = {"subject": "", "body": "", "sender": "", "senderName": "", "class": "", "displayTo": "", "date": ""}
    recipients, attachments = [], []
    for name, storage in elements:
        if storage:
            if name.startswith("__recip_version1.0_"):
                recipients.append(read_recipient(ole, path + [name], codec))
            elif name.startswith("__attach_version1.0_"):
                attachments.append(read_attachment(ole, path + [name], codec))
            continue
        if name == "__properties_version1.0":
            for pid, ptype, value in fixed:
                if ptype == 0x40 and pid in (0x39, 0x4E):
                    fields["date"] = date_of_filetime(value)
            continue
        if not name.startswith(PROP) or len(name) != len(PROP) + 8:
            continue
        pid, ptype = int(name[12:16], 16), int(name[16:20], 16)
        stream = path + [name]
        if pid == 0x47 and ptype == 0x102:
            text = bytes(b if b < 0x80 else 0x20 for b in ole.openstream(stream).read()).decode("latin-1")
            m = re.search(r"(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})Z", text)
            if m:
                y, mo, d, h, mi, s = (int(g) for g in m.groups())
                y += 2000 if y < 50 else 1900
                if 1972 <= y <= 2030 and 1 <= mo <= 12 and 1 <= d <= 31 and h <= 24 and mi <= 60 and s <= 60:
                    fields["date"] = "%s, %s %02d, %04d %02d:%02d:%02d" % (
                        datetime.date(y, mo, d).strftime("%A"), datetime.date(y, mo, d).strftime("%B"), d, y, h, mi, s)
            continue
        if ptype not in (0x1E, 0x1F):
            continue
        value = string_value(ole, stream, ptype, codec)
        key = {0x37: "subject", 0x1000: "body", 0x0C1A: "senderName", 0x1A: "class", 0x0E04: "displayTo"}.get(pid)
        if key:
            fields[key] = value
        elif pid in (0x0C1F, 0x403E) and valid_address(value):
            fields["sender"] = value
        elif pid in (0x3003, 0x39FE):
            fields["sender"] = value
        elif pid == 0x7D and not fields["date"]:
            found = re.findall(r"\d{1,2} [A-Z]{3} \d{4} \d{2}:\d{2}:\d{2} [A-Za-z0-9+\-]+", value, re.I)
            if found:
                fields["date"] = found[-1]
    body = fields.pop("body")
    for key, value in fields.items():
        out.append((prefix + key, value))
    out.append((prefix + "bodyMD5", hashlib.md5(body.encode("utf-8")).hexdigest()))
    out.append((prefix + "bodyStart", body[:60]))
    for recipient in recipients:
        out.append((prefix + "recipient", "%d|%s|%s" % recipient))
    for index, (names, data, embedded) in enumerate(attachments, 1):
        if embedded is not None:
            read_message(ole, embedded, False, out, "%sa%d." % (prefix, index))
        else:
            out.append((prefix + "attachment", "%s|%s|%s|%d|%s" % (names + (len(data), hashlib.md5(data).hexdigest()))))


def read_recipient(ole, path, codec):
    kind, name, address = 0, "", ""
    for child, storage in children(ole, path):
        if storage:
            continue
        if child == "__properties_version1.0":
            for pid, ptype, value in fixed_entries(ole, path, 8):
                if pid == 0x0C15:
                    kind = value
            continue
        if not child.startswith(PROP) or int(child[16:20], 16) not in (0x1E, 0x1F):
            continue
        pid = int(child[12:16], 16)
        value = string_value(ole, path + [child], int(child[16:20], 16), codec)
        if pid == 0x3001:
            name = value
        elif pid in (0x3003, 0x39FE) or (pid == 0x403E and valid_address(value)):
            address = value
    return kind, name, address


def read_attachment(ole, path, codec):
    names = {0x3704: "", 0x3707: "", 0x3001: ""}
    data, embedded = b"", None
    for child, storage in children(ole, path):
        if storage:
            if child == "__substg1.0_3701000D":
                embedded = path + [child]
            continue
        if not child.startswith(PROP):
            continue
        pid, ptype = int(child[12:16], 16), int(child[16:20], 16)
        if pid == 0x3701 and ptype == 0x102:
            data = ole.openstream(path + [child]).read()
        elif pid in names and ptype in (0x1E, 0x1F):
            names[pid] = string_value(ole, path + [child], ptype, codec)
    return (names[0x3707], names[0x3704], names[0x3001]), data, embedded


def main():
    folder = sys.argv[1]
    for file in sorted(os.listdir(folder)):
        if not file.lower().endswith(".msg"):
            continue
        out = []
        with olefile.OleFileIO(os.path.join(folder, file)) as ole:
            read_message(ole, [], True, out, "")
        for key, value in out:
            print("%s\t%s\t%s" % (file, key, esc(value)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Prints the ratio table of a benchmark run (the JSON files and startup.txt of one folder)."""
import json
import os
import sys

# (what, file, ours, reference, note)
PAIRS = [
    ("EUC-JP to Shift-JIS, 50 MB", "CharCodeBench", "BM_EucToSjisBuffer", "BM_Memcpy", "against memcpy"),
    ("EUC-JP to Shift-JIS, 50 MB", "CharCodeBench", "BM_EucToSjisBuffer", "BM_IconvEucToSjis", "against iconv"),
    ("Shift-JIS to EUC-JP, 50 MB", "CharCodeBench", "BM_SjisToEucBuffer", "BM_Memcpy", "against memcpy"),
    ("EUC-JP to Shift-JIS in 4 KB blocks (half-width aware), 50 MB", "CharCodeBench", "BM_EucConverterFromEuc", "BM_IconvEucToSjis", "against iconv"),
    ("Shift-JIS to EUC-JP in 4 KB blocks (half-width aware), 50 MB", "CharCodeBench", "BM_EucConverterToEuc", "BM_Memcpy", "against memcpy"),
    ("Run overhead, perl -wc", "RunBench", "BM_RunThroughCommandThread", "BM_BareSpawnAndWait", "against a bare spawn and wait"),
    ("Run of a 1 GB flood, output shown as it comes", "LiveOutputBench", "BM_Flood_Live", "BM_Flood_FinalOnly", "against the same run shown only at its end"),
    ("Run of a 1 GB flood, output shown as it comes", "LiveOutputBench", "BM_Flood_Live", "BM_Flood_BareRead", "against a bare spawn and read"),
    ("Server request", "HttpBench", "BM_ServerRequestProc", "BM_BareCurl", "against bare libcurl"),
    ("Server request", "HttpBench", "BM_ServerRequestProc", "BM_BareCurlOnThread", "against libcurl on a new thread"),
    ("Open 50 MB EUC-JP script to the painted frame", "TextPaneBench", "BM_Open_Frame", "BM_Open_Reference_BareScintilla/1", "against read + iconv + a bare QsciScintilla set-text + paint"),
    ("Open 50 MB EUC-JP script to the painted frame", "TextPaneBench", "BM_Open_Frame", "BM_Open_Reference_BareScintilla/0", "against the same, QsciScintilla as it comes"),
    ("Open 50 MB EUC-JP script to the painted frame", "TextPaneBench", "BM_Open_Frame", "BM_Open_Reference_PlainTextEdit", "against today's path (read + iconv + a bare QPlainTextEdit + paint)"),
    ("Replace all, 1 MB, to the painted frame", "TextPaneBench", "BM_ReplaceAll_Frame/1", "BM_ReplaceAll_Reference_MemchrCopy/1", "against a memchr scan-and-copy"),
    ("Replace all, 10 MB, to the painted frame", "TextPaneBench", "BM_ReplaceAll_Frame/10", "BM_ReplaceAll_Reference_MemchrCopy/10", "against a memchr scan-and-copy"),
    ("Replace all, 100 MB, to the painted frame", "TextPaneBench", "BM_ReplaceAll_Frame/100", "BM_ReplaceAll_Reference_MemchrCopy/100", "against a memchr scan-and-copy"),
    ("Replace all, 10 MB, to the painted frame", "TextPaneBench", "BM_ReplaceAll_Frame/10", "BM_ReplaceAll_Reference_BareScintillaTakesCopy/10", "against the scan-and-copy taken in by a bare QsciScintilla + paint"),
    ("Keypress with 50 MB open, to the painted frame", "TextPaneBench", "BM_Keypress_Frame/0", "BM_Keypress_Reference_BareScintilla/2/0", "against a bare QsciScintilla, notifications and its accessible off"),
    ("Keypress with 50 MB open, to the painted frame", "TextPaneBench", "BM_Keypress_Frame/0", "BM_Keypress_Reference_BareScintilla/1/0", "against a bare QsciScintilla, notifications off"),
    ("Keypress with 50 MB open, to the painted frame", "TextPaneBench", "BM_Keypress_Frame/0", "BM_Keypress_Reference_BareScintilla/0/0", "against a bare QsciScintilla as it comes"),
    ("Input-method composition step with 50 MB open", "TextPaneBench", "BM_Keypress_Frame/1", "BM_Keypress_Reference_BareScintilla/2/1", "against a bare QsciScintilla, notifications and its accessible off"),
    ("Open 50 MB EUC-JP script into the workspace, no paint", "OpenSaveBench", "BM_Open_Workspace", "BM_Open_Reference_ReadIconvSetPlainText", "against read + iconv + setPlainText"),
    ("Save 50 MB EUC-JP script", "OpenSaveBench", "BM_Save_Workspace", "BM_Save_Reference_IconvWrite", "against iconv + write + fsync"),
    ("Find all, 10 MB", "SearchBench", "BM_FindAll_Ours", "BM_FindAll_Reference_PlainScanExactCase", "against a plain scan"),
    ("Replace-all's new text, 10 MB", "SearchBench", "BM_ReplaceAll_Ours", "BM_ReplaceAll_Reference_PlainScan", "against a plain scan"),
    ("Stream 50 MB into the Edit pane", "StreamBench", "BM_StreamIn_EditPane", "BM_Reference_SetPlainText", "against setPlainText"),
    ("Block reader, 50 MB EUC-JP", "FileIoBench", "BM_ReadBlockReaderEuc", "BM_ReadRawIconv", "against read + iconv"),
    ("Open a store of 100,000 values", "StoreBench", "BM_OpenLargeStore", "BM_ReferenceReadLargeStore", "against a plain read of the file"),
]

UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

# (what, file, ours, reference, note): memory the open script adds, from counters in MiB.
MEMORY = [
    ("Memory the open 50 MB script adds, RSS", "rss_added_MiB", "BM_Memory_Frame", "BM_Memory_Reference_BareScintilla", "against a bare QsciScintilla"),
    ("Memory the open 50 MB script adds, RSS", "rss_added_MiB", "BM_Memory_Frame", "BM_Memory_Reference_PlainTextEdit", "against a bare QPlainTextEdit"),
    ("Memory the open 50 MB script adds, PSS", "pss_added_MiB", "BM_Memory_Frame", "BM_Memory_Reference_BareScintilla", "against a bare QsciScintilla"),
    ("Memory the open 50 MB script adds, PSS", "pss_added_MiB", "BM_Memory_Frame", "BM_Memory_Reference_PlainTextEdit", "against a bare QPlainTextEdit"),
]


def key_of(name):
    """The benchmark's name with its arguments, without the run's settings."""
    parts = name.split("/")
    keep = [parts[0]] + [p for p in parts[1:] if ":" not in p and not p.endswith("_time")]
    return "/".join(keep)


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def counters(folder, name):
    """Per benchmark, the repetitions' values of each counter."""
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        return {}
    out = {}
    for b in json.load(open(path)).get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        entry = out.setdefault(key_of(b.get("run_name", b["name"])), {})
        for k, v in b.items():
            if k.endswith("_MiB"):
                entry.setdefault(k, []).append(v)
    return out


def load(folder, name):
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    times = {}
    repeated = {}
    for b in data.get("benchmarks", []):
        key = key_of(b.get("run_name", b["name"]))
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                repeated.setdefault(key, {})["median"] = b["real_time"] * UNITS[b["time_unit"]]
            continue
        ms = b["real_time"] * UNITS[b["time_unit"]]
        times.setdefault(key, ms)
        if b.get("repetitions", 1) > 1:
            repeated.setdefault(key, {}).setdefault("runs", []).append(ms)
    # A repeated benchmark counts with its median; its spread is printed under the table.
    for key, r in repeated.items():
        if "median" in r:
            times[key] = r["median"]
        if r.get("runs"):
            SPREAD.append((key, times[key], min(r["runs"]), max(r["runs"]), len(r["runs"]), "ms"))
    return times


SPREAD = []


def main():
    folder = sys.argv[1]
    rows = []
    for what, file, ours, ref, note in PAIRS:
        t = load(folder, file)
        if ours in t and ref in t and t[ref] > 0:
            rows.append((what, note, f"{t[ours]:.2f} ms", f"{t[ref]:.2f} ms", f"{t[ours] / t[ref]:.2f}"))
        else:
            rows.append((what, note, "-", "-", "not run"))
    mem = counters(folder, "TextPaneBench")
    for what, counter, ours, ref, note in MEMORY:
        a, b = mem.get(ours, {}).get(counter), mem.get(ref, {}).get(counter)
        if a and b:
            rows.append((what, note, f"{median(a):.1f} MB", f"{median(b):.1f} MB", f"{median(a) / median(b):.2f}"))
            for key, values in ((ours, a), (ref, b)):
                SPREAD.append((f"{key} {counter}", median(values), min(values), max(values), len(values), "MB"))
    file_size = mem.get("BM_Memory_Frame", {}).get("file_MiB")
    for what, counter in (("RSS", "rss_added_MiB"), ("PSS", "pss_added_MiB")):
        a = mem.get("BM_Memory_Frame", {}).get(counter)
        if a and file_size:
            rows.append((f"Memory the open 50 MB script adds, {what}", "the file's size",
                         f"{median(a):.1f} MB", f"{file_size[0]:.1f} MB", f"{median(a) / file_size[0]:.2f}"))
    run = os.path.join(folder, "RunBench.json")
    if os.path.exists(run):
        for b in json.load(open(run)).get("benchmarks", []):
            if b["name"].startswith("BM_GigabyteOutput") and "peak_over_idle_KiB" in b:
                rows.append(("Peak memory while a script writes 1 GB", "the program idle",
                             f"{b['peak_rss_KiB'] / 1024:.1f} MB", f"{b['idle_rss_KiB'] / 1024:.1f} MB",
                             f"{b['peak_rss_KiB'] / b['idle_rss_KiB']:.2f}"))
    live = os.path.join(folder, "LiveOutputBench.json")
    if os.path.exists(live):
        peaks = {}  # the highest peak of any repetition
        for b in json.load(open(live)).get("benchmarks", []):
            if b.get("run_type") != "aggregate" and "peak_rss_KiB" in b:
                key = b["name"].split("/")[0]
                peaks[key] = max(peaks.get(key, 0), b["peak_rss_KiB"])
        for b in json.load(open(live)).get("benchmarks", []):
            if b["name"].startswith("BM_Flood_LiveOverFinalOnly") and b.get("aggregate_name") == "median":
                rows.append(("Run of a 1 GB flood, output shown as it comes, each time beside the other way",
                             "the same run shown only at its end, back to back", "-", "-",
                             f"{b['live_over_final']:.2f}"))
        if "BM_Flood_Live" in peaks and "BM_Flood_FinalOnly" in peaks:
            ours, ref = peaks["BM_Flood_Live"], peaks["BM_Flood_FinalOnly"]
            rows.append(("Peak memory while a script writes 1 GB, shown as it comes, through the main frame",
                         "the same run shown only at its end", f"{ours / 1024:.1f} MB",
                         f"{ref / 1024:.1f} MB", f"{ours / ref:.3f}"))
    startup = os.path.join(folder, "startup.txt")
    if os.path.exists(startup):
        for line in open(startup):
            parts = dict(p.split("=") for p in line.split()[1:])
            label = "Start-up to first paint" if line.startswith("startup") else "Memory at idle (PSS, all processes)"
            unit = " ms" if line.startswith("startup") else " MB"
            rows.append((label, "against a bare Qt window with a web view",
                         parts["morvane"] + unit, parts["bare"] + unit, parts["ratio"]))
    print("| Measurement | Reference | Ours | Reference | Ratio |")
    print("|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    if SPREAD:
        print()
        for key, mid, low, high, n, unit in sorted(set(SPREAD)):
            print(f"- {key}: median {mid:.2f} {unit} of {n} repetitions, spread {low:.2f} to {high:.2f} {unit}")


if __name__ == "__main__":
    main()

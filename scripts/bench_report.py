#!/usr/bin/env python3
"""Writes docs/performance.md whole (to standard output) from one benchmark run: the JSON files,
machine.txt and StartupBench.json or startup.txt of one folder (scripts/bench.sh). A figure
whose benchmark did not run, or did not give it, is listed as not run."""
import json
import os
import statistics
import sys

UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
FOLDER = sys.argv[1] if len(sys.argv) > 1 else "build/benchmarks/results"
_cache = {}


def key_of(name):
    """The benchmark's name with its arguments, without the run's settings."""
    parts = name.split("/")
    keep = [parts[0]] + [p for p in parts[1:] if ":" not in p and not p.endswith("_time")]
    return "/".join(keep)


def runs(file):
    """Per benchmark of a file, its repetitions (not the aggregates), in order."""
    if file not in _cache:
        out = {}
        path = os.path.join(FOLDER, file + ".json")
        if os.path.exists(path):
            try:
                data = json.load(open(path))
            except ValueError:
                data = {}
            for b in data.get("benchmarks", []):
                if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                    continue
                out.setdefault(key_of(b.get("run_name", b["name"])), []).append(b)
        _cache[file] = out
    return _cache[file]


def times(file, bench):
    """Milliseconds per repetition of `bench`."""
    return [b["real_time"] * UNITS[b["time_unit"]] for b in runs(file).get(bench, [])]


def counter(file, bench, name, scale=1.0):
    return [b[name] * scale for b in runs(file).get(bench, []) if name in b]


def startup_txt():
    """The medians of the older start-up benchmark: {line kind: {who: value}}."""
    path = os.path.join(FOLDER, "startup.txt")
    out = {}
    if os.path.exists(path):
        for line in open(path):
            words = line.split()
            if words:
                out[words[0]] = {k: float(v) for k, v in (w.split("=", 1) for w in words[1:] if "=" in w)}
    return out


def startup(who, what):
    """Start-up samples: `who` is program, scintilla or web; `what` is ms, rss or pss."""
    names = {"program": "BM_Startup_Program", "scintilla": "BM_Startup_Reference_BareScintilla",
             "web": "BM_Startup_Reference_BareWebView"}
    if what == "ms":
        values = times("StartupBench", names[who])
    else:
        values = counter("StartupBench", names[who], what + "_idle_MiB")
    if values:
        return values
    old = startup_txt()  # one median, the program against a bare window with a web view
    line = {"ms": "startup_ms", "pss": "idle_pss_mb"}.get(what)
    key = {"program": "morvane", "web": "bare"}.get(who)
    if line in old and key in old[line]:
        return ([old[line][key]], "median of its runs; this start-up benchmark gives no spread")
    return []


class S:
    """The samples of one side of a figure."""

    def __init__(self, values):
        # A getter may give (values, what stands in for the spread).
        self.note = None
        if isinstance(values, tuple):
            values, self.note = values
        self.v = list(values)

    def ok(self):
        return bool(self.v)

    def median(self):
        return statistics.median(self.v)

    def text(self, unit):
        if not self.v:
            return "-"
        digits = 2 if self.median() < 100 else 1
        m = f"{self.median():.{digits}f} {unit}"
        if self.note:
            return f"{m} ({self.note})"
        if len(self.v) == 1:
            return m + " (one sample)"
        return f"{m} ({min(self.v):.{digits}f} to {max(self.v):.{digits}f}, n={len(self.v)})"


# Each figure: (id, what, reference, ours, ref, unit, goal); goal = (largest ratio met, as written)
# or None. Ours and ref are functions, so that a missing file only leaves its figures out.
def T(file, bench):
    return lambda: times(file, bench)


def C(file, bench, name, scale=1.0):
    return lambda: counter(file, bench, name, scale)


MB = 1.0 / 1024.0
FIGURES = [
    ("run", "Run overhead: F5 on the main frame to the Run pane painted with the output and strip (`perl -wc`, small script)",
     "bare posix_spawn + wait of `perl -wc`", C("RunBench", "BM_Run_Frame", "ours_ms"),
     C("RunBench", "BM_Run_Frame", "ref_ms"), "ms", (1.15, "at most 1.15x")),
    ("debugstep", "Debug step: F10 on the main frame, a stopped script, to the Edit pane painted with the new current line",
     "perl's own answer to `n` on its debugger's socket plus 11.1 ms (so that 1.5x of it is 1.5x perl's answer plus one 60 Hz frame)",
     C("DebugStepBench", "BM_Step_Frame", "ours_ms"), C("DebugStepBench", "BM_Step_Frame", "goal_ref_ms"),
     "ms", (1.5, "at most 1.5x perl's answer plus one frame")),
    ("debugstep_perl", "Debug step, as above", "perl's own answer to `n` on its debugger's socket, alone",
     C("DebugStepBench", "BM_Step_Frame", "ours_ms"), C("DebugStepBench", "BM_Step_Frame", "ref_ms"), "ms", None),
    ("request10", "Server request: F6 on the main frame to the Server pane painted with the answer (10 lines) and strip",
     "bare libcurl, new connection, same URL", C("HttpBench", "BM_Request_Frame/10", "ours_ms"),
     C("HttpBench", "BM_Request_Frame/10", "ref_ms"), "ms", (1.3, "at most 1.3x")),
    ("request200", "Server request, as above, an answer of 200 lines (the pane full)",
     "bare libcurl, new connection, same URL", C("HttpBench", "BM_Request_Frame/200", "ours_ms"),
     C("HttpBench", "BM_Request_Frame/200", "ref_ms"), "ms", (1.3, "at most 1.3x")),
    ("request_timing", "Server request (10 lines) with the strip's timing phases read and kept (strip folded)",
     "the same F6 through the frame without the phases", C("HttpBench", "BM_Request_Timing/10", "ours_ms"),
     C("HttpBench", "BM_Request_Timing/10", "ref_ms"), "ms", (1.05, "at most 1.05x")),
    ("startup", "Start-up to the main window's first complete painted frame",
     "bare QMainWindow + QsciScintilla, no web view", lambda: startup("program", "ms"),
     lambda: startup("scintilla", "ms"), "ms", (1.3, "at most 1.3x")),
    ("startup_web", "Start-up to the main window's first complete painted frame",
     "bare QMainWindow with a web view", lambda: startup("program", "ms"),
     lambda: startup("web", "ms"), "ms", None),
    ("idle_rss", "Memory at idle, RSS, the program and its child processes",
     "bare QMainWindow + QsciScintilla", lambda: startup("program", "rss"),
     lambda: startup("scintilla", "rss"), "MB", None),
    ("idle_pss", "Memory at idle, PSS, the program and its child processes",
     "bare QMainWindow + QsciScintilla", lambda: startup("program", "pss"),
     lambda: startup("scintilla", "pss"), "MB", None),
    ("idle_web_rss", "Memory at idle, RSS, the program and its child processes",
     "bare QMainWindow with a web view", lambda: startup("program", "rss"),
     lambda: startup("web", "rss"), "MB", None),
    ("idle_web_pss", "Memory at idle, PSS, the program and its child processes",
     "bare QMainWindow with a web view", lambda: startup("program", "pss"),
     lambda: startup("web", "pss"), "MB", None),
    ("open", "Open a 50 MB EUC-JP script to the main frame's painted Edit pane",
     "read + iconv + bare QsciScintilla set-text + paint", T("TextPaneBench", "BM_Open_Frame"),
     T("TextPaneBench", "BM_Open_Reference_BareScintilla/1"), "ms", (1.2, "at most 1.2x")),
    ("open_plain", "Open a 50 MB EUC-JP script to the main frame's painted Edit pane",
     "the first build's path: read + iconv + bare QPlainTextEdit + paint", T("TextPaneBench", "BM_Open_Frame"),
     T("TextPaneBench", "BM_Open_Reference_PlainTextEdit"), "ms", (0.2, "at least 5x faster")),
    ("open_rss", "Memory the open 50 MB script adds, RSS", "the file's size",
     C("TextPaneBench", "BM_Memory_Frame", "rss_added_MiB"), C("TextPaneBench", "BM_Memory_Frame", "file_MiB"),
     "MB", (4.0, "at most 4x")),
    ("open_pss", "Memory the open 50 MB script adds, PSS", "the file's size",
     C("TextPaneBench", "BM_Memory_Frame", "pss_added_MiB"), C("TextPaneBench", "BM_Memory_Frame", "file_MiB"),
     "MB", (4.0, "at most 4x")),
    ("open_peak", "Peak memory while the 50 MB script opens (VmHWM over the empty state)", "the file's size",
     C("TextPaneBench", "BM_Memory_Frame", "peak_added_MiB"), C("TextPaneBench", "BM_Memory_Frame", "file_MiB"),
     "MB", (3.0, "at most 3x")),
    ("open_peak_bare", "Peak memory while the 50 MB script opens (VmHWM over the empty state)",
     "read + iconv + bare QsciScintilla set-text, its peak", C("TextPaneBench", "BM_Memory_Frame", "peak_added_MiB"),
     C("TextPaneBench", "BM_Memory_Reference_BareScintilla", "peak_added_MiB"), "MB", None),
    ("open_rss_bare", "Memory the open 50 MB script adds, RSS", "bare QsciScintilla holding the same text",
     C("TextPaneBench", "BM_Memory_Frame", "rss_added_MiB"),
     C("TextPaneBench", "BM_Memory_Reference_BareScintilla", "rss_added_MiB"), "MB", None),
    ("open_pss_bare", "Memory the open 50 MB script adds, PSS", "bare QsciScintilla holding the same text",
     C("TextPaneBench", "BM_Memory_Frame", "pss_added_MiB"),
     C("TextPaneBench", "BM_Memory_Reference_BareScintilla", "pss_added_MiB"), "MB", None),
] + [
    (f"replace{n}", f"Replace-all, {n} MB, through the frame to the painted Edit pane", "memchr scan-and-copy",
     T("TextPaneBench", f"BM_ReplaceAll_Frame/{n}"), T("TextPaneBench", f"BM_ReplaceAll_Reference_MemchrCopy/{n}"),
     "ms", (3.0, "at most 3x"))
    for n in (1, 10, 100)
] + [
    (f"replace{n}_bare", f"Replace-all, {n} MB, through the frame to the painted Edit pane",
     "the scan-and-copy taken in by a bare QsciScintilla as one undoable whole-range replacement + paint",
     T("TextPaneBench", f"BM_ReplaceAll_Frame/{n}"),
     T("TextPaneBench", f"BM_ReplaceAll_Reference_BareScintillaTakesCopy/{n}"), "ms", (1.2, "at most 1.2x"))
    for n in (1, 10, 100)
] + [
    ("replace_coloured", "Replace-all, 50 MB Perl script coloured to its end, to the Edit pane painted coloured",
     "the same text in a plain pane, through the frame", T("TextPaneBench", "BM_ReplaceAll_Coloured/50/1"),
     T("TextPaneBench", "BM_ReplaceAll_Coloured/50/0"), "ms", (1.3, "at most 1.3x")),
    ("keypress", "Keypress with 50 MB open, through the window to the painted frame",
     "bare QsciScintilla, its notifications and accessible off", T("TextPaneBench", "BM_Keypress_Frame/0"),
     T("TextPaneBench", "BM_Keypress_Reference_BareScintilla/2/0"), "ms", (1.3, "at most 1.3x")),
    ("keypress_bare", "Keypress with 50 MB open, through the window to the painted frame",
     "bare QsciScintilla as it comes", T("TextPaneBench", "BM_Keypress_Frame/0"),
     T("TextPaneBench", "BM_Keypress_Reference_BareScintilla/0/0"), "ms", None),
    ("compose", "Input-method composition step with 50 MB open",
     "bare QsciScintilla, its notifications and accessible off", T("TextPaneBench", "BM_Keypress_Frame/1"),
     T("TextPaneBench", "BM_Keypress_Reference_BareScintilla/2/1"), "ms", None),
    ("flood", "Run of a 1 GB flood through the main frame, output shown as it comes",
     "the same run shown only at its end", T("LiveOutputBench", "BM_Flood_Live"),
     T("LiveOutputBench", "BM_Flood_FinalOnly"), "ms", (1.2, "at most 1.2x")),
    ("flood_bare", "Run of a 1 GB flood through the main frame, output shown as it comes",
     "bare spawn and read to the end", T("LiveOutputBench", "BM_Flood_Live"),
     T("LiveOutputBench", "BM_Flood_BareRead"), "ms", None),
    ("flood_peak", "Peak memory (RSS) during the 1 GB flood, output shown as it comes",
     "the same run shown only at its end", C("LiveOutputBench", "BM_Flood_Live", "peak_rss_KiB", MB),
     C("LiveOutputBench", "BM_Flood_FinalOnly", "peak_rss_KiB", MB), "MB", (1.05, "the same (at most 1.05x)")),
    ("open_ws", "Open a 50 MB EUC-JP script into the workspace, no paint",
     "read + iconv + setPlainText", T("OpenSaveBench", "BM_Open_Workspace"),
     T("OpenSaveBench", "BM_Open_Reference_ReadIconvSetPlainText"), "ms", None),
    ("save", "Save a 50 MB EUC-JP script", "iconv + write + fsync", T("OpenSaveBench", "BM_Save_Workspace"),
     T("OpenSaveBench", "BM_Save_Reference_IconvWrite"), "ms", None),
    ("find", "Find all, 10 MB (a find press repeated to the end)", "plain exact-case scan",
     T("SearchBench", "BM_FindAll_Ours"), T("SearchBench", "BM_FindAll_Reference_PlainScanExactCase"), "ms", None),
    ("replace_text", "Replace-all's new text, 10 MB", "plain scan",
     T("SearchBench", "BM_ReplaceAll_Ours"), T("SearchBench", "BM_ReplaceAll_Reference_PlainScan"), "ms", None),
    ("stream", "Stream 50 MB into the Edit pane", "setPlainText",
     T("StreamBench", "BM_StreamIn_EditPane"), T("StreamBench", "BM_Reference_SetPlainText"), "ms", None),
    ("blockread", "Block reader, 50 MB EUC-JP", "read + iconv",
     T("FileIoBench", "BM_ReadBlockReaderEuc"), T("FileIoBench", "BM_ReadRawIconv"), "ms", None),
    ("euc_sjis", "EUC-JP to Shift-JIS, 50 MB", "iconv",
     T("CharCodeBench", "BM_EucToSjisBuffer"), T("CharCodeBench", "BM_IconvEucToSjis"), "ms", None),
    ("euc_sjis_copy", "EUC-JP to Shift-JIS, 50 MB", "memcpy",
     T("CharCodeBench", "BM_EucToSjisBuffer"), T("CharCodeBench", "BM_Memcpy"), "ms", None),
    ("sjis_euc", "Shift-JIS to EUC-JP, 50 MB", "memcpy",
     T("CharCodeBench", "BM_SjisToEucBuffer"), T("CharCodeBench", "BM_Memcpy"), "ms", None),
    ("euc_blocks", "EUC-JP to Shift-JIS in 4 KB blocks (half-width aware), 50 MB", "iconv",
     T("CharCodeBench", "BM_EucConverterFromEuc"), T("CharCodeBench", "BM_IconvEucToSjis"), "ms", None),
    ("store", "Open a settings store of 100,000 values", "plain read of the file",
     T("StoreBench", "BM_OpenLargeStore"), T("StoreBench", "BM_ReferenceReadLargeStore"), "ms", None),
    # The history
    ("history_run", "F5 of a tiny script (`perl -wc`) to the painted Run pane, the run kept in the history",
     "the same F5 with the history off", C("HistoryBench", "BM_HistoryRun_Frame", "ours_ms"),
     C("HistoryBench", "BM_HistoryRun_Frame", "ref_ms"), "ms", (1.05, "at most 1.05x")),
    ("history_panel", "表示 → 履歴 with 1,000 entries to the panel's list painted (the panel made afresh)",
     "the goal, 100 ms", C("HistoryBench", "BM_HistoryPanel_Frame", "ours_ms"),
     C("HistoryBench", "BM_HistoryPanel_Frame", "goal_ms"), "ms", (1.0, "at most 100 ms")),
    ("history_panel_bare", "表示 → 履歴 with 1,000 entries to the panel's list painted (the panel made afresh)",
     "one SQLite query + a bare QTreeWidget filled and painted", C("HistoryBench", "BM_HistoryPanel_Frame", "ours_ms"),
     C("HistoryBench", "BM_HistoryPanel_Frame", "ref_ms"), "ms", None),
    ("history_whole", "すべて表示 of a 64 MB Shift-JIS run output to its window painted",
     "SQLite read + iconv + bare QsciScintilla set-text + paint", C("HistoryBench", "BM_WholeOutput_Frame", "ours_ms"),
     C("HistoryBench", "BM_WholeOutput_Frame", "ref_ms"), "ms", (1.2, "at most 1.2x")),
]

# Where the time goes, for a goal that is missed: what the program does that the bare reference
# does not, as found by taking the path apart.
WHERE = {
    "run": "No waits or poll intervals are on the path (the key to the spawn is about 0.2 ms, "
           "the worker wakes 25 us after it). While perl runs, the window thread does about 3 ms "
           "of work on the same cores (the pane change's immediate full repaint, the toolbar "
           "states, the waiting line's paint), which makes perl itself about 0.3 ms slower than "
           "the bare spawn. After perl ends: the reap about 0.05 ms, the queued hand-off 0.06 ms, "
           "QScintilla clearing the waiting line 0.2 to 0.3 ms, the output and strip set 0.07 ms, "
           "QScintilla painting the viewport 0.3 ms and the strip's paint (text shaping) 0.2 ms.",
    "debugstep": "Past perl's answer: the worker thread's hand-off through the window gate, the "
                 "Edit pane's marker moved and its two lines repainted, the status bar's text "
                 "and the commands' states.",
    "request10": "The transfer takes as long as bare libcurl's (the request's thread, kept "
                 "waiting from the last request, starts 0.1 ms after the key); what is added is "
                 "the window thread's: the Server pane selected, laid out and repainted at once "
                 "while the request runs, then one hand-off with the text and the strip, filling "
                 "the pane about 0.4 ms and QScintilla painting the viewport about 1 ms even for "
                 "10 lines, the strip's paint beside it.",
    "request200": "As for the short answer, with a pane full of text to paint: measured alone, "
                  "the text's paint takes about 1.4 ms and the frame's paint after text and strip "
                  "are set 2.5 ms or more on this machine.",
    "startup": "Before main the program now loads about as much as the bare window (the web "
               "engine and libcurl come at the first page and the first request). The rest is the "
               "main frame's making: Qt's font work for the panes' fonts (fontconfig building "
               "fallback lists for each family asked for, about 6 ms offscreen, and FreeType "
               "opening the CJK fonts, about 3 ms), the hidden Settings, Run and Server panes "
               "(about 1.5 ms), the image plugins Qt's toolbar loads (about 1.5 ms) and, under X, "
               "the toolbar's icon-theme lookups (about 4 ms). "
               "The image plugins come from Qt itself: each toolbar's extension button takes its "
               "arrow from the style, whose icon asks every image plugin whether it reads the "
               "file. Before the application object, the display check connects to the X server "
               "once, as Qt then does again.",
    "open": "Reading, the EUC-JP to CP932 to UTF-8 steps at the widget's edge, the widget's "
            "own line index and the Perl colouring of what is shown; the panes' position index "
            "is counted in chunks as the text goes in.",
    "open_plain": "See the figure above: the same open, against the first build's path.",
    "open_rss": "Scintilla keeps one style byte per text byte beside the UTF-8 text, and its "
                "undo history and line index.",
    "open_pss": "As for RSS.",
    "open_peak": "The file's bytes are let go once the widget has read them, but the widget's "
                 "UTF-8 pieces (1.16x the file here) are all made before the widget takes them "
                 "in, and Scintilla's room for the whole text is made at once and filled with "
                 "zeros, for the text and for its styles (2.3x): both are alive together for a "
                 "moment. Handing each piece over as it is made is not enough while the whole "
                 "file is held: the file would have to be read, converted and handed over in "
                 "blocks into room sized beforehand, which costs the open a pass more.",
    "replace1": "The widget taking the text in as one whole-range replacement in one undo step: "
                "the old and the new text copied into the undo history, the widget's line index "
                "rebuilt, the styles reset (the bare widget taking the same copy is in the table beside it); the 1 MB point also carries the "
                "paint's fixed cost.",
    "replace10": "As at 1 MB: the widget's whole-range replacement, its undo copy and its "
                 "indexes, not the making of the new text.",
    "replace100": "As at 10 MB; the plain copy's fresh buffer costs it page faults too, so the "
                  "ratio is lower.",
    "replace_coloured": "The lines on screen are lexed at once, from a little above them; the "
                        "colouring of the whole text from the top starts after that paint, in "
                        "idle time. What is left is the lexer's share of the paint and the "
                        "whole-range replacement's notices to it.",
    "keypress": "The frame's status bar (the line and column indicator laid out and painted "
                "again), the Perl colouring of the line and the two margins.",
    "flood": "Each live delivery converts the head the pane keeps and paints it; on a busy "
             "machine the two ways' spreads overlap.",
    "flood_peak": "The live text is a copy of the head the Run pane keeps, made at each delivery.",
    "history_run": "What recording adds on the window's path is small (the entry's settings are "
                   "read from the fields either way, the output is copied beside the pane's head, "
                   "the entry is handed to the writer after the pane has its text); the SQLite "
                   "transaction runs on the writer thread, at a lower priority, while the pane "
                   "paints, and on a busy machine the two sides' spreads overlap.",
    "history_whole": "Reading the 64 MB body from SQLite, the CP932 to UTF-8 conversion at the "
                     "widget's edge and the widget's line index for the whole text.",
}


def startup_stages():
    """The program's start-up stages and libraries against the bare window's, when given."""
    parts = []
    for label, name in (("its libraries loaded and main() running", "main_ms"),
                        ("the QApplication made", "app_ms"), ("the main frame made", "frame_ms")):
        v = counter("StartupBench", "BM_Startup_Program", name)
        if v:
            parts.append(f"{label} at {statistics.median(v):.1f} ms")
    ours = counter("StartupBench", "BM_Startup_Program", "libraries")
    bare = counter("StartupBench", "BM_Startup_Reference_BareScintilla", "libraries")
    text = ("Stages of the program: " + ", ".join(parts) + ".") if parts else ""
    if ours and bare:
        text += f" It maps {statistics.median(ours):.0f} shared libraries, the bare window {statistics.median(bare):.0f}."
    return text


# Measured parts of a missed figure's time, from counters its benchmark gives.
DETAIL = {"startup": startup_stages}


def machine():
    path = os.path.join(FOLDER, "machine.txt")
    info = {}
    if os.path.exists(path):
        for line in open(path):
            k, _, v = line.strip().partition(" ")
            info[k] = v
    return info


def main():
    info = machine()
    rows, missed, met, absent = [], [], [], []
    for fid, what, ref_name, ours_f, ref_f, unit, goal in FIGURES:
        ours, ref = S(ours_f()), S(ref_f())
        if not ours.ok() or not ref.ok() or ref.median() <= 0:
            absent.append(what + ", against " + ref_name)
            continue
        ratio = ours.median() / ref.median()
        if fid.startswith("startup") and ours.note:
            what += " (here: to the first paint event of any widget, as this build's start-up benchmark takes it)"
        if goal is None:
            verdict, goal_text = "-", "none"
        else:
            goal_text = goal[1]
            verdict = "met" if ratio <= goal[0] else "**missed**"
            (met if ratio <= goal[0] else missed).append((fid, what, ref_name, ours, ref, ratio, unit, goal_text))
        rows.append((what, ours.text(unit), ref_name, ref.text(unit), f"{ratio:.2f}", goal_text, verdict))

    print("# Performance")
    print()
    print("Written whole by `bash scripts/bench.sh` (`scripts/bench_report.py` over the results in")
    print("`build/benchmarks/results`); do not edit by hand. Every figure is the program's measurement")
    print("beside its bare reference in the same run, with at least five repetitions where the")
    print("benchmark takes them: the median, and in brackets the spread (lowest to highest) and the")
    print("number of repetitions. Ratio = the program's median / the reference's median (below 1 is")
    print("faster or smaller). The run, request and text-pane figures go through the real main frame")
    print("(`CMainFrame`, offscreen) and its real panes, a key pressed through the window and Qt's own")
    print("event loop left to run until the pane has painted the final text and strip; the run and")
    print("request benchmarks take the program and the reference in turns in each repetition, the")
    print("text panes' repetitions are interleaved at random with their references'.")
    print()
    where = ", ".join(f"{k} {info[k]}" for k in ("kernel", "compiler") if k in info)
    print(f"Recorded {info.get('date', 'at an unknown date')} on {info.get('cores', '?')} cores"
          f" shared with other work (load {info.get('load_before', '?')} before,"
          f" {info.get('load_after', '?')} after; the whole run took about {info.get('minutes', '?')} minutes)"
          f"{'; ' + where if where else ''}; Qt {info.get('qt', '?')}, QScintilla {info.get('qscintilla', '?')}.")
    print()
    print(f"Goals: {len(met)} met, {len(missed)} missed"
          + (f" ({', '.join(m[0] for m in missed)})" if missed else "") + ".")
    print()
    print("| Measurement | Program: median (spread, n) | Reference | Reference: median (spread, n) | Ratio | Goal | Verdict |")
    print("|---|---|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    if missed:
        print()
        print("## Missed goals: where the time goes")
        print()
        for fid, what, ref_name, ours, ref, ratio, unit, goal_text in missed:
            extra = ours.median() - ref.median()
            print(f"- **{what}** against {ref_name}: {ours.median():.2f} {unit} against"
                  f" {ref.median():.2f} {unit}, {ratio:.2f}x (goal {goal_text}), {extra:.2f} {unit} more."
                  f" {WHERE.get(fid, 'Not taken apart yet.')}"
                  + (" " + DETAIL[fid]() if fid in DETAIL and DETAIL[fid]() else ""))
    if absent:
        print()
        print("## Not run")
        print()
        print("These figures' benchmarks did not run or did not give them in this run (see the logs in")
        print("`build/benchmarks/results`):")
        print()
        for a in absent:
            print(f"- {a}")


if __name__ == "__main__":
    main()

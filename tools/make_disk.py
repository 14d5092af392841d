#!/usr/bin/env python3
"""Writes the sample driver disk into disk/ (or the directory given).

Every file is sample data made for this project: the texts describe the layout of a driver
disk for the TORV2 card, and the "driver" files are short placeholders, not real drivers.
Texts are written in code page 437 with CR LF line ends.
"""
import os
import sys

SAMPLE_NOTE = "Sample data of the TORV2 Drivers Utility: not a real driver."


def text_bytes(lines, control_z=False):
    data = "".join(line + "\r\n" for line in lines).encode("cp437")
    return data + (b"\x1a" if control_z else b"")


def driver_bytes(name, description):
    """A small placeholder driver: a text header, then a deterministic table of bytes."""
    header = f"TORV2 {name}: {description}\r\n{SAMPLE_NOTE}\r\n".encode("cp437") + b"\x1a"
    seed = sum(name.encode("ascii"))
    table = bytes((seed * 7 + i * 13) & 0xFF for i in range(96))
    return header + table


ROOT_README = [
    "« AVAILABLE DRIVERS ────────────────────────────────────────────────",
    "  Microsoft Word 5.0 ........ SCREEN.VID (800x600 and 1024x768)",
    "  WordPerfect 5.0 / 5.1 ..... *.WPD, *.VRS (132 columns, 1024x768)",
    "  Lotus 1-2-3 2.X / 3.0 ..... *.DRV, *.VBD, *.DDF, *.DLD",
    "  WordStar .................. MAKE.BAT, 25, 43 (25 and 43 lines)",
    "  GEM / Ventura ............. SDT8600.VGA, SDT1024.VGA",
    "  AutoCAD 386 / ADI ......... see ACAD386 and ACADDLD",
    "» END OF AVAILABLE DRIVERS",
    "« COMPATIBLE DRIVERS ───────────────────────────────────────────────",
    "  Microsoft Windows 3.0 ..... use the 800x600 16-colour driver",
    "  Framework II / III ........ use the VGA driver of the setup program",
    "  OS/2 1.2 .................. standard VGA driver",
    "  AutoShade ................. use the ACAD386 driver",
    "» END OF COMPATIBLE DRIVERS",
    "",
    "                    TORV2 DRIVER DISK - GENERAL NOTES",
    "                    (sample text of the Drivers Utility)",
    "",
    "This disk holds the drivers of the TORV2 VGA card for popular applications, the",
    "Drivers Utility that installs them, and the SETMODE.EXE mode switching program in",
    "the UTILITY directory.",
    "",
    "FRAMEWORK",
    "─────────",
    "Framework II and Framework III install their screen drivers with their own setup",
    "programs.  Run the setup program of your Framework version, choose the VGA driver,",
    "and select the 800x600 or 1024x768 resolution when the setup program asks for it.",
    "",
    "GENERAL NOTES",
    "─────────────",
    "1. Always work from a copy of this disk, never from the original.",
    "2. Files whose names end in ._ are still compressed.  Run the decompression",
    "   program before you view or copy them.",
    "3. The extended modes need a monitor that can display them; check the refresh",
    "   settings shown under VIDEO STATUS before you select a 1024x768 mode.",
    "4. The update notes in UPDATE.DRV list the changes since the last disk.",
    "",
    "End of README.",
]

UPDATE_DRV = [
    "TORV2 DRIVER DISK - UPDATE NOTES (sample text)",
    "",
    "Version 1.10",
    "  * Drivers Utility: DIRECTORY screen pages after 110 names.",
    "  * WordPerfect 5.1: new 1024x768 VRS driver T21024GR.VRS.",
    "  * Lotus 3.0: INSTALL.DDF now lists the 132-column modes.",
    "",
    "Version 1.00",
    "  * First release of the driver disk.",
]


def app_readme(title, paragraphs):
    lines = [f"TORV2 DRIVERS FOR {title}", "═" * (len(title) + 18), "(sample text of the Drivers Utility)", ""]
    for p in paragraphs:
        lines.extend(p)
        lines.append("")
    return lines


WINDOWS_README = app_readme("MICROSOFT WINDOWS", [
    ["The Windows setup program installs the display driver.  Start SETUP from the",
     "Windows directory, choose 'Display', and select the TORV2 800x600 driver when",
     "setup prompts you for the driver disk."],
    ["Use the 640x480 driver when your monitor cannot show 800x600 at 56 Hz."],
])

ACAD386_README = app_readme("AUTOCAD 386", [
    ["Run the Install program of AutoCAD 386 and choose the display driver from this",
     "directory.  The driver supports 800x600 and 1024x768 in 16 colours."],
])

ACADDLD_README = app_readme("AUTOCAD ADI (DLD)", [
    ["The ADI driver is loaded before AutoCAD starts.  Copy it into the AutoCAD",
     "directory with the Install program and add it to your start-up batch file."],
])

GEMVP_README = app_readme("GEM AND VENTURA PUBLISHER", [
    ["SDT8600.VGA is the 800x600 driver and SDT1024.VGA the 1024x768 driver.",
     "GEM needs one of them in GEMAPPS\\GEMSYS; Ventura uses both."],
    ["After copying, run the GEM setup program and select the new screen driver."],
])

FRAMEWK_README = app_readme("FRAMEWORK", [
    ["The Framework notes are in the README of the disk's root directory."],
])

WORD50_README = app_readme("MICROSOFT WORD 5.0", [
    ["SCREEN.VID replaces the screen driver of Word 5.0.  Rename the SCREEN.VID in",
     "your Word directory before you copy this one, so that you can go back to it."],
    ["Word then offers 80x60 and 100x37 text screens in its Options menu."],
])

LOTUS2X_README = app_readme("LOTUS 1-2-3 RELEASE 2.X", [
    ["TORVGR.DRV and the other .DRV files are screen drivers for Release 2.01 and 2.2.",
     "Copy them to the Lotus directory and run the Install program; choose",
     "'Change Selected Equipment' and then the TORV2 text or graphics display."],
    ["The 132-column text modes need a driver set with the 132 in its name."],
    ["If the screen stays blank after Install, start 1-2-3 with the standard VGA",
     "driver set and run Install again."],
    ["Files on this disk:",
     "\tTORVGR.DRV\tgraphics, 800x600",
     "\tTORV132.DRV\ttext, 132 columns",
     "\tTORV80.DRV\ttext, 80 columns, 60 lines"],
    ["Known problems:",
     "1. Release 2.01 limits the width of a graph to 640 points; the driver centres it.",
     "2. The print preview shows 16 colours only.",
     "3. Some memory-resident programs switch the card back to 80x25; restart 1-2-3."],
])

LOTUS30_README = app_readme("LOTUS 1-2-3 RELEASE 3.0", [
    ["WARNING: copying the drivers replaces INSTALL.DDF in your Lotus directory.",
     "Rename the original INSTALL.DDF first."],
    ["VGAS31CC.VBD is the screen driver, the .DDF files describe the display to the",
     "Install program and the .DLD files are the driver libraries."],
])

WORDSTAR_README = app_readme("WORDSTAR", [
    ["MAKE.BAT prepares WordStar for the 25-line and 43-line screens.  The files 25",
     "and 43 hold the screen settings; SETMODE.EXE switches the card's mode."],
    ["Run MAKE from your WordStar directory after the copy."],
])

OS2_README = app_readme("OS/2", [
    ["OS/2 1.2 runs on the TORV2 with its standard VGA driver.  No driver of this",
     "disk needs to be installed."],
])


def wordperfect_readme():
    """The long README: well over 100 lines, some wider than 74 characters, a few tabs."""
    lines = app_readme("WORDPERFECT 5.0 AND 5.1", [
        ["This directory holds the TORV2 drivers for WordPerfect 5.0 (the .WPD files) and for",
         "WordPerfect 5.1 (the .VRS files).  The Drivers Utility copies all files of one version",
         "into the WordPerfect directory that you type; afterwards select the driver in",
         "WordPerfect with Shift-F1 (Setup), Display, Graphics Screen Type."],
    ])
    drivers = [
        ("T28X6GR.WPD", "5.0", "800x600", "16 colours", "graphics and print preview"),
        ("T21024GR.WPD", "5.0", "1024x768", "16 colours", "graphics and print preview"),
        ("T2132TX.WPD", "5.0", "132x25", "text", "text screen, 132 columns"),
        ("T21024GR.VRS", "5.1", "1024x768", "16 colours", "graphics and print preview"),
        ("T28X6GR.VRS", "5.1", "800x600", "16 colours", "graphics and print preview"),
        ("T2132TX.VRS", "5.1", "132x43", "text", "text screen, 132 columns, 43 lines"),
    ]
    lines.append("DRIVER FILES")
    lines.append("────────────")
    lines.append("File\t\tVersion  Resolution  Colours     Use")
    for name, version, resolution, colours, use in drivers:
        lines.append(f"{name:<14}  {version:<7}  {resolution:<10}  {colours:<10}  {use}")
    lines.append("")
    for name, version, resolution, colours, use in drivers:
        lines.append(f"{name}")
        lines.append("─" * len(name))
        lines.append(f"The {name} driver gives WordPerfect {version} a {resolution} screen in {colours} for the {use}.")
        lines.append(f"Select it in WordPerfect {version} under Setup, Display, Graphics Screen Type, and press")
        lines.append("Enter on its name.  The driver needs at least 512 KB of video memory for the")
        lines.append("1024x768 modes; with 256 KB only the 800x600 and text modes can be selected.")
        lines.append("If the monitor loses synchronisation, press F7 twice to leave the preview and")
        lines.append("select a lower resolution, or check the refresh settings under VIDEO STATUS.")
        lines.append("")
    lines.append("QUESTIONS AND ANSWERS")
    lines.append("─────────────────────")
    qa = [
        ("The preview shows the page in two colours only.",
         "The driver of the other WordPerfect version was selected; 5.0 needs a .WPD driver and 5.1 a .VRS driver."),
        ("The cursor disappears in the 132-column text mode.",
         "Some memory-resident programs reset the cursor shape; load them after WordPerfect has started."),
        ("The screen flickers at 1024x768.",
         "The monitor runs the interlaced mode; select the non-interlaced setting with SETMODE if the monitor can show it."),
        ("WordPerfect reports that the driver file is not found.",
         "Copy the driver into the directory that holds WP.EXE, or name its directory under Setup, Location of Files."),
        ("Characters in the print preview look cut off at the right.",
         "Use the 1024x768 driver: the 800x600 driver shows the page at a smaller scale."),
    ]
    for number, (question, answer) in enumerate(qa, 1):
        lines.append(f"Q{number}.\t{question}")
        lines.append(f"A{number}.  {answer}")
        lines.append("")
    lines.append("TABLE OF SCREEN MODES")
    lines.append("─────────────────────")
    modes = [("54h", "132x43", "text"), ("55h", "132x25", "text"), ("58h", "800x600", "16 colours"),
             ("5Dh", "1024x768", "16 colours"), ("5Ch", "640x480", "256 colours"), ("5Eh", "800x600", "256 colours")]
    for mode, resolution, colours in modes:
        lines.append(f"  Mode {mode}   {resolution:<9} {colours:<11} used by the drivers of this directory where listed above")
    lines.append("")
    for i in range(1, 31):
        lines.append(f"Note {i:2}: keep a copy of the original WordPerfect driver file before replacing it ({i} of 30).")
    lines.append("")
    lines.append("End of the WordPerfect README.")
    return lines


def disk_files():
    files = {
        "README": text_bytes(ROOT_README),
        "UPDATE.DRV": text_bytes(UPDATE_DRV, control_z=True),
        "WINDOWS/README": text_bytes(WINDOWS_README),
        "ACAD386/README": text_bytes(ACAD386_README),
        "ACADDLD/README": text_bytes(ACADDLD_README),
        "GEMVP/README": text_bytes(GEMVP_README),
        "FRAMEWK/README": text_bytes(FRAMEWK_README),
        "WORD50/README": text_bytes(WORD50_README),
        "WP/README": text_bytes(wordperfect_readme()),
        "LOTUS2X/README": text_bytes(LOTUS2X_README),
        "LOTUS30/README": text_bytes(LOTUS30_README),
        "WORDSTAR/README": text_bytes(WORDSTAR_README),
        "OS2/README": text_bytes(OS2_README),
        "WORD50/SCREEN.VID": driver_bytes("SCREEN.VID", "Word 5.0 screen driver"),
        "WORDSTAR/MAKE.BAT": text_bytes([
            "@ECHO OFF",
            "REM " + SAMPLE_NOTE,
            "REM Prepares WordStar for the 25-line and 43-line screens.",
            "ECHO Copy 25 and 43 into the WordStar directory, then run SETMODE.",
        ]),
        "WORDSTAR/25": driver_bytes("25", "WordStar 25-line screen settings"),
        "WORDSTAR/43": driver_bytes("43", "WordStar 43-line screen settings"),
        "GEMVP/SDT8600.VGA": driver_bytes("SDT8600.VGA", "GEM/Ventura 800x600 driver"),
        "GEMVP/SDT1024.VGA": driver_bytes("SDT1024.VGA", "GEM/Ventura 1024x768 driver"),
        "UTILITY/SETMODE.EXE": driver_bytes("SETMODE.EXE", "stand-in for the mode switching program"),
    }
    for name in ("T28X6GR.WPD", "T21024GR.WPD", "T2132TX.WPD"):
        files["WP/" + name] = driver_bytes(name, "WordPerfect 5.0 driver")
    for name in ("T21024GR.VRS", "T28X6GR.VRS", "T2132TX.VRS"):
        files["WP/" + name] = driver_bytes(name, "WordPerfect 5.1 driver")
    for name in ("TORVGR.DRV", "TORV132.DRV", "TORV80.DRV"):
        files["LOTUS2X/" + name] = driver_bytes(name, "Lotus 1-2-3 2.X driver")
    for name in ("VGAS31CC.VBD", "VGAS31CM.VBD"):
        files["LOTUS30/" + name] = driver_bytes(name, "Lotus 1-2-3 3.0 screen driver")
    for name in ("INSTALL.DDF", "TORV.DDF"):
        files["LOTUS30/" + name] = driver_bytes(name, "Lotus 1-2-3 3.0 display description")
    for name in ("TORV31.DLD", "TORV31G.DLD"):
        files["LOTUS30/" + name] = driver_bytes(name, "Lotus 1-2-3 3.0 driver library")
    return files


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "disk")
    for name, data in sorted(disk_files().items()):
        path = os.path.join(target, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

// HELP: every command with its switches; "COMMAND /?" (or HELP COMMAND): one command's usage.
#include <string>
#include <string_view>

#include "platform/shell/interpreter.h"

namespace dos {

namespace {

// One row of the help table. The members are views of string literals, which last for the whole
// run, so a row owns nothing and the table can be a compile-time constant. Text built at run time
// must not be put here, as the view would outlive it.
struct CommandHelp {
    // Exactly one blank between names: a second one would make an empty name, which an empty
    // command would match. Upper case, since the comparison is exact.
    std::string_view names;  // the command and its other names, blank-separated
    // Without a line feed, which help() adds. The description starts after 24 characters, so that
    // the list lines up; only DIR's longer switch list pushes its own further right.
    std::string_view line;   // its line in HELP's list
    // Printed as it stands, so it carries all its line feeds, the last one included.
    std::string_view usage;  // what COMMAND /? shows
};

// The order here is the order of HELP's list and nothing else depends on it: the lookup goes
// through the rows from the top, so they need not be sorted (PROMPT stands before PRINT). A name
// belongs in one row only, because the first row that has it wins. A new row shows up in the list
// and in the usage lookup without further change.
constexpr CommandHelp COMMANDS[] = {
    {"CD CHDIR", "CD [d:][path]           Shows or changes the current directory (also CHDIR)",
     "Shows the name of the current directory or changes it.\n\n"
     "CD [drive:][path]\nCHDIR [drive:][path]\nCD ..\n\n"
     "  ..   Changes to the directory above.\n\n"
     "CD drive: shows the current directory of that drive;\nCD alone shows the current drive and directory.\n"},
    {"CLS", "CLS                     Clears the screen", "Clears the screen.\n\nCLS\n"},
    {"COPY", "COPY src [dest]         Copies or joins files (a+b); CON, PRN ... as devices",
     "Copies one or more files to another place, or joins files into one.\n\n"
     "COPY [/A | /B] source [/A | /B] [+ source [/A | /B] [+ ...]] [destination [/A | /B]]\n\n"
     "  source       The file or files to copy (wildcards * and ?), a directory, or a device.\n"
     "  destination  A directory, a file name, a renaming pattern (*.BAK), or a device.\n"
     "  /A           An ASCII text file: a source ends at its first Ctrl-Z, a destination\n"
     "               gets one Ctrl-Z at its end.\n"
     "  /B           A binary file: copied whole, nothing added.\n"
     "  /V           Accepted; every copy is written whole or not at all.\n\n"
     "A switch holds for the file before it and the files after it. A + between sources, or\n"
     "wildcards with one file as the destination, join the files (as ASCII unless /B is given);\n"
     "without a destination the files are joined into the first.\n"
     "COPY CON NAME makes a file of the lines typed; end them with Ctrl-Z or F6 and Enter.\n"
     "COPY NAME PRN prints a file.\n"},
    {"DATE", "DATE [date]             Shows the date",
     "Shows the date of the machine's clock.\n\nDATE [mm-dd-yy]\n\n"
     "The clock follows the host's: a new date is checked but not set.\n"},
    {"DEL ERASE", "DEL name                Deletes files (also ERASE; wildcards allowed)",
     "Deletes one or more files.\n\nDEL [drive:][path]filename\nERASE [drive:][path]filename\n\n"
     "Wildcards * and ? name several files; *.* asks first.\n"},
    {"DIR", "DIR [path] [/W /P /A /O /S /B]  Lists the files of a directory",
     "Lists the files and subdirectories of a directory.\n\n"
     "DIR [drive:][path][filename] [/P] [/W] [/A[[:]attributes]] [/O[[:]order]] [/S] [/B]\n\n"
     "  /P  Pauses after each screenful.\n"
     "  /W  Wide list: five names a line.\n"
     "  /A  Files with these attributes (all files when none are given):\n"
     "      D directories  H hidden  S system  R read-only  A archive  - before one: not\n"
     "  /O  In this order (/O alone: directories first, then by name):\n"
     "      N name  E extension  S size  D date and time  G directories first  - before one: reversed\n"
     "  /S  The subdirectories as well.\n"
     "  /B  Bare names only.\n\n"
     "The DIRCMD variable gives switches that come first (SET DIRCMD=/O /P); /-P and the like\n"
     "switch one off again.\n"},
    {"ECHO", "ECHO [ON | OFF | text]  Shows a line of text, or switches the prompt off or on",
     "Shows a line of text, or switches the prompt on or off.\n\n"
     "ECHO [ON | OFF]\nECHO [text]\n\n"
     "ECHO alone shows whether ECHO is on. ECHO OFF hides the prompt; ECHO ON shows it again.\n"
     "A @ before a command keeps that line from being echoed.\n"},
    {"EXIT", "EXIT                    Leaves the command interpreter",
     "Leaves the command interpreter and goes back to the program that started it.\n\nEXIT\n"},
    {"EXPAND", "EXPAND src [dest]       Expands a compressed file (README._ -> README)",
     "Expands a compressed file (the \"._\" names of the driver disk).\n\n"
     "EXPAND source [destination]\n\n"
     "Without a destination, or with a directory, the file gets back its full name.\n"},
    {"HELP", "HELP [command]          Shows this list, or one command's usage",
     "Shows the list of commands, or the usage of one.\n\nHELP [command]\ncommand /?\n"},
    {"MD MKDIR", "MD path                 Makes a directory (also MKDIR)",
     "Makes a directory.\n\nMD [drive:]path\nMKDIR [drive:]path\n"},
    {"MORE", "MORE [< name]           Shows text a screenful at a time",
     "Shows text a screenful at a time, waiting for a key after each (\"-- More --\").\n\n"
     "MORE < [drive:][path]filename\ncommand | MORE\nMORE [drive:][path]filename\n"},
    {"PATH", "PATH [folders]          Shows or sets the search path for commands",
     "Shows or sets the folders searched for commands.\n\n"
     "PATH [[drive:]path[;...]]\nPATH ;\n\n"
     "PATH alone shows the search path; PATH ; clears it. Programs found on it are named,\n"
     "but DOS programs cannot run on this system: only the commands listed by HELP run.\n"},
    {"PROMPT", "PROMPT [text]           Changes the command prompt",
     "Changes the command prompt.\n\nPROMPT [text]\n\n"
     "  $P  current drive and directory    $G  >    $L  <    $B  |    $Q  =    $$  $\n"
     "  $N  current drive                  $D  date           $T  time\n"
     "  $V  version                        $_  new line       $E  Escape   $H  Backspace\n\n"
     "PROMPT alone goes back to the standard prompt ($P$G).\n"},
    {"PRINT", "PRINT name              Sends a file to the printer",
     "Sends a text file to the host's printer spooler.\n\nPRINT [drive:][path]filename\n"},
    {"RD RMDIR", "RD path                 Removes an empty directory (also RMDIR)",
     "Removes an empty directory.\n\nRD [drive:]path\nRMDIR [drive:]path\n"},
    {"REM", "REM [text]              A remark: does nothing",
     "Records a remark; the line does nothing.\n\nREM [text]\n"},
    {"REN RENAME", "REN name newname        Renames files (also RENAME; wildcards allowed)",
     "Renames a file or files within their directory.\n\n"
     "REN [drive:][path]filename newname\nRENAME [drive:][path]filename newname\n\n"
     "Wildcards rename several files: REN *.TXT *.BAK\n"},
    {"SET", "SET [name=[value]]      Shows or sets the environment",
     "Shows, sets or removes variables of the environment.\n\nSET [name=[value]]\n\n"
     "SET alone lists them; SET name= removes one. DIRCMD holds DIR's own switches.\n"},
    {"TIME", "TIME [time]             Shows the time",
     "Shows the time of the machine's clock.\n\nTIME [hh:mm[:ss[.xx]][a|p]]\n\n"
     "The clock follows the host's: a new time is checked but not set.\n"},
    {"TYPE", "TYPE name [name...]     Shows text files",
     "Shows the contents of text files.\n\nTYPE [drive:][path]filename [...]\n\n"
     "Wildcards name several files; Ctrl-C stops.\n"},
    {"VER", "VER                     Shows the version", "Shows the version of the command interpreter.\n\nVER\n"},
    {"VOL", "VOL [d:]                Shows the volume label of a drive",
     "Shows the volume label of a drive.\n\nVOL [drive:]\n"},
};

// What has no row of its own in the table: changing the drive, redirection, device names and
// editing keys. It is therefore seen only in the full list, and usage() finds nothing for it. It
// follows the last row directly, whose line feed is already there.
constexpr std::string_view HELP_FOOTER =
    "X:                      Makes drive X the current drive\n"
    "\n"
    "command > name   writes the output into a file\n"
    "command >> name  adds the output to the end of a file\n"
    "command < name   reads the input from a file\n"
    "command | MORE   hands the output to the next command\n"
    "CON NUL PRN LPT1-LPT3 AUX COM1-COM4 are devices, not files.\n"
    "F1 and F3 copy the last line, Up and Down recall the lines before,\n"
    "Esc drops the line, Ctrl-C stops a command.\n";

// Compares the command with each whole name in turn, never with a part of one. For "REN RENAME"
// and the command RENAME, the first round compares REN, drops four characters and leaves "RENAME",
// which matches; RENA would match neither. Letter case counts, so the caller must give the command
// in upper case.
bool named(std::string_view names, std::string_view command) {
    while (!names.empty()) {
        size_t blank = names.find(' ');
        // With no blank left, the count is npos and substr takes all that remains, so the last or
        // only name needs no case of its own.
        if (names.substr(0, blank) == command) return true;
        // Must come before the step below: npos + 1 wraps round to 0, nothing would be removed and
        // the loop would never end.
        if (blank == std::string_view::npos) break;
        // The blank goes with the name before it. As it was found inside the view, this removes at
        // most the whole view, and the loop then ends on the empty rest.
        names.remove_prefix(blank + 1);
    }
    return false;
}

}  // namespace

// Gathers the whole list into one string and prints it with a single call. It cannot fail for want
// of a match, so its status is always 0.
int CommandInterpreter::help() {
    std::string text;
    for (const CommandHelp& c : COMMANDS) {
        text += c.line;
        text += '\n';
    }
    text += HELP_FOOTER;
    print(text);
    return 0;
}

// Takes the bare command name, without its /? or other arguments, as a text with a blank in it
// equals no name. Any name of a row will do: CHDIR gives the same text as CD. The result tells the
// caller whether a usage was printed.
bool CommandInterpreter::usage(const std::string& command) {
    for (const CommandHelp& c : COMMANDS)
        if (named(c.names, command)) {
            print(c.usage);
            return true;
        }
    // Nothing has been printed here, so the caller is free to answer an unknown name in its own
    // way. An empty command ends here too, since no row holds an empty name.
    return false;
}

}  // namespace dos

/*
 * Interprets the programs' command lines and supplies their help and version texts; it returns
 * strings and prints nothing. InfoText looks for a help or version request in the first argument
 * alone. ParseDoorCommandLine takes the leading options one by one through OptionValue and
 * TakeSettingOption, which share its index and move it past whatever they accept. What is left
 * from the first other word on becomes a single argument string.
 */
#include "common/program_info.h"

namespace sgpt {

std::optional<InfoRequest> InfoRequestOf(int argc, const char* const* argv) {
  // Must come before argv[1] is read; it also covers an empty argument vector.
  if (argc < 2) return std::nullopt;
  // A request counts only as the first argument: "LOCAL --help" gives nothing here. The
  // string_view makes the comparisons below compare text, not pointers.
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return InfoRequest::kHelp;
  if (first == "--version") return InfoRequest::kVersion;
  return std::nullopt;
}

namespace {

// The value of option `name` at argv[*at] ("--name VALUE" or "--name=VALUE"),
// *at moved past it; nothing when argv[*at] is not that option. A missing
// value ends the command line.
std::optional<std::string> OptionValue(std::string_view name, int argc,
                                       const char* const* argv, int* at) {
  // The caller must ensure *at is below argc. When the option does not match, *at stays put, so
  // other names can be tried on the same word.
  const std::string_view argument = argv[*at];
  if (argument == name) {
    if (*at + 1 >= argc) {
      *at = argc;
      // An empty string, not nullopt: the option was recognised but has no value. With *at at
      // argc, the caller's loop stops as well.
      return std::string();
    }
    *at += 2;
    // *at is already past both words, so the value lies one back: from 1 it moves to 3 and argv[2]
    // is returned. That word is taken whatever it looks like, even if it begins with dashes.
    return std::string(argv[*at - 1]);
  }
  // The character after the name must be '=', so a longer option sharing the prefix is not
  // mistaken for this one: "--lineup=x" is not "--line". Since starts_with holds, substr never
  // begins past the end.
  if (argument.starts_with(name) && argument.substr(name.size()).starts_with('=')) {
    ++*at;
    // Cuts at the name's length plus one, so a later '=' stays in the value: "--drop-file=A=B"
    // gives "A=B", and "--drop-file=" gives an empty string.
    return std::string(argument.substr(name.size() + 1));
  }
  return std::nullopt;
}

// A setting option at argv[*at] into `settings`; false when argv[*at] is
// none.
bool TakeSettingOption(int argc, const char* const* argv, int* at,
                       std::vector<DoorSetting>& settings) {
  // Tries each known option in table order; the first match ends the search.
  for (const SettingOption& setting : kSettingOptions) {
    if (std::optional<std::string> value = OptionValue(setting.option, argc, argv, at)) {
      // An empty value adds no setting, yet the option still counts as taken, so parsing goes on
      // behind it. A repeated option adds a second entry after the first, in command line order.
      if (!value->empty()) settings.push_back({std::string(setting.variable), *value});
      return true;
    }
  }
  return false;
}

}  // namespace

// Options are recognised only before the first word that is none. For "--line - SGPT.CFG --com1
// x", the line is "-" and the arguments are "SGPT.CFG --com1 x", the later option left as plain
// text.
DoorCommandLine ParseDoorCommandLine(int argc, const char* const* argv) {
  DoorCommandLine commandLine;
  int at = 1;
  while (at < argc) {
    if (std::optional<std::string> path = OptionValue("--drop-file", argc, argv, &at)) {
      // A repeated option overwrites the earlier path.
      commandLine.dropFile = *path;
    } else if (std::optional<std::string> line = OptionValue("--line", argc, argv, &at)) {
      // An empty value clears the line, including one set by an earlier --line.
      commandLine.line = line->empty() ? std::nullopt : line;
    } else if (!TakeSettingOption(argc, argv, &at, commandLine.settings)) {
      break;
    }
  }
  // Joins the remaining words with one blank between them and none in front. Word boundaries are
  // lost: "A" and "B C" become "A B C". With no words left, nothing is appended.
  for (int first = at; at < argc; ++at) {
    if (at > first) commandLine.arguments += ' ';
    commandLine.arguments += argv[at];
  }
  return commandLine;
}

// The pieces are joined into one literal, so each must carry its own "\n". The options are written
// out by hand, not taken from kSettingOptions: a change to that table has to be made here too.
std::string DoorUsageText() {
  return "Usage: sgpt [--drop-file PATH] [--line SPEC] [SETTING...] SGPT.CFG\n"
         "       sgpt LOCAL\n"
         "       sgpt [--watch-dir DIR] --watch [NODE | PID]\n"
         "       sgpt --help | --version\n"
         "\n"
         "Signpost, a BBS door: a caller fills in a listing that advertises their\n"
         "board, and the door appends it to two bulletin files of the BBS.\n"
         "\n"
         "  SGPT.CFG   the configuration written by sgptset (any path; DOS paths\n"
         "             such as C:\\WILDCAT\\DOOR.SYS are resolved on this host)\n"
         "  LOCAL      a session at the console alone: no drop file, nothing saved\n"
         "  --drop-file PATH\n"
         "             the node's drop file (DOOR.SYS, DOOR32.SYS, CALLINFO.BBS) in\n"
         "             place of the one SGPT.CFG names, so one SGPT.CFG serves every\n"
         "             node\n"
         "  --line SPEC\n"
         "             where the caller is, for the port the drop file names: - for\n"
         "             standard input and output, a device such as /dev/ttyUSB0,\n"
         "             fd:N for a descriptor the BBS handed over (telnet on a\n"
         "             socket), or tcp:HOST:PORT for a port on which the BBS waits\n"
         "             for the door to connect (plain bytes, no telnet)\n"
         "  --watch    list the running doors; with a node or process number, show\n"
         "             that door's screen here and take the SysOp's keys\n"
         "\n"
         "Settings, each an option or a variable of the environment (the option\n"
         "decides over the variable):\n"
         "  --com1 SPEC, --com2 SPEC      SGPT_COM1, SGPT_COM2: where COM1: and COM2:\n"
         "                                are (SPEC as for --line, which decides\n"
         "                                over both); /dev/ttyS0 and /dev/ttyS1\n"
         "  --com0 SPEC                   SGPT_COM0: - or tcp:HOST:PORT serves a drop\n"
         "                                file that names COM0:\n"
         "  --telnet 0                    SGPT_TELNET=0: a DOOR32.SYS socket carries\n"
         "                                plain bytes (a bridge speaks telnet)\n"
         "  --caller-term TYPE            SGPT_CALLER_TERM: the caller's terminal, as\n"
         "                                TERM names it (xterm, ansi-bbs)\n"
         "  --caller-charset CHARSET      SGPT_CALLER_CHARSET: cp437, utf-8 or ascii\n"
         "  --watch-dir DIR               SGPT_WATCH_DIR: where doors serve their\n"
         "                                consoles (else $XDG_RUNTIME_DIR/sgpt,\n"
         "                                else /tmp/sgpt-UID)\n"
         "A DOOR32.SYS handle of -1 is the caller on standard I/O; comm type 0 with\n"
         "a connected socket as the handle is a telnet caller on that socket.\n"
         "\n"
         "Exit status: 0 returned to the BBS, 1 error (logged in DPERR.LOG),\n"
         "2 carrier lost, 3 time limit, 4 inactivity, 5 sent back by the SysOp.\n"
         "See sgpt(1).\n";
}

// Matches the function pointer type InfoText takes, as do the other usage functions: no
// parameters, the whole text returned.
std::string SetupUsageText() {
  return "Usage: sgptset\n"
         "       sgptset --help | --version\n"
         "\n"
         "Signpost's setup: asks for the host BBS and writes SGPT.CFG and the door\n"
         "batch file (DOORxx.BAT or LIVExx.BAT) into the current directory.\n"
         "With standard input not a terminal, the answers are read from it, one\n"
         "per line, and the \"Press any key\" pauses take no input.\n"
         "\n"
         "Exit status: 0 when both files are written, 1 when the input ends early,\n"
         "the SysOp types Ctrl-C or a file cannot be written, 2 for a bad argument.\n"
         "See sgptset(1).\n";
}

// The columns are aligned with blanks inside the literals, and an escaped quote takes two
// characters in the source but one on the screen.
std::string ListUsageText() {
  return "Usage: sgptlist [--search TEXT] [--probe [--probe-timeout SECONDS]]\n"
         "                [--json | --html [FILE]] [SGPT.CFG]\n"
         "       sgptlist [--search TEXT] --export syncterm|csv [SGPT.CFG]\n"
         "       sgptlist --import FILE [--dry-run] [SGPT.CFG]\n"
         "       sgptlist --check [SGPT.CFG]\n"
         "       sgptlist --remove N... [--yes] [SGPT.CFG]\n"
         "       sgptlist --help | --version\n"
         "\n"
         "Signpost's listing tool: reads the two bulletins that lines 7 and 8 of\n"
         "SGPT.CFG name (default: SGPT.CFG in the current directory; relative\n"
         "paths in it are found from its directory) and prints one line per\n"
         "listing, in UTF-8, fitted to the terminal's width.\n"
         "\n"
         "  --search TEXT  only the listings with TEXT in a field, in any case\n"
         "  --json         every listing as a JSON object with all its fields\n"
         "  --html [FILE]  every listing as the ANSI bulletin shows it, on one web\n"
         "                 page (FILE ending in .html or .htm; else standard output)\n"
         "  --export syncterm  a SyncTERM dialing directory of the listings that\n"
         "                 give an internet address (telnet or ssh)\n"
         "  --export csv   every listing's fields as CSV, for a spreadsheet\n"
         "  --import FILE  appends the listings of another board's bulletin or a\n"
         "                 SyncTERM list that the bulletins lack (--dry-run: says\n"
         "                 which, adds nothing)\n"
         "  --probe        tries each board that gives an internet address and\n"
         "                 says whether it answers (table, --json, --html)\n"
         "  --probe-timeout SECONDS  how long one board may take (default 5)\n"
         "  --check        reports torn entries, entries in one file only and a\n"
         "                 file that cannot be read\n"
         "  --remove N...  removes the listings numbered N from both bulletins,\n"
         "                 under the lock the doors take to save, after asking;\n"
         "                 N=NAME removes it only while its board is NAME\n"
         "  --yes          removes without asking (for scripts)\n"
         "\n"
         "Exit status: 0 done (for --check: all whole), 1 an error, a problem\n"
         "found or nothing removed, 2 a bad argument. See sgptlist(1).\n";
}

// For "sgpt" this gives "sgpt (Signpost) ", the version and a line end. The views are copied into
// strings first because the joining starts from a std::string.
std::string VersionText(std::string_view program) {
  return std::string(program) + " (Signpost) " + std::string(kProgramVersion) + "\n";
}

// Nothing returned means neither help nor version was asked for, and the caller can go on to its
// normal work. `usage` is a function, not a text, so the long help string is built only on
// request.
std::optional<std::string> InfoText(int argc, const char* const* argv,
                                    std::string_view program, std::string (*usage)()) {
  const std::optional<InfoRequest> request = InfoRequestOf(argc, argv);
  if (!request) return std::nullopt;
  // InfoRequestOf yields only kHelp or kVersion, so whatever is not help is the version.
  return *request == InfoRequest::kHelp ? usage() : VersionText(program);
}

}  // namespace sgpt

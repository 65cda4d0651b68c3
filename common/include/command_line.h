// The command line both programs take on the desktop: a seed that replays a session, the
// drawing's speed, full screen, help and the version. It is read before the window opens, so
// that --help, --version and a mistake need no display.
#pragma once

#include <cstdint>

// The exit code of a command line that cannot be used: distinct from the programs' own (0 to
// 3), the usage error of sysexits.h.
constexpr int EXIT_BAD_COMMAND_LINE = 64;

enum class CommandAction { RUN, HELP, VERSION, FAIL };

struct CommandLine {
  CommandAction action = CommandAction::RUN;
  bool seeded = false;
  uint32_t seed = 0;
  bool speedSet = false;
  int speed = 0;  // a power of two of the normal pace (backend.h)
  bool fullScreen = false;
  char problem[200] = "";  // for FAIL: what is wrong, in a few words
};

// Reads argv[1] to argv[argc - 1]. --help or --version anywhere wins over everything else; the
// first mistake is kept.
CommandLine parseCommandLine(int argc, const char *const *argv);

// The seed a text names: a whole number from 0 to 4294967295, in decimal digits alone. Returns
// false for anything else. The page reads its address's seed with it too, so that both take the
// same texts.
bool parseSeed(const char *text, uint32_t &seed);

// The speed a text names: a power of two from 1/1024 to 8, written as 1/16, 0.0625 or 2.
// Returns false for anything else.
bool parseSpeed(const char *text, int &speed);

// What a program says about itself: its name, its --help text after the usage line (what it
// does and its keys), and the lines of the exit codes of its own beyond 0, 2 and 3.
struct ProgramAbout {
  const char *name;
  const char *about;
  const char *ownExitCodes;
};

// Reads the command line and acts on it: gives the seed, speed and full screen to the platform
// and returns -1, for the program to run; or says the help, the version or the mistake
// (backendSay) and returns the exit code to end with.
int startFromCommandLine(int argc, char **argv, const ProgramAbout &program);

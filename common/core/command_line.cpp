// The desktop command line (command_line.h): parsed by plain code that tests can drive, then
// handed to the platform before the window opens.
#include "command_line.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "backend.h"

namespace {

#ifndef PROGRAM_VERSION
#define PROGRAM_VERSION "unknown"
#endif

const char OPTIONS_HELP[] =
    "Options:\n"
    "  --seed N         replay a session: the same N gives the same pictures, round after\n"
    "                   round, whatever the keys' timing (N a whole number, 0 to 4294967295)\n"
    "  --speed S        the drawing's speed, a power of two from 1/1024 to 8, written as\n"
    "                   1/16, 0.0625 or 2 (the mouse wheel changes it while the program runs)\n"
    "  --full-screen    start in full screen (F11 brings the window back)\n"
    "  --help           show this text and end\n"
    "  --version        show the version and end\n";

const char EXIT_CODES_HELP[] =
    "  2   no window could be opened\n"
    "  3   the display was lost while the program ran\n"
    "  64  the command line could not be used\n";

// Keeps the first mistake.
__attribute__((format(printf, 2, 3))) void fail(CommandLine &line, const char *format, ...) {
  if (line.action == CommandAction::FAIL) return;
  line.action = CommandAction::FAIL;
  va_list values;
  va_start(values, format);
  std::vsnprintf(line.problem, sizeof line.problem, format, values);
  va_end(values);
}

}  // namespace

// A whole number from 0 to 2^32 - 1, in decimal digits alone, leading zeros however many.
bool parseSeed(const char *text, uint32_t &seed) {
  // An empty text would otherwise pass the loop as 0.
  if (*text == 0) return false;
  uint64_t value = 0;
  for (const char *c = text; *c != 0; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + uint64_t(*c - '0');
    // Checked after every digit, so value never grows past 10 × (2^32 - 1) + 9 and cannot
    // overflow; "4294967296" fails at its last digit.
    if (value > UINT32_MAX) return false;
  }
  seed = uint32_t(value);
  return true;
}

// Takes 1/N or a plain decimal and accepts it only when it equals exactly 2^s for some s from
// PACE_SLOWEST to PACE_FASTEST, leaving that s in speed; "1/16" and "0.0625" both give -4.
bool parseSpeed(const char *text, int &speed) {
  double value;
  const char *slash = std::strchr(text, '/');
  char *end = nullptr;
  if (slash != nullptr) {
    // 1/N: the numerator exactly 1.
    if (slash != text + 1 || text[0] != '1') return false;
    const double denominator = std::strtod(slash + 1, &end);
    // Written as !(>= 1) so that a NaN denominator fails too; the 1 keeps the result at or below
    // 1.
    if (end == slash + 1 || *end != 0 || !(denominator >= 1)) return false;
    value = 1 / denominator;
  } else {
    value = std::strtod(text, &end);
    if (end == text || *end != 0 || !(value > 0)) return false;
  }
  // Only a letter-free decimal or fraction: strtod would also take "inf", "nan" and hex.
  for (const char *c = text; *c != 0; ++c)
    if (!(*c >= '0' && *c <= '9') && *c != '.' && *c != '/') return false;
  // Exact comparison works because powers of two are exact in a double and strtod reads them
  // exactly; "0.3" matches none and fails.
  for (int s = PACE_SLOWEST; s <= PACE_FASTEST; ++s)
    if (value == std::ldexp(1.0, s)) {
      speed = s;
      return true;
    }
  return false;
}

// Reads every argument even after a mistake, so that a later --help or --version still wins; a
// repeated flag or a bad value fails, but the loop goes on.
CommandLine parseCommandLine(int argc, const char *const *argv) {
  CommandLine line;
  CommandAction asked = CommandAction::RUN;  // --help or --version, the first given
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      if (asked == CommandAction::RUN) asked = CommandAction::HELP;
      continue;
    }
    if (std::strcmp(argument, "--version") == 0) {
      if (asked == CommandAction::RUN) asked = CommandAction::VERSION;
      continue;
    }
    if (std::strcmp(argument, "--full-screen") == 0) {
      // The flag is still set, so a third copy finds it set again; fail keeps only the first
      // message.
      if (line.fullScreen) fail(line, "%s is given twice", argument);
      line.fullScreen = true;
      continue;
    }
    // --seed N, --seed=N, and the same for --speed.
    const char *name = nullptr;
    // The option must be followed by the end or '=', so "--seeds" stays unknown.
    for (const char *option : {"--seed", "--speed"}) {
      const size_t length = std::strlen(option);
      if (std::strncmp(argument, option, length) == 0 &&
          (argument[length] == 0 || argument[length] == '='))
        name = option;
    }
    if (name == nullptr) {
      fail(line, "unknown option \"%s\"", argument);
      continue;
    }
    const char *value = argument + std::strlen(name);
    // "--seed=" leaves an empty value, which parseSeed rejects; the separate form takes the next
    // argument whatever it is, so "--seed --help" tries "--help" as the seed.
    if (*value == '=')
      ++value;
    else if (i + 1 < argc)
      value = argv[++i];
    else {
      fail(line, "%s needs a value", name);
      continue;
    }
    if (std::strcmp(name, "--seed") == 0) {
      if (line.seeded) fail(line, "%s is given twice", name);
      if (!parseSeed(value, line.seed))
        fail(line, "%s takes a whole number from 0 to 4294967295, not \"%s\"", name, value);
      // Set even when the value failed, so that a second --seed is reported as given twice.
      line.seeded = true;
    } else {
      if (line.speedSet) fail(line, "%s is given twice", name);
      if (!parseSpeed(value, line.speed))
        fail(line, "%s takes a power of two from 1/1024 to 8 (1/16, 0.0625, 2), not \"%s\"", name,
             value);
      line.speedSet = true;
    }
  }
  // Help and version override any failure: the problem text is cleared, so "--bogus --help" still
  // shows the help.
  if (asked != CommandAction::RUN) {
    line.action = asked;
    line.problem[0] = 0;
  }
  return line;
}

// Returns the exit status to end with, or -1 when the program should go on and open its window.
int startFromCommandLine(int argc, char **argv, const ProgramAbout &program) {
  const CommandLine line = parseCommandLine(argc, argv);
  // snprintf cuts off any text longer than the buffer.
  char text[4096];
  switch (line.action) {
    case CommandAction::HELP:
      std::snprintf(text, sizeof text,
                    "Usage: %s [--seed N] [--speed S] [--full-screen]\n\n%s\n%s\nExit status:\n"
                    "  0   ended with Esc at the end of a round, or --help or --version\n%s%s",
                    program.name, program.about, OPTIONS_HELP, program.ownExitCodes,
                    EXIT_CODES_HELP);
      backendSay(text, false);
      return 0;
    case CommandAction::VERSION:
      std::snprintf(text, sizeof text, "%s %s\n", program.name, PROGRAM_VERSION);
      backendSay(text, false);
      return 0;
    case CommandAction::FAIL:
      std::snprintf(text, sizeof text, "%s: %s; see %s --help\n", program.name, line.problem,
                    program.name);
      backendSay(text, true);
      return EXIT_BAD_COMMAND_LINE;
    case CommandAction::RUN:
      break;
  }
  // The settings reach the platform only when the program runs: a seed makes GetTickCount return
  // seed, seed + step, seed + 2 × step and so on instead of the clock.
  if (line.seeded) ticksFromSeed(line.seed);
  if (line.speedSet) paceSetSpeed(line.speed);
  // Only records the choice, which opensFullScreen reports when the window opens.
  openFullScreen(line.fullScreen);
  return -1;
}

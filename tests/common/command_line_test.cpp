// The desktop command line: what it accepts, the one line it gives for each mistake, and what a
// usable one hands to the platform before the window opens.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend.h"
#include "graph.h"
#include "memory.h"

namespace {

// Puts a program name in front as the first argument, so each case lists only the options; the
// vector is taken by value, so the caller's list stays as it was.
CommandLine parse(std::vector<const char *> arguments) {
  arguments.insert(arguments.begin(), "sinuaro");
  return parseCommandLine(int(arguments.size()), arguments.data());
}

TEST(CommandLineTest, UsableLines) {
  struct Case {
    std::vector<const char *> arguments;
    bool seeded;
    uint32_t seed;
    bool speedSet;
    int speed;
    bool fullScreen;
  };
  // The speed is kept as a power of two's exponent: "1/16" and "0.0625" are 2^-4 and give -4,
  // "2.0" gives 1, and the ends 1/1024 and 8 match the named slowest and fastest paces. Leading
  // zeros in a seed are accepted, and 4294967295 is the largest seed a uint32_t holds.
  const Case cases[] = {
      {{}, false, 0, false, 0, false},
      {{"--seed", "12345"}, true, 12345, false, 0, false},
      {{"--seed=0"}, true, 0, false, 0, false},
      {{"--seed", "4294967295"}, true, 4294967295u, false, 0, false},
      {{"--seed", "007"}, true, 7, false, 0, false},
      {{"--speed", "1/16"}, false, 0, true, -4, false},
      {{"--speed=0.0625"}, false, 0, true, -4, false},
      {{"--speed", "1/1024"}, false, 0, true, PACE_SLOWEST, false},
      {{"--speed", "8"}, false, 0, true, PACE_FASTEST, false},
      {{"--speed", "1"}, false, 0, true, PACE_NORMAL, false},
      {{"--speed", "2.0"}, false, 0, true, 1, false},
      {{"--full-screen", "--speed", "1/2", "--seed", "9"}, true, 9, true, -1, true},
  };
  for (const Case &c : cases) {
    std::string shown;
    // Joins the arguments into the trace so a failing expectation shows which line it came from.
    for (const char *argument : c.arguments) shown += std::string(argument) + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = parse(c.arguments);
    // Prints the parser's problem text on failure, so an unexpected rejection explains itself.
    EXPECT_EQ(line.action, CommandAction::RUN) << line.problem;
    EXPECT_EQ(line.seeded, c.seeded);
    EXPECT_EQ(line.seed, c.seed);
    EXPECT_EQ(line.speedSet, c.speedSet);
    EXPECT_EQ(line.speed, c.speed);
    EXPECT_EQ(line.fullScreen, c.fullScreen);
  }
}

// Each mistake is named, the first of several; none is taken in part.
TEST(CommandLineTest, MistakesAreNamed) {
  struct Case {
    std::vector<const char *> arguments;
    // Matched as a substring, so a case can check just the quoted value and not the whole message.
    const char *named;  // a part of the problem's text
  };
  // The last case shows that only the first mistake is reported: the bad seed "x" comes before the
  // unknown "--bogus". "0x1p-4" is 1/16 written as a hex float, and it is still refused.
  const Case cases[] = {
      {{"--seed", ""}, "--seed takes a whole number from 0 to 4294967295, not \"\""},
      {{"--seed", "-1"}, "not \"-1\""},
      {{"--seed", "4294967296"}, "not \"4294967296\""},
      {{"--seed", "99999999999999999999"}, "not \"99999999999999999999\""},
      {{"--seed", "12ab"}, "not \"12ab\""},
      {{"--seed", " 12"}, "not \" 12\""},
      {{"--seed", "1", "--seed", "1"}, "--seed is given twice"},
      {{"--seed"}, "--seed needs a value"},
      {{"--speed", "3"}, "--speed takes a power of two from 1/1024 to 8"},
      {{"--speed", "16"}, "not \"16\""},
      {{"--speed", "1/2048"}, "not \"1/2048\""},
      {{"--speed", "2/4"}, "not \"2/4\""},
      {{"--speed", "1/0"}, "not \"1/0\""},
      {{"--speed", "0"}, "not \"0\""},
      {{"--speed", "-2"}, "not \"-2\""},
      {{"--speed", "inf"}, "not \"inf\""},
      {{"--speed", "nan"}, "not \"nan\""},
      {{"--speed", "0x1p-4"}, "not \"0x1p-4\""},
      {{"--speed", ""}, "not \"\""},
      {{"--speed", "1", "--speed=2"}, "--speed is given twice"},
      {{"--full-screen", "--full-screen"}, "--full-screen is given twice"},
      {{"--fast"}, "unknown option \"--fast\""},
      {{"--seeds", "1"}, "unknown option \"--seeds\""},
      {{"12345"}, "unknown option \"12345\""},
      {{"--seed", "x", "--bogus"}, "not \"x\""},
  };
  for (const Case &c : cases) {
    std::string shown;
    // Brackets around each argument make empty values and values with a leading space visible in
    // the trace.
    for (const char *argument : c.arguments) shown += std::string("[") + argument + "] ";
    SCOPED_TRACE(shown);
    const CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.action, CommandAction::FAIL);
    EXPECT_NE(std::string(line.problem).find(c.named), std::string::npos) << line.problem;
  }
}

// --help and --version answer whatever else is there, the first of them given.
TEST(CommandLineTest, HelpAndVersionWin) {
  EXPECT_EQ(parse({"--help"}).action, CommandAction::HELP);
  EXPECT_EQ(parse({"-h"}).action, CommandAction::HELP);
  EXPECT_EQ(parse({"--version"}).action, CommandAction::VERSION);
  // An earlier unknown option does not block --help, so the line is searched for help and version
  // before mistakes are reported.
  EXPECT_EQ(parse({"--bogus", "--help"}).action, CommandAction::HELP);
  EXPECT_EQ(parse({"--seed", "x", "--version", "--help"}).action, CommandAction::VERSION);
}

// Resets the recorded output and clock before and after each test, so output said by one start
// does not carry over into the next.
class StartTest : public testing::Test {
 protected:
  void SetUp() override { memory::reset(); }
  void TearDown() override { memory::reset(); }

  static int start(std::vector<const char *> arguments) {
    arguments.insert(arguments.begin(), "orbilan");
    // The argument strings are literals, so the cast only fits the char ** parameter and nothing
    // is written through it.
    return startFromCommandLine(int(arguments.size()), const_cast<char **>(arguments.data()),
                                ProgramAbout{"orbilan", "Cities.\n", ""});
  }
};

TEST_F(StartTest, AUsableLineReachesThePlatform) {
  memory::fixTicks(777);
  // A start that should go on to open the window returns -1. Help and version return 0, and
  // mistakes return EXIT_BAD_COMMAND_LINE.
  ASSERT_EQ(start({"--seed", "4294967295", "--speed", "1/64", "--full-screen"}), -1);
  EXPECT_EQ(memory::saidText(), "");
  // 1/64 is 2^-6.
  EXPECT_EQ(paceSpeed(), -6);
  EXPECT_TRUE(opensFullScreen());
  // The seed, then a fixed step further at each read, wrapping around; never the clock's.
  const uint32_t first = GetTickCount(), second = GetTickCount(), third = GetTickCount();
  EXPECT_EQ(first, 4294967295u);
  EXPECT_NE(second, first);
  EXPECT_EQ(third - second, second - first);
  // The fixed clock reads 777, so this shows that the seed's sequence replaced the clock.
  EXPECT_NE(second, 777u);
}

TEST_F(StartTest, WithoutOptionsTheClockSeeds) {
  memory::fixTicks(777);
  // With no seed given, every read returns the fixed clock value unchanged.
  ASSERT_EQ(start({}), -1);
  EXPECT_EQ(GetTickCount(), 777u);
  EXPECT_EQ(GetTickCount(), 777u);
  EXPECT_EQ(paceSpeed(), PACE_NORMAL);
  EXPECT_FALSE(opensFullScreen());
}

TEST_F(StartTest, HelpVersionAndMistakesAreSaidAndEndTheProgram) {
  EXPECT_EQ(start({"--help"}), 0);
  const std::string help = memory::saidText();
  EXPECT_FALSE(memory::saidAMistake());
  for (const char *part : {"Usage: orbilan", "Cities.", "--seed N", "--speed S", "--full-screen",
                           "Exit status:", "64"})
    EXPECT_NE(help.find(part), std::string::npos) << part;

  memory::reset();
  EXPECT_EQ(start({"--version"}), 0);
  // rfind from position 0 tests for a prefix: the version line starts with the program name and a
  // space.
  EXPECT_EQ(memory::saidText().rfind("orbilan ", 0), 0u);
  // Exactly one newline, and it is the last character.
  EXPECT_EQ(memory::saidText().find('\n'), memory::saidText().size() - 1);

  memory::reset();
  EXPECT_EQ(start({"--speed", "fast"}), EXIT_BAD_COMMAND_LINE);
  EXPECT_TRUE(memory::saidAMistake());
  // The message is the program name, the parser's problem, and a pointer to --help, ending in one
  // newline.
  EXPECT_EQ(memory::saidText(),
            "orbilan: --speed takes a power of two from 1/1024 to 8 (1/16, 0.0625, 2), not "
            "\"fast\"; see orbilan --help\n");
  EXPECT_EQ(paceSpeed(), PACE_NORMAL) << "a line with a mistake changed the pace";
}

}  // namespace

// orbilan, the tour demonstrator: the whole program lives in the session; this file reads the
// command line (command_line.h) and says what the program is.
#include "command_line.h"
#include "session.h"

namespace {

// The program's name and help text for startFromCommandLine. The key list follows runOrbilan's two
// ReadKey calls per round: only Esc at the second read ends the loop, and a two-code key answers
// both reads at once.
const ProgramAbout ORBILAN = {
    "orbilan",
    "Scatters 50 random cities in a window and works out a round trip through all of them by\n"
    "cheapest insertion, drawn when you press a key.\n"
    "\n"
    "Keys:\n"
    "  any key, while the cities are shown    the round trip is drawn\n"
    "  Esc, while the round trip is shown     the program ends\n"
    "  any other key, then                    a new round with new cities\n"
    "  F11                                    full screen, and back\n"
    "  Pause                                  the drawing stops, and goes on\n"
    "  the mouse wheel                        the drawing's speed, 1/1024x to 8x\n"
    "An arrow, another key without a character, the close box and Alt+F4 each give two key\n"
    "codes and so answer both key reads of a round: pressed while the cities are shown, they\n"
    "bring new cities at once. Press a character key such as Space to see the round trip.\n"
    "The close box does not end the program; Esc at the end of a round does.\n",
    ""};

}  // namespace

int main(int argc, char **argv) {
  const int ended = startFromCommandLine(argc, argv, ORBILAN);
  // A result of zero or more is taken as the exit code, and the program ends before any window
  // opens; otherwise the rounds run.
  if (ended >= 0) return ended;
  // Plays rounds until Esc at a round's second key read, then closes the window and returns 0.
  return runOrbilan();
}

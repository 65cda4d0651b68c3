// The maze game sinuaro. Its whole body is the session's runSinuaro; this file reads the
// command line (command_line.h) and says what the program is.
#include "command_line.h"
#include "session.h"

namespace {

// The last string documents exit code 1, which addToFrontier produces through std::exit after
// closing the window, so that code never comes back through runSinuaro.
const ProgramAbout SINUARO = {
    "sinuaro",
    "Carves a random maze into a grid of walls while you watch; you walk a white disc from the\n"
    "entry to the exit, then the program traces the way by keeping its right hand on the wall.\n"
    "\n"
    "Keys:\n"
    "  the arrows (or H K M P), in the walk   the disc moves one cell\n"
    "  Esc, in the walk                       you give up; the way is traced\n"
    "  any key, then Esc, after the trace     the program ends\n"
    "  any key, then any other key            a new maze\n"
    "  F11                                    full screen, and back\n"
    "  Pause                                  the drawing stops, and goes on\n"
    "  the mouse wheel                        the drawing's speed, 1/1024x to 8x\n"
    "An arrow, another key without a character, the close box and Alt+F4 each give two key\n"
    "codes: in the walk they are one key (only the arrows move); after the trace one of them\n"
    "answers both key reads and starts a new maze at once. The close box does not end the\n"
    "program; Esc twice after the trace does.\n",
    "  1   the maze generator's list overflowed; the window closes\n"};

}  // namespace

int main(int argc, char **argv) {
  // A non-negative result becomes the exit code and the game never opens its window; only a
  // negative one goes on to play.
  const int ended = startFromCommandLine(argc, argv, SINUARO);
  if (ended >= 0) return ended;
  // runSinuaro itself returns 0 once Esc answers the key read after a round.
  return runSinuaro();
}

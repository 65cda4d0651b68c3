// The maze game's program body: the window, the round loop and the part of a round from the
// openings to the first key read after the trace. It never seeds the random source itself; each
// generation does, which is why the first round's size is the same at every start.
#include "session.h"

#include "drawing.h"
#include "generator.h"
#include "graph.h"
#include "grid.h"
#include "trace.h"
#include "walk.h"

uint8_t lastKey;

// The openings are drawn only; they never become passage bits, so neither the walk nor the trace
// can leave the grid through them. The key read at the end is not looked at: only the session's
// next read decides.
void playRound() {
  const uint16_t entryRow = uint16_t(Random(rows) + 1);
  const uint16_t exitRow = uint16_t(Random(rows) + 1);
  eraseWall(1, entryRow, DIR_WEST);
  eraseWall(columns, exitRow, DIR_EAST);
  walkPlayer(1, entryRow, columns, exitRow);
  traceSolution(1, entryRow, columns, exitRow);
  lastKey = ReadKey();
}

int runSinuaro() {
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "SINUARO");
  SetLineStyle(0, 0, 1);
  do {
    ClearDevice();
    chooseRoundSize();
    generateMaze();
    playRound();
    lastKey = ReadKey();
  } while (lastKey != CODE_ESC);
  CloseGraph();
  return 0;
}

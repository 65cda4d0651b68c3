// The maze game's frontier overflow in a real window, which no seed reaches in a real game: opens
// the window as sinuaro does, waits for one key, then fills the generator's frontier list beyond
// its capacity over the largest grid. The generator then closes the window and ends the process
// with exit code 1, writing nothing. It is no demo and takes no part in the programs.
#include "generator.h"
#include "graph.h"
#include "grid.h"

int main() {
  int16_t driver = 3, mode = 6;
  InitGraph(driver, mode, "OVERFLOW PROBE");
  ReadKey();
  columns = MAX_COLUMNS;
  rows = MAX_ROWS;
  clearMaze();
  for (uint16_t c = 1; c <= columns; ++c)
    for (uint16_t r = 1; r <= rows; ++r) addToFrontier(c, r, DIR_EAST);
  return 0;  // not reached: the frontier holds fewer cells than the grid
}

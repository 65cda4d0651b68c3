// The two JavaScript yardsticks of scripts/bench.sh, run in node: rot-js's EllerMaze building a
// maze of as many cells as sinuaro's largest grid, and pathfinding's BreadthFirstFinder searching
// a grid of as many cells from its middle left to its middle right. Prints one JSON object of
// the best of ROUNDS batches' CPU times (the process's, so a busy machine does not count), in
// nanoseconds per maze or per search.
// Usage: node peers.js NODE_MODULES_FOLDER COLUMNS ROWS ROUNDS
'use strict';

const path = require('path');
const [folder, columnsText, rowsText, roundsText] = process.argv.slice(2);
const columns = Number(columnsText),
  rows = Number(rowsText),
  rounds = Number(roundsText);
const ROT = require(path.resolve(folder, 'rot-js'));
const PF = require(path.resolve(folder, 'pathfinding'));

// Runs work once per repetition in batches long enough to time, after a warm-up for the JIT;
// prepare builds each batch's inputs outside the timing.
function measure(prepare, work, batch) {
  const times = [];
  for (let round = -3; round < rounds; ++round) {
    const inputs = prepare(batch);
    const began = process.cpuUsage();
    for (let i = 0; i < batch; ++i) work(inputs[i]);
    const used = process.cpuUsage(began);
    const took = ((used.user + used.system) * 1000) / batch;
    if (round >= 0) times.push(took);
  }
  return Math.min(...times);
}

// A maze map of w x h cells is 2w + 1 by 2h + 1 tiles, walls included.
let tiles = 0;
const eller = measure(
  (n) => new Array(n).fill(null),
  () =>
    new ROT.Map.EllerMaze(2 * columns + 1, 2 * rows + 1).create((x, y, wall) => {
      tiles += wall;
    }),
  20,
);

const open = new PF.Grid(columns, rows);
const finder = new PF.BreadthFirstFinder();
let found = 0;
const search = measure(
  (n) => Array.from({ length: n }, () => open.clone()),
  (grid) => {
    found += finder.findPath(0, rows >> 1, columns - 1, (rows / 3) | 0, grid).length;
  },
  20,
);

if (tiles === 0 || found === 0) throw new Error('the peers did no work');
console.log(JSON.stringify({ ellerMaze: eller, breadthFirst: search, cells: columns * rows }));

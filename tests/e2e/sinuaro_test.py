"""End-to-end tests of sinuaro: the real program in a real X window, driven by keys typed through
the X server (XTest) and checked on screenshots. The maze is read back off the picture alone
(cell size, walls, openings, discs) and the way from entry to exit found in it by a breadth-first
search; the program's own grid is never consulted.

Run one test as `sinuaro_test.py Sinuaro.test_first_round_has_the_same_cell_size_at_every_start`;
SINUARO_PROGRAM names the program, DISPLAY the X server to use.
"""

import collections
import os
import sys
import tempfile
import unittest

import xshot

PROGRAM = os.environ.get("SINUARO_PROGRAM", "sinuaro")
TITLE = "SINUARO"
BLACK = (0, 0, 0)
RED = (168, 0, 0)
WHITE = (252, 252, 252)
WIDTH, HEIGHT = 800, 600
# Moves on screen and the arrow key for each.
STEPS = {"east": (1, 0), "north": (0, -1), "west": (-1, 0), "south": (0, 1)}
ARROWS = {"east": "Right", "north": "Up", "west": "Left", "south": "Down"}


# Where a pixel's red channel says red: black's and white's are 0 and 252.
_IS_RED = bytes(1 if value == RED[0] else 0 for value in range(256))


def red_mask(shot):
    """One byte a pixel, 1 where the picture is red (a wall), 0 elsewhere."""
    return shot.rgb[0::3].translate(_IS_RED)


def lattice(shot):
    """The maze's cell size, read off the picture alone, and how far right and down its red
    reaches: (size, right, bottom), or None where the picture shows no maze. The size is the
    smallest pitch at which every crossing of the lattice is red as far as the red reaches; a
    pitch that divides the real one lands on the middle of segments, some of which every maze
    has erased. A grid of cell size 5 runs on past the window's right edge."""
    red, width = red_mask(shot), shot.width
    last = red.rfind(1)
    if last < 0:
        return None
    bottom = last // width
    right = next(x for x in range(width - 1, -1, -1) if 1 in red[x::width])
    for d in range(5, 96):
        if bottom % d or (right < width - 1 and right % d):
            continue
        if all(red[y * width + x] for y in range(0, bottom + 1, d) for x in range(0, right + 1, d)):
            return d, right, bottom
    return None


def calls_drawn(shot, read, scale=1):
    """The fewest drawing calls that can have left the picture of a maze growing on the lattice
    read, (size, right, bottom) as lattice() reads it off the grown maze, with the window at
    scale. A grid line is drawn whole by one call, and a wall is erased by one call, one segment
    between two crossings a call, its crossings left red; nothing else draws while a maze grows.
    So each line with a red segment counts one, and each black segment of such a line one more.
    A line whose every segment is black counts as not drawn: never more than the calls made.
    Only segments wholly in the window are looked at, by their middle pixel. None for a picture
    with white in it, the discs of a walk or a trace: no growing maze's."""
    if WHITE[1] in shot.rgb[1::3]:
        return None
    size, right, bottom = read
    red, width = red_mask(shot), shot.width

    def line(points):
        middles = [red[y * scale * width + x * scale] for x, y in points]
        return 1 + middles.count(0) if any(middles) else 0

    half = size // 2
    verticals = sum(line([(x, y + half) for y in range(0, bottom - size + 1, size)])
                    for x in range(0, right + 1, size))
    horizontals = sum(line([(x + half, y) for x in range(0, right - size + 1, size)])
                      for y in range(0, bottom + 1, size))
    return verticals + horizontals


class MazePicture:
    """A maze as a screenshot shows it. Cells are (column, row), 1-based from the top left; a
    wall segment is red from end to end or black from end to end, never partly either. Raises
    ValueError where the picture is not such a maze."""

    def __init__(self, shot):
        self.shot = shot
        others = xshot.colours_in(shot) - {BLACK, RED, WHITE}
        if others:
            raise ValueError(f"colours other than black, red and white: {sorted(others)}")
        found = xshot.colour_positions(shot, [RED, WHITE])
        red = found[RED]
        if not red:
            raise ValueError("no red in the picture")
        read = lattice(shot)
        if read is None:
            raise ValueError("no lattice of red crossings")
        self.size, self.right, self.bottom = read
        s = self.size
        if self.right >= WIDTH - 1:
            raise ValueError(f"cell size {s}: the maze runs past the right edge, and this reading "
                             f"needs all of it on screen")
        self.columns, self.rows = self.right // s, self.bottom // s
        off_grid = [(x, y) for x, y in red if x % s and y % s]
        if off_grid:
            raise ValueError(f"red off the grid lines, for example {off_grid[:5]}")
        self.walls = {}
        for column in range(0, self.columns + 1):
            for row in range(1, self.rows + 1):
                self.walls[("v", column, row)] = self._segment(
                    [(column * s, (row - 1) * s + k) for k in range(1, s)])
        for row in range(0, self.rows + 1):
            for column in range(1, self.columns + 1):
                self.walls[("h", column, row)] = self._segment(
                    [((column - 1) * s + k, row * s) for k in range(1, s)])
        self.discs = self._discs(found[WHITE])

    def _segment(self, pixels):
        colours = {self.shot.pixel(x, y) for x, y in pixels}
        if colours == {RED}:
            return True
        if colours == {BLACK}:
            return False
        raise ValueError(f"wall segment from {pixels[0]} to {pixels[-1]} is {colours}")

    def centre(self, cell):
        column, row = cell
        return column * self.size - self.size // 2, row * self.size - self.size // 2

    def _discs(self, white):
        """The cells with a white disc in the middle. Every white pixel must belong to one: inside
        a cell, within the disc's reach of its centre."""
        s = self.size
        radius = round(s / 7)
        cells = set()
        for x, y in white:
            cell = (x // s + 1, y // s + 1)
            cx, cy = self.centre(cell)
            if x % s == 0 or y % s == 0 or max(abs(x - cx), abs(y - cy)) > radius:
                raise ValueError(f"white at {(x, y)} is not part of a disc of cell {cell}")
            cells.add(cell)
        for cell in cells:
            cx, cy = self.centre(cell)
            across = [(cx + k, cy) for k in range(-radius, radius + 1)]
            down = [(cx, cy + k) for k in range(-radius, radius + 1)]
            if any(self.shot.pixel(x, y) != WHITE for x, y in across + down):
                raise ValueError(f"the disc of cell {cell} is not whole")
        return cells

    def wall(self, cell, direction):
        column, row = cell
        return self.walls[{"east": ("v", column, row), "west": ("v", column - 1, row),
                           "north": ("h", column, row - 1), "south": ("h", column, row)}[direction]]

    def inside(self, cell):
        return 1 <= cell[0] <= self.columns and 1 <= cell[1] <= self.rows

    def passages(self, cell):
        """The directions in which one can walk from cell to a neighbour in the maze."""
        return [d for d, (dx, dy) in STEPS.items()
                if self.inside((cell[0] + dx, cell[1] + dy)) and not self.wall(cell, d)]

    def openings(self, side):
        """The rows whose wall on the left or right edge of the maze is open."""
        column = 0 if side == "left" else self.columns
        return [row for row in range(1, self.rows + 1) if not self.walls[("v", column, row)]]

    def way(self, start, goal):
        """The cells of the way from start to goal, by a breadth-first search; None if there is
        no way."""
        before = {start: None}
        todo = collections.deque([start])
        while todo:
            cell = todo.popleft()
            for d in self.passages(cell):
                dx, dy = STEPS[d]
                nxt = (cell[0] + dx, cell[1] + dy)
                if nxt not in before:
                    before[nxt] = cell
                    todo.append(nxt)
        if goal not in before:
            return None
        path, cell = [], goal
        while cell is not None:
            path.append(cell)
            cell = before[cell]
        return path[::-1]

    def reachable(self, start):
        seen, todo = {start}, [start]
        while todo:
            cell = todo.pop()
            for d in self.passages(cell):
                dx, dy = STEPS[d]
                nxt = (cell[0] + dx, cell[1] + dy)
                if nxt not in seen:
                    seen.add(nxt)
                    todo.append(nxt)
        return seen


def step(cell, direction):
    dx, dy = STEPS[direction]
    return cell[0] + dx, cell[1] + dy


class Sinuaro(xshot.ProgramCase):

    def start(self):
        return self.start_program([PROGRAM], TITLE)

    def maze(self, shot, what):
        """The maze the settled picture shows, which must show what."""
        try:
            return MazePicture(shot)
        except ValueError as error:
            folder = tempfile.mkdtemp(prefix="e2e-")
            xshot.write_png(shot, os.path.join(folder, "window.png"))
            self.fail(f"the picture with {what} is no maze ({error}); it is in {folder}")

    def first_maze(self, program, wid):
        """The first round's maze as the walk shows it, with its disc."""
        maze = self.maze(self.settle(program, wid), "the first walk")
        self.assertTrue(maze.discs, "no disc waits for the walk")
        return maze

    def assert_maze(self, maze):
        """The grid fills the drawing area as far as whole cells go, its frame is closed but for
        one opening on the left and one on the right, and it is a perfect maze: every cell
        reached, by exactly one way."""
        s = maze.size
        self.assertEqual((maze.columns, maze.rows), ((WIDTH - 2) // s, (HEIGHT - 2) // s),
                         f"grid size for cell size {s}")
        for column in range(1, maze.columns + 1):
            self.assertTrue(maze.walls[("h", column, 0)], f"top edge open at column {column}")
            self.assertTrue(maze.walls[("h", column, maze.rows)],
                            f"bottom edge open at column {column}")
        self.assertEqual(len(maze.openings("left")), 1, "one entry in the left edge")
        self.assertEqual(len(maze.openings("right")), 1, "one exit in the right edge")
        inner = [(kind, column, row) for (kind, column, row), red in maze.walls.items()
                 if not red and (0 < column < maze.columns if kind == "v" else 0 < row < maze.rows)]
        self.assertEqual(len(inner), maze.columns * maze.rows - 1, "passages of a perfect maze")
        self.assertEqual(len(maze.reachable((1, 1))), maze.columns * maze.rows,
                         "cells cut off from the rest")

    def test_walk_moves_only_through_passages_and_esc_shows_the_way(self):
        program, wid = self.start()
        maze = self.first_maze(program, wid)
        self.assert_maze(maze)
        entry = (1, maze.openings("left")[0])
        exit_cell = (maze.columns, maze.openings("right")[0])
        self.assertEqual(maze.discs, {entry}, "the player's disc waits on the entry cell")

        # Every wall of the entry cell first, the entry opening included (it is only drawn, not a
        # passage), then one open way: only that last key may move the disc.
        open_ways = maze.passages(entry)
        self.assertTrue(open_ways, "the entry cell has no passage")
        blocked = [d for d in STEPS if d not in open_ways]
        self.assertIn("west", blocked)
        keys = [ARROWS[d] for d in blocked] + [ARROWS[open_ways[0]]]
        target = step(entry, open_ways[0])
        walked = self.maze(self.keys(program, wid, *keys), f"the keys {keys}")
        self.assertEqual(walked.discs, {target}, f"the disc did not move {open_ways[0]} alone")
        self.assertEqual(walked.walls, maze.walls, "the walk changed a wall")

        # Esc gives up the walk; the way from entry to exit is then traced, the exit's disc last.
        traced = self.maze(self.keys(program, wid, "Escape"), "the way traced")
        self.assertIn(exit_cell, traced.discs, "no disc on the exit cell")
        self.assertEqual(traced.walls, maze.walls, "the trace changed a wall")
        self.assert_chain(traced, entry, exit_cell)
        self.assertEqual(traced.discs, set(maze.way(entry, exit_cell)),
                         "the discs are not the way from entry to exit")

        # After the trace a lone Esc is only the first of two key reads: the program takes it
        # and waits for the next one, changing nothing.
        self.assertEqual(self.keys(program, wid, "Escape"), traced.shot)
        xshot.send_keys(wid, ["Escape"])
        self.assert_ended(program, wid)

    def assert_chain(self, maze, entry, exit_cell):
        """The discs form one chain from the entry cell to the exit cell, each disc next to the
        one before it with no wall between them."""
        self.assertIn(entry, maze.discs)
        chain, cell = [entry], entry
        while cell != exit_cell:
            onward = [step(cell, d) for d in maze.passages(cell)
                      if step(cell, d) in maze.discs and step(cell, d) not in chain]
            self.assertEqual(len(onward), 1, f"the chain forks or breaks at {cell}: {onward}")
            cell = onward[0]
            chain.append(cell)
        self.assertEqual(set(chain), maze.discs, "discs off the chain from entry to exit")

    def test_first_round_has_the_same_cell_size_at_every_start(self):
        sizes = []
        for _ in range(2):
            program, wid = self.start()
            sizes.append(self.first_maze(program, wid).size)
            # Esc gives up the walk, two more end the program once the way is traced.
            xshot.send_keys(wid, ["Escape", "Escape", "Escape"])
            self.assert_ended(program, wid)
        self.assertEqual(sizes[0], sizes[1])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

"""End-to-end tests of orbilan: the real program in a real X window, driven by keys typed through
the X server (XTest) and checked on screenshots. The cities and the tour are read off the
picture; which order the tour takes is the unit tests' business, not theirs.

Run one test as `orbilan_test.py Orbilan.test_two_starts_show_different_cities`; ORBILAN_PROGRAM
names the program, DISPLAY the X server to use.
"""

import math
import os
import sys
import unittest

import xshot

PROGRAM = os.environ.get("ORBILAN_PROGRAM", "orbilan")
TITLE = "ORBILAN"
BLACK = (0, 0, 0)
YELLOW = (252, 252, 0)
LIGHT_RED = (252, 124, 124)
WIDTH, HEIGHT = 800, 600
CITY_COUNT = 50
# The 12 pixels of a circle of radius 2 around its centre: a 5 x 5 square without its corners
# and without the 3 x 3 square in its middle.
RING = [(dx, dy) for dy in range(-2, 3) for dx in range(-2, 3)
        if max(abs(dx), abs(dy)) == 2 and abs(dx) + abs(dy) < 4]


def inside(x, y):
    return 0 <= x < WIDTH and 0 <= y < HEIGHT


def read_cities(shot, tour_shown):
    """The centres of the city circles and the yellow pixels that no circle explains. A centre is
    a point whose ring is yellow wherever it lies in the picture; where the tour is shown its
    lines may have painted over parts of the ring and run through the centre itself."""
    yellow = set(xshot.colour_positions(shot, [YELLOW])[YELLOW])
    ring_colours = {YELLOW, LIGHT_RED} if tour_shown else {YELLOW}
    candidates = {(x - dx, y - dy) for x, y in yellow for dx, dy in RING}
    centres = set()
    for cx, cy in candidates:
        if not inside(cx, cy):
            continue
        if tour_shown and shot.pixel(cx, cy) != LIGHT_RED:
            continue
        ring = [(cx + dx, cy + dy) for dx, dy in RING if inside(cx + dx, cy + dy)]
        if all(shot.pixel(x, y) in ring_colours for x, y in ring):
            centres.add((cx, cy))
    explained = {(cx + dx, cy + dy) for cx, cy in centres for dx, dy in RING}
    return centres, yellow - explained


def line_steps(a, b):
    """For each step along the longer axis of the line from a to b, the pixels on either side of
    the exact line: a rasteriser may take either, whatever its rounding rule."""
    (x1, y1), (x2, y2) = a, b
    steps = max(abs(x2 - x1), abs(y2 - y1))
    for i in range(steps + 1):
        x = x1 + (x2 - x1) * i / steps if steps else x1
        y = y1 + (y2 - y1) * i / steps if steps else y1
        yield {(math.floor(x), math.floor(y)), (math.ceil(x), math.ceil(y))}


def drawn_edges(shot, centres):
    """The pairs of centres joined by a light-red line in the picture, and the pixels those
    lines may cover."""
    def joined(a, b):
        return all(any(shot.pixel(x, y) == LIGHT_RED for x, y in step)
                   for step in line_steps(a, b))

    ordered = sorted(centres)
    edges, covered = set(), set()
    for i, a in enumerate(ordered):
        for b in ordered[i + 1:]:
            if joined(a, b):
                edges.add((a, b))
                for step in line_steps(a, b):
                    covered.update(step)
    return edges, covered


def connected(points):
    """Whether the pixels form one piece, neighbours counted in all eight directions."""
    points = set(points)
    if not points:
        return False
    start = next(iter(points))
    seen, todo = {start}, [start]
    while todo:
        x, y = todo.pop()
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                p = (x + dx, y + dy)
                if p in points and p not in seen:
                    seen.add(p)
                    todo.append(p)
    return len(seen) == len(points)


class Orbilan(xshot.ProgramCase):

    def start(self):
        return self.start_program([PROGRAM], TITLE)

    def assert_cities(self, shot):
        """Checks a picture of a round's cities before the tour is drawn; returns the centres."""
        self.assertEqual(xshot.colours_in(shot) - {BLACK, YELLOW}, set(),
                         "only black and yellow while the cities are shown")
        centres, stray = read_cities(shot, tour_shown=False)
        self.assertFalse(stray, f"{len(stray)} yellow pixels are not part of a city's circle, "
                                f"for example {sorted(stray)[:5]}")
        self.assert_city_count(centres)
        return centres

    def assert_tour(self, shot, cities=None):
        """Checks a picture with the tour drawn: light-red lines that join every city's centre in
        one piece, over the round's circles (those of cities, when the cities were seen before).
        Returns the centres."""
        self.assertEqual(xshot.colours_in(shot) - {BLACK, YELLOW, LIGHT_RED}, set())
        centres, stray = read_cities(shot, tour_shown=True)
        self.assertFalse(stray, f"{len(stray)} yellow pixels are not part of a city's circle, "
                                f"for example {sorted(stray)[:5]}")
        self.assert_city_count(centres)
        if cities is not None:
            self.assertEqual(centres, cities, "the tour is drawn over other cities")
        lines = xshot.colour_positions(shot, [LIGHT_RED])[LIGHT_RED]
        self.assertTrue(connected(lines), "the tour's lines are not one piece")
        edges, covered = drawn_edges(shot, centres)
        stray = set(lines) - covered
        self.assertFalse(stray, f"{len(stray)} light-red pixels join no two cities, for "
                                f"example {sorted(stray)[:5]}")
        # A closed tour leaves every city with lines to at least two others; an open one leaves
        # two cities with one.
        degree = {c: 0 for c in centres}
        for a, b in edges:
            degree[a] += 1
            degree[b] += 1
        self.assertEqual([c for c, d in degree.items() if d < 2], [],
                         "cities with fewer than two tour lines")
        return centres

    def assert_city_count(self, centres):
        # Two cities on the same spot show one circle; two such pairs in a round are far too
        # rare to allow for.
        self.assertIn(len(centres), (CITY_COUNT - 1, CITY_COUNT), sorted(centres))
        self.assertFalse([c for c in centres if c[0] == WIDTH - 1 or c[1] == HEIGHT - 1],
                         "no city lies on the last column or row")

    def test_cities_then_tour_then_new_round_and_two_escapes_end_it(self):
        program, wid = self.start()
        shown = self.settle(program, wid)
        cities = self.assert_cities(shown)

        shown = self.keys(program, wid, "space")
        self.assert_tour(shown, cities)

        shown = self.keys(program, wid, "space")
        new_cities = self.assert_cities(shown)
        self.assertNotEqual(new_cities, cities, "the next round has the same cities")

        # Esc while only the cities are shown merely has the tour drawn.
        shown = self.keys(program, wid, "Escape")
        self.assert_tour(shown, new_cities)
        self.assertTrue(program.running())
        self.assertEqual(xshot.map_state(wid), "IsViewable")

        xshot.send_keys(wid, ["Escape"])
        self.assert_ended(program, wid)

    def test_arrow_or_close_box_with_the_tour_shown_brings_a_round_with_its_tour(self):
        program, wid = self.start()
        self.assert_cities(self.settle(program, wid))
        shown = self.keys(program, wid, "space")
        centres = self.assert_tour(shown)

        presses = {"Up": lambda wid: xshot.send_keys(wid, ["Up"]),
                   "close box": xshot.request_close}
        for name, press in presses.items():
            with self.subTest(name):
                shown = self.act(program, wid, press)
                new_centres = self.assert_tour(shown)
                self.assertNotEqual(new_centres, centres, "no new round")
                centres = new_centres
                self.assertTrue(program.running())
                self.assertEqual(xshot.map_state(wid), "IsViewable")

        # The key's second code was the round's first read, so one Esc now decides.
        xshot.send_keys(wid, ["Escape"])
        self.assert_ended(program, wid)

    def test_two_starts_show_different_cities(self):
        seen = []
        for _ in range(2):
            program, wid = self.start()
            seen.append(self.assert_cities(self.settle(program, wid)))
            xshot.send_keys(wid, ["Escape", "Escape"])
            self.assert_ended(program, wid)
        self.assertNotEqual(seen[0], seen[1])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

"""Takes the README's pictures: runs orbilan and sinuaro in real windows, plays each to a picture
worth showing with real keys, and writes the windows' contents (800 x 600) as PNG files. Started
by scripts/screenshots.sh, which builds the programs and provides the X server; it checks the
programs only as far as it needs to find its pictures.

usage: screenshots.py OUTPUT_FOLDER [NAME_PREFIX]; ORBILAN_PROGRAM and SINUARO_PROGRAM name the
programs, EMULATOR (optional) the command that runs them, such as Wine for the Windows ones.
"""

import os
import sys

import sinuaro_test
import xshot

ORBILAN = os.environ.get("ORBILAN_PROGRAM", "orbilan")
SINUARO = os.environ.get("SINUARO_PROGRAM", "sinuaro")
EMULATOR = os.environ.get("EMULATOR", "").split()
# Cell sizes whose mazes show enough corridors while the discs of the way stay easy to see.
NICE_CELL_SIZES = range(14, 31)
MOST_ROUNDS = 40


def start(argv, title):
    program = xshot.Program(EMULATOR + argv)
    # Generous: Wine sets up a new prefix before its first program starts.
    wid = xshot.find_window(title, program.pid, 120)
    if wid is None:
        raise RuntimeError(f"no window titled {title}: {program.stderr()}")
    return program, wid


def settled(program, wid, keys=()):
    """Types keys, if any, and returns the picture once the program has taken them and waits
    for the next key."""
    since = program.main_thread_wakeups() if keys else None
    if keys:
        xshot.send_keys(wid, keys)
    shot = xshot.idle_picture(program, wid, since, timeout=60)
    if shot is None:
        raise RuntimeError(f"the program did not come to wait for a key: {program.stderr()}")
    return shot


def finish(program, wid, keys):
    xshot.send_keys(wid, keys)
    code = program.wait(30)
    if code != 0:
        raise RuntimeError(f"the program ended with {code}")


def orbilan_with_tour():
    program, wid = start([ORBILAN], "ORBILAN")
    try:
        settled(program, wid)
        tour = settled(program, wid, ["space"])
        finish(program, wid, ["Escape"])
        return tour
    finally:
        program.stop()


def read_maze(shot):
    """The maze a walk shows, or None when its cell size is 5 (the maze runs past the window's
    edge)."""
    try:
        return sinuaro_test.MazePicture(shot)
    except ValueError:
        return None


def sinuaro_traced():
    """New rounds until one has a cell size worth showing; a few steps of the walk there, then
    Esc, and the traced way."""
    program, wid = start([SINUARO], "SINUARO")
    try:
        maze = read_maze(settled(program, wid))
        for _ in range(MOST_ROUNDS):
            if maze is not None and maze.size in NICE_CELL_SIZES:
                break
            # Esc gives up the walk; once the way is traced an arrow starts the next round.
            settled(program, wid, ["Escape"])
            maze = read_maze(settled(program, wid, ["Up"]))
        else:
            raise RuntimeError(f"no cell size in {NICE_CELL_SIZES} in {MOST_ROUNDS} rounds")

        cell, came_from, keys = next(iter(maze.discs)), None, []
        for _ in range(3):
            ways = [d for d in maze.passages(cell) if sinuaro_test.step(cell, d) != came_from]
            if not ways:
                break
            keys.append(sinuaro_test.ARROWS[ways[0]])
            came_from, cell = cell, sinuaro_test.step(cell, ways[0])
        traced = settled(program, wid, keys + ["Escape"])
        exit_cell = (maze.columns, maze.openings("right")[0])
        if exit_cell not in sinuaro_test.MazePicture(traced).discs:
            raise RuntimeError("no traced way")
        finish(program, wid, ["Escape", "Escape"])
        return traced
    finally:
        program.stop()


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: screenshots.py OUTPUT_FOLDER [NAME_PREFIX]")
    folder = sys.argv[1]
    prefix = sys.argv[2] if len(sys.argv) == 3 else ""
    for name, take in (("orbilan", orbilan_with_tour), ("sinuaro", sinuaro_traced)):
        path = os.path.join(folder, prefix + name + ".png")
        xshot.write_png(take(), path)
        print(f"screenshots.py: wrote {path}")


if __name__ == "__main__":
    main()

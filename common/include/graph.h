// The one interface through which both programs reach the window, the drawing area, the keyboard,
// the tick count and the random source. The build links exactly one backend behind it: a desktop
// window (SDL2 on Linux, Win32 on Windows) for the programs, the browser backend for the pages,
// the memory backend for tests and benchmarks.
#pragma once

#include <cstdint>

// Opens the one window of the run (driver 3: 256-colour palette; mode 6: 800 x 600) and returns
// when it is shown with a black drawing area, drawing colour 15, solid fill in 15, solid 1-pixel
// lines. When no window can be opened the window backend prints one line and ends the process
// with exit code 2.
void InitGraph(int16_t &driver, int16_t &mode, const char *title);

// Closes the window; returns when it is gone.
void CloseGraph();

// Fills the whole drawing area with the background colour (0); the settings stay.
void ClearDevice();

// Colour of lines and outlines, a palette index (only the low 8 bits count).
void SetColor(uint16_t color);

// Fill of FillEllipse: pattern 1 is solid in colour, the only pattern the programs use.
void SetFillStyle(uint16_t pattern, uint16_t color);

// Style 0 with thickness 1 is a solid 1-pixel line, the only style the programs use.
void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness);

// A 1-pixel line in the drawing colour, both end points included. Like every drawing call it
// returns with its pixels written; anything outside the drawing area is clipped.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The 1-pixel outline of a circle spanning x - r .. x + r and y - r .. y + r, inside untouched.
void Circle(int16_t x, int16_t y, uint16_t r);

// An ellipse spanning x - rx .. x + rx and y - ry .. y + ry: outline in the drawing colour,
// inside in the fill colour.
void FillEllipse(int16_t x, int16_t y, uint16_t rx, uint16_t ry);

// Largest coordinates of the drawing area: 799 and 599.
int16_t GetMaxX();
int16_t GetMaxY();

// The next code from the key queue; blocks, without spinning, while the queue is empty.
uint8_t ReadKey();

// The code ReadKey gives for Esc, with which both programs end.
constexpr uint8_t CODE_ESC = 27;

// The palette entry nearest to an RGB colour by squared distance, the first one on a tie.
uint16_t RGBColor(uint8_t red, uint8_t green, uint8_t blue);

// Milliseconds as the system counts them, to seed the random source: since it started on the
// desktop, from the wall clock in a page, where no such count exists; differs from run to run.
uint32_t GetTickCount();

// A uniformly distributed integer in 0 .. n - 1 (n >= 1) from the program's one random engine,
// which runs from a fixed initial state until it is first seeded.
uint32_t Random(uint32_t n);

// Seeds the random engine from GetTickCount().
void Randomize();

// Seeds the random engine with a chosen value (tests and benchmarks).
void SeedRandom(uint32_t seed);

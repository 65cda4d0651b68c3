// The probes' common picture. It reaches all four edges and every palette entry, so a window
// that shows it shifted, scaled, smoothed or in wrong colours cannot match.
#include "probe_picture.h"

#include "graph.h"

void drawProbePicture() {
  // The frame: the outermost rows and columns.
  SetColor(15);
  Line(0, 0, GetMaxX(), 0);
  Line(GetMaxX(), 0, GetMaxX(), GetMaxY());
  Line(GetMaxX(), GetMaxY(), 0, GetMaxY());
  Line(0, GetMaxY(), 0, 0);

  // Lines whose ends lie far outside the area.
  Line(-32768, -32768, 32767, 32767);
  SetColor(4);
  Line(-32768, 300, 32767, 300);
  SetColor(RGBColor(255, 255, 0));
  Line(400, -32768, 400, 32767);
  SetColor(RGBColor(255, 128, 128));
  Line(-1000, 650, 900, -100);
  SetColor(10);
  Line(32767, -32768, -32768, 32767);
  Line(3, 590, 796, 9);

  // Circles, one cut by the corner, one far larger than the area.
  SetColor(2);
  Circle(100, 100, 50);
  Circle(799, 599, 80);
  SetColor(11);
  Circle(400, 300, 32767);
  Circle(400, 300, 299);
  Circle(620, 420, 0);

  // Ellipses and discs, filled in another colour than their outline, one cut by the left edge.
  SetColor(9);
  SetFillStyle(1, 13);
  FillEllipse(600, 150, 70, 40);
  FillEllipse(-10, 500, 60, 60);
  SetColor(64);
  SetFillStyle(1, 64);
  FillEllipse(250, 450, 20, 20);
  SetColor(15);
  SetFillStyle(1, 15);
  FillEllipse(700, 500, 3, 3);

  // Every palette entry as a short bar of its own.
  for (int i = 0; i < 256; ++i) {
    SetColor(uint16_t(i));
    const int16_t x = int16_t(16 + 3 * i);
    Line(x, 540, x, 560);
    Line(int16_t(x + 1), 540, int16_t(x + 1), 560);
  }
  SetColor(15);
}

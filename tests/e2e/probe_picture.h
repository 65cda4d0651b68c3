// The fixed test picture that the window probe shows and the memory probe writes out, drawn by
// the same source through the platform interface so that the two can be compared pixel for pixel.
#pragma once

// Lines (some far outside the drawing area), circles, discs and every palette entry.
void drawProbePicture();

// The drawing area on an SDL surface: through the mapped palette, each pixel a square of
// picture.scale screen pixels at picture.x, picture.y (fitPicture). It never smooths, and it only
// writes the surface's pixels: showing them is the backend's.
#pragma once

#include <SDL.h>

#include "canvas.h"
#include "window_scale.h"

// Called by the window thread's present with the pixels held: converts rectangle r of the area
// into its place on the surface, which the caller has locked where SDL needs it.
void convert(const Canvas &area, const DirtyRect &r, SDL_Surface *surface,
             const PicturePlace &picture, const Uint32 *palette);

// Cuts r to the part of the area that the surface shows whole, which is less than all of it only
// where a window manager made the window smaller; false when nothing of it is left.
bool clipToSurface(DirtyRect &r, const SDL_Surface *surface, const PicturePlace &picture);

// Where a rectangle of the area lies on the surface.
SDL_Rect onSurface(const DirtyRect &r, const PicturePlace &picture);

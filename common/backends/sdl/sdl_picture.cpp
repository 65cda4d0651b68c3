// The SDL2 backend's picture on its surface (sdl_picture.h): pixel arithmetic on the surface's
// memory, no SDL call, so that it can run while the pixels are held.
#include "sdl_picture.h"

#include <algorithm>
#include <cstring>

namespace {

// One row of area pixels through the palette, each scale times over.
template <typename Pixel>
void convertRow(const uint8_t *from, int width, int scale, const Uint32 *palette, Pixel *out) {
  switch (scale) {
    case 1:
      for (int i = 0; i < width; ++i) out[i] = Pixel(palette[from[i]]);
      break;
    case 2:
      for (int i = 0; i < width; ++i) out[2 * i] = out[2 * i + 1] = Pixel(palette[from[i]]);
      break;
    default:
      for (int i = 0; i < width; ++i)
        for (int j = 0; j < scale; ++j) out[i * scale + j] = Pixel(palette[from[i]]);
      break;
  }
}

}  // namespace

// A row is converted once and copied to the rows below it.
void convert(const Canvas &area, const DirtyRect &r, SDL_Surface *surface,
             const PicturePlace &picture, const Uint32 *palette) {
  const int bytes = surface->format->BytesPerPixel;
  const int scale = picture.scale;
  const int width = r.x2 - r.x1 + 1;
  const size_t rowBytes = size_t(width * scale * bytes);
  for (int y = r.y1; y <= r.y2; ++y) {
    const uint8_t *from = &area.pixels[y][r.x1];
    uint8_t *to = static_cast<uint8_t *>(surface->pixels) +
                  (picture.y + y * scale) * surface->pitch + (picture.x + r.x1 * scale) * bytes;
    switch (bytes) {
      case 4:
        convertRow(from, width, scale, palette, reinterpret_cast<Uint32 *>(to));
        break;
      case 2:
        convertRow(from, width, scale, palette, reinterpret_cast<Uint16 *>(to));
        break;
      case 1:
        convertRow(from, width, scale, palette, to);
        break;
      default:
        for (int i = 0; i < width * scale; ++i)
          std::memcpy(to + i * bytes, &palette[from[i / scale]], 3);
        break;
    }
    for (int j = 1; j < scale; ++j) std::memcpy(to + j * surface->pitch, to, rowBytes);
  }
}

bool clipToSurface(DirtyRect &r, const SDL_Surface *surface, const PicturePlace &picture) {
  const int shownWidth = std::min(CANVAS_WIDTH, (surface->w - picture.x) / picture.scale);
  const int shownHeight = std::min(CANVAS_HEIGHT, (surface->h - picture.y) / picture.scale);
  if (r.x2 > shownWidth - 1) r.x2 = shownWidth - 1;
  if (r.y2 > shownHeight - 1) r.y2 = shownHeight - 1;
  return r.x1 <= r.x2 && r.y1 <= r.y2;
}

SDL_Rect onSurface(const DirtyRect &r, const PicturePlace &picture) {
  return SDL_Rect{picture.x + r.x1 * picture.scale, picture.y + r.y1 * picture.scale,
                  (r.x2 - r.x1 + 1) * picture.scale, (r.y2 - r.y1 + 1) * picture.scale};
}

#pragma once

namespace pyrelume {

// The zoom of an image view: how many view pixels one bitmap pixel spans, 1 showing the
// bitmap pixel for pixel.

// The step after `zoom` towards larger (zoomIn) or smaller (zoomOut) pictures, from 1/16 to
// 16 through the usual stops; at the end of the range the zoom stays.
double zoomIn(double zoom);
double zoomOut(double zoom);

// The zoom that shows the whole bitmap in a viewport, never above 1 (a small picture stays
// pixel for pixel); 1 for an empty bitmap or viewport.
double fitZoom(int bitmapWidth, int bitmapHeight, int viewportWidth, int viewportHeight);

// The extent in view pixels of `bitmapExtent` bitmap pixels: every pixel at least partly shown.
int zoomedExtent(int bitmapExtent, double zoom);

// The bitmap column (or row) under view coordinate `viewCoordinate`: the same bitmap pixel
// at every zoom, for a point anywhere inside the pixel's area.
int bitmapCoordinate(double viewCoordinate, double zoom);

// The scroll offset after a zoom change that keeps the bitmap point at `anchor` (viewport
// coordinates) where it is.
int anchoredScroll(int scroll, int anchor, double oldZoom, double newZoom);

}  // namespace pyrelume

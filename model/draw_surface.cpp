/*
 * Defines the virtual destructor of the otherwise abstract drawing surface.
 */
#include "model/draw_surface.h"

CDrawSurface::~CDrawSurface() = default;

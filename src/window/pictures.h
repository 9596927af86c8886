#pragma once
// The pictures drawn for the program, as XPM data compiled in (see
// tools/pictures/draw_pictures.py for how they were made).

#include <wx/bitmap.h>

// 251 x 252, 18 colours: the window icon.
extern const char* const* const Window_Icon_Image;
// 30 x 30, 91 colours with a transparent background: the lamp lit.
extern const char* const* const Coil_On_Image;
// 30 x 30, transparent and black: the lamp dark.
extern const char* const* const Coil_Off_Image;
// 120 x 120, 250 colours, two characters per pixel: the maker's logo (introduction dialog).
extern const char* const* const Logo_Image;
// The same drawings larger, for screens that scale the layout: the lamps at 60 x 60 and
// 120 x 120, the logo at 240 x 240.
extern const char* const* const Coil_On_60_Image;
extern const char* const* const Coil_Off_60_Image;
extern const char* const* const Coil_On_120_Image;
extern const char* const* const Coil_Off_120_Image;
extern const char* const* const Logo_240_Image;

// The lamp, lit or dark, at a layout scale (see layout_scale.h): at 1 the 30 x 30 picture as
// drawn; larger, the smallest drawing that is at least the size needed, scaled down smoothly,
// so that no picture is ever enlarged into blocks below four times its size.
wxBitmap Coil_Picture(bool lit, double factor);
// The logo at a layout scale, by the same rule.
wxBitmap Logo_Picture(double factor);

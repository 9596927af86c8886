#pragma once
// The pictures drawn for the program, as XPM data compiled in (see
// tools/pictures/draw_pictures.py for how they were made).

// 251 x 252, 18 colours: the window icon.
extern const char* const* const Window_Icon_Image;
// 30 x 30, 91 colours with a transparent background: the lamp lit.
extern const char* const* const Coil_On_Image;
// 30 x 30, transparent and black: the lamp dark.
extern const char* const* const Coil_Off_Image;
// 120 x 120, 250 colours, two characters per pixel: the maker's logo (introduction dialog).
extern const char* const* const Logo_Image;

/*
 * Turns the compiled-in XPM drawings into bitmaps at a layout scale. Each picture comes as a list
 * of square drawings, smallest first. Picture returns the first drawing when the scale does not
 * enlarge it; otherwise it takes the smallest drawing at least as large as needed and rescales it
 * to the exact side.
 */
#include "window/pictures.h"

#include <cmath>
#include <initializer_list>

#include <wx/image.h>

#include "resources/coil_off.xpm"
#include "resources/coil_off_120.xpm"
#include "resources/coil_off_60.xpm"
#include "resources/coil_on.xpm"
#include "resources/coil_on_120.xpm"
#include "resources/coil_on_60.xpm"
#include "resources/logo.xpm"
#include "resources/logo_240.xpm"
#include "resources/window_icon.xpm"

const char* const* const Window_Icon_Image = Window_Icon_Xpm;
const char* const* const Coil_On_Image = Coil_On_Xpm;
const char* const* const Coil_Off_Image = Coil_Off_Xpm;
const char* const* const Logo_Image = Logo_Xpm;
const char* const* const Coil_On_60_Image = Coil_On_60_Xpm;
const char* const* const Coil_Off_60_Image = Coil_Off_60_Xpm;
const char* const* const Coil_On_120_Image = Coil_On_120_Xpm;
const char* const* const Coil_Off_120_Image = Coil_Off_120_Xpm;
const char* const* const Logo_240_Image = Logo_240_Xpm;

namespace
{
struct Drawing
{
    int side;
    const char* const* xpm;
};

// `drawings` from the smallest (the design size) up.
wxBitmap Picture(std::initializer_list<Drawing> drawings, double factor)
{
    const Drawing& design = *drawings.begin();
    // The wanted side, rounded: the 30-pixel lamp at factor 1.5 wants 45.
    const int side = static_cast<int>(std::lround(design.side * factor));
    if (side <= design.side)
        return wxBitmap(design.xpm);
    // With no drawing that large, the largest is enlarged: the lamp at factor 5 wants 150, so the
    // 120-pixel drawing grows.
    const Drawing* source = drawings.end() - 1;
    // For 45 this picks the 60-pixel drawing, which is then scaled down to 45.
    for (const Drawing& d : drawings)
        if (d.side >= side)
        {
            source = &d;
            break;
        }
    wxImage image(source->xpm);
    if (source->side != side)
    {
        // Transparency as alpha, so that the edge blends instead of taking the mask's colour.
        image.InitAlpha();
        image.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
    }
    return wxBitmap(image);
}
} // namespace

wxBitmap Coil_Picture(bool lit, double factor)
{
    if (lit)
        return Picture({{30, Coil_On_Image}, {60, Coil_On_60_Image}, {120, Coil_On_120_Image}}, factor);
    return Picture({{30, Coil_Off_Image}, {60, Coil_Off_60_Image}, {120, Coil_Off_120_Image}}, factor);
}

wxBitmap Logo_Picture(double factor)
{
    return Picture({{120, Logo_Image}, {240, Logo_240_Image}}, factor);
}

#include "window/pictures.h"

#include "resources/coil_off.xpm"
#include "resources/coil_on.xpm"
#include "resources/logo.xpm"
#include "resources/window_icon.xpm"

const char* const* const Window_Icon_Image = Window_Icon_Xpm;
const char* const* const Coil_On_Image = Coil_On_Xpm;
const char* const* const Coil_Off_Image = Coil_Off_Xpm;
const char* const* const Logo_Image = Logo_Xpm;

#include "app/application.h"

wxIMPLEMENT_APP(P8R5262_Utility);

#pragma once

#include <wx/app.h>

class P8R5262_Utility : public wxApp
{
public:
    bool OnInit() override;
};

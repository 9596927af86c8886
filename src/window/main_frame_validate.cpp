// The checks of the configuration fields, shared by the configuration buttons and the macro
// listing. The rules themselves are wx-free (protocol/config_values.h); here only the controls
// are read.
#include "window/main_frame.h"

#include <string>

#include <wx/textctrl.h>

#include "protocol/internal_failure.h"
#include "protocol/config_values.h"

namespace
{
std::string Text_Of(const wxTextCtrl* field)
{
    return std::string(field->GetValue().utf8_str());
}
} // namespace

int Main_Frame::Validate_Configs()
try
{
    return Check_Config_Texts(Text_Of(m_tc_delay_a), Text_Of(m_tc_delay_c), Text_Of(m_tc_loop_l),
                              Text_Of(m_tc_clock_calibration), Text_Of(m_tc_delay_mode));
}
P8_INTERNAL_FAILURE

// Connect Module: "AT\r\n" answered by "OK" tells that a module is there. The step machine is
// the engine's.
#include "window/main_frame.h"

#include "protocol/internal_failure.h"

void Main_Frame::Module_Read(wxCommandEvent&)
try
{
    if (!Port_Check_Passes())
        return;
    Start_Operation(START_CONNECT);
}
P8_INTERNAL_FAILURE

void Main_Frame::Connect_Module_Task(uint8_t* bytes, int count)
try
{
    m_engine->Connect_Module_Task(bytes, count);
}
P8_INTERNAL_FAILURE

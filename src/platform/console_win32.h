#pragma once
// The console control handler that Count_Interrupts installs on Windows, for its tests: it
// takes a CTRL_*_EVENT and returns nonzero when it handled it. Ctrl+C and Ctrl+Break add 1 to
// the count; closing the console window adds 2 and waits for Interrupts_Handled (4 s at most)
// before it returns, since the system ends the program then.

int Handle_Console_Event(unsigned long kind);

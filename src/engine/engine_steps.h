#pragma once
// The engine's own words, each named once for all its files: the task word of every step of
// every operation, the slots of the work area and what the command slot holds, the stages of
// the register read-back, and the limits that go with them. Included by the engine's .cpp
// files only: hosts know the task kinds and start words of engine.h, which these build on.

#include <cstdint>

#include "engine/engine.h"
#include "protocol/config_block.h"
#include "protocol/firmware_images.h"

constexpr uint16_t Task_Word(int kind, int step)
{
    return static_cast<uint16_t>(kind << 8 | step);
}

// ---- task words, in the order each operation takes its steps

namespace Connect_Step
{
constexpr uint16_t Start = START_CONNECT;
constexpr uint16_t Send = Task_Word(TASK_CONNECT, 2);
constexpr uint16_t Await = Task_Word(TASK_CONNECT, 3);
} // namespace Connect_Step

namespace Config_Step
{
constexpr uint16_t Start_Read = START_READ_CONFIGS;
constexpr uint16_t Start_Write = START_WRITE_CONFIGS;
constexpr uint16_t Reconnect = Task_Word(TASK_CONFIG, 3); // waits for the restarted module itself
constexpr uint16_t Read_Back = Task_Word(TASK_CONFIG, 4);
constexpr uint16_t Send = Task_Word(TASK_CONFIG, 5);
constexpr uint16_t Await = Task_Word(TASK_CONFIG, 6);
} // namespace Config_Step

// Output and input take the same steps (the low byte of their task words): a command
// answered by "OK" or a read answered by the state.
namespace IO_Step
{
constexpr uint8_t Start_Command = 1;
constexpr uint8_t Start_Read = 2;
constexpr uint8_t Send = 3;
constexpr uint8_t Await = 4;
} // namespace IO_Step

namespace Output_Step
{
constexpr uint16_t Start_Write = START_WRITE_OUTPUT;
constexpr uint16_t Start_Read = START_READ_OUTPUT;
constexpr uint16_t Send = Task_Word(TASK_OUTPUT, IO_Step::Send);
constexpr uint16_t Await = Task_Word(TASK_OUTPUT, IO_Step::Await);
} // namespace Output_Step

namespace Input_Step
{
constexpr uint16_t Start_Trigger = START_TRIGGER;
constexpr uint16_t Start_Read = START_READ_INPUT;
constexpr uint16_t Send = Task_Word(TASK_INPUT, IO_Step::Send);
constexpr uint16_t Await = Task_Word(TASK_INPUT, IO_Step::Await);
} // namespace Input_Step

// The start words of engine.h take the same steps: a write or a trigger is the command.
static_assert(Output_Step::Start_Write == Task_Word(TASK_OUTPUT, IO_Step::Start_Command) &&
                  Output_Step::Start_Read == Task_Word(TASK_OUTPUT, IO_Step::Start_Read) &&
                  Input_Step::Start_Trigger == Task_Word(TASK_INPUT, IO_Step::Start_Command) &&
                  Input_Step::Start_Read == Task_Word(TASK_INPUT, IO_Step::Start_Read),
              "output and input start at the steps they share");

namespace Firmware_Step
{
constexpr uint16_t Start_Standard = START_STANDARD_FIRMWARE;
constexpr uint16_t Start_Quick = START_QUICK_FIRMWARE;
constexpr uint16_t Start_Custom = START_CUSTOM_FIRMWARE;
constexpr uint16_t Send = Task_Word(TASK_FIRMWARE, 4);
constexpr uint16_t Reply = Task_Word(TASK_FIRMWARE, 5);
constexpr uint16_t Restart = Task_Word(TASK_FIRMWARE, 6); // waits for the restarted module itself
constexpr uint16_t Next_Batch = Task_Word(TASK_FIRMWARE, 7);
constexpr uint16_t Echoes = Task_Word(TASK_FIRMWARE, 8);
} // namespace Firmware_Step

// ---- m_work_area

// 1 while the module restarts into its loader after "AT+FWU", 0 while it restarts after a
// request to leave it.
constexpr int Reconnect_Reason = 1;
// Reopens in a row that failed while the module restarts; one more than the limit gives up.
constexpr int Failed_Reopens = 2;
constexpr int Failed_Reopen_Limit = 2;
// The request a step sends: an AT command kind (connect, input, output) or one of the loader's
// requests below (configuration, firmware).
constexpr int Command_Index = 3;
// Configuration: bit 0 copy 1, bit 1 copy 2 read back valid.
constexpr int Copy_Validity = 4;
// Configuration: the check that failed when the parameters were taken for the merge (0: none).
// Such a write leaves the loader without writing and reports the check at the end.
constexpr int Merge_Check = 5;
// Configuration: 1 while the read-back is over and the host's parameters are awaited.
constexpr int Awaiting_Parameters = 6;
// Configuration: the two copies read back, one after the other.
constexpr int Copy_1_Offset = CONFIG_COPY_1_OFFSET;
constexpr int Copy_2_Offset = CONFIG_COPY_2_OFFSET;
static_assert(Copy_2_Offset == Copy_1_Offset + CONFIG_BLOCK_SIZE, "the copies follow each other");
// Firmware: the address of the erase request. It stands where the configuration keeps its
// copies; the two never run together.
constexpr int Erase_Address_High = 10;
constexpr int Erase_Address_Low = 11;

// The loader's requests in Command_Index; the configuration's register writes are
// CONFIG_WRITE_FIRST_INDEX to CONFIG_WRITE_LAST_INDEX between them.
constexpr uint8_t Index_Identify = 0;
constexpr uint8_t Index_Leave = 25;       // leave the loader, the work done
constexpr uint8_t Index_Leave_Refused = 26; // leave the loader untouched: not our model
constexpr uint8_t Index_Loader = 27;      // "AT+FWU": into the loader
constexpr uint8_t Index_Erase = 28;
constexpr uint8_t Index_End_Of_Transfer = 29;

// After these requests no reply comes: the module restarts at once.
constexpr bool Restarts_Module(uint8_t index)
{
    return index == Index_Loader || index == Index_Leave || index == Index_Leave_Refused;
}

// ---- m_query_stage: the register read-back of the configuration (0 while it does not run)
constexpr int32_t Query_Stage_Start = 1;
constexpr int32_t Query_Stage_Request = 2;
constexpr int32_t Query_Stage_Await = 3;

// ---- m_retry_counts: one count a task kind; slot 0 counts the read-back's resends.
constexpr int Read_Back_Retry_Slot = 0;
// A count above this at an expiry ends the operation with the resend limit.
constexpr int Resend_Limit = 3;

// ---- the port
// The loader speaks USB only: the configuration reopens at this rate whatever the port check chose.
constexpr int32_t Loader_Baud_Rate = USB_BAUD_RATE;
// The receive buffer, and the larger one while a firmware image is loaded: the echoes of a
// whole batch of blocks then fit in one burst.
constexpr int32_t Reception_Buffer_Size = 256;
constexpr int32_t Transfer_Buffer_Size = Firmware_Image_Size;

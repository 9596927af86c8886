// Read Configs and Write Configs over the module's USB port: "AT+FWU" into the loader,
// reconnect, identify, read back all 40 registers of both copies, (write: merge the host's
// parameters and write the 24 parameter and CRC registers), leave the loader, reconnect,
// report.
#include "engine/engine.h"
#include "engine/engine_steps.h"

#include <algorithm>

#include "protocol/internal_failure.h"
#include "protocol/config_block.h"
#include "protocol/frames.h"

namespace
{
// Result codes of this operation.

constexpr int Read_Back_Progress_Last = 69;
constexpr int Read_Progress_Done = 100;
constexpr int Restart_Pause_Ms = 500;

Config_Block Image_Copy(const uint8_t* work_area, int offset)
{
    Config_Block block{};
    std::copy(work_area + offset, work_area + offset + CONFIG_BLOCK_SIZE, block.begin());
    return block;
}

void Store_Image_Copy(uint8_t* work_area, int offset, const Config_Block& block)
{
    std::copy(block.begin(), block.end(), work_area + offset);
}
} // namespace

void Engine::Config_Write_Read_Task(uint8_t* bytes, int count)
try
{
    const uint16_t command = m_command.load();
    switch (command)
    {
    case Config_Step::Start_Read:
    case Config_Step::Start_Write:
    {
        const bool read = command == Config_Step::Start_Read;
        m_host.Log(read ? Engine_Text::Read_Configs : Engine_Text::Write_Configs);
        m_variant = read ? 1 : 2;
        m_progress = 0;
        m_host.Progress(0);
        // Counts left over from an earlier operation that ended without a reply must not
        // shorten this one's resends.
        m_retry_counts[Read_Back_Retry_Slot] = 0;
        m_retry_counts[TASK_CONFIG] = 0;
        m_work_area[Failed_Reopens] = 0;
        m_work_area[Merge_Check] = 0;
        m_work_area[Awaiting_Parameters] = 0;
        m_work_area[Command_Index] = Index_Loader;
        m_command = Config_Step::Send;
        break;
    }

    case Config_Step::Send:
    {
        const uint8_t index = m_work_area[Command_Index];
        int length = 0;
        if (index == Index_Loader)
            length = p8::Build_Loader_Command(m_tx_frame, sizeof m_tx_frame);
        else if (index == Index_Identify)
            length = p8::Build_Identify_Request(m_tx_frame, sizeof m_tx_frame);
        else if (index == Index_Leave || index == Index_Leave_Refused)
            length = p8::Build_Exit_Request(m_tx_frame, sizeof m_tx_frame);
        else if (index >= CONFIG_WRITE_FIRST_INDEX && index <= CONFIG_WRITE_LAST_INDEX)
        {
            const Config_Write_Step step = Config_Write_Step_Of(index);
            length = p8::Build_Register_Write_Request(m_tx_frame, sizeof m_tx_frame, step.address,
                                                      m_work_area[Copy_1_Offset + step.image_position]);
        }
        Send_Log(m_tx_frame, length);
        m_command = Config_Step::Await;
        if (Restarts_Module(index))
            Let_Module_Restart(index == Index_Loader, Config_Step::Reconnect, Restart_Pause_Ms);
        break;
    }

    case Config_Step::Await:
    {
        if (!p8::Check_Frame_Reply(bytes, count))
            break;
        // Only the reply this request waits for restarts the time-out and the resend count:
        // the identify answer, or the exact echo of the register write. A loader that keeps
        // answering something else still reaches the resend limit.
        const uint8_t index = m_work_area[Command_Index];
        if (index == Index_Identify)
        {
            Accept_Reply(TASK_CONFIG);
            m_host.Result(Code(Result::Verifying_Model));
            if (p8::Identify_Reply_Model(bytes, count) == p8::P8R5262_MODEL_CODE)
            {
                m_host.Progress_Range(100);
                m_command = Config_Step::Read_Back;
            }
            else
            {
                m_work_area[Command_Index] = Index_Leave_Refused;
                m_host.Pause(Restart_Pause_Ms);
                Stamp_Last_Time();
                m_command = Config_Step::Send;
            }
        }
        else if (p8::Reply_Echoes(bytes, count, m_tx_frame, p8::REGISTER_WRITE_REQUEST_LENGTH))
        {
            Accept_Reply(TASK_CONFIG);
            m_work_area[Command_Index] = static_cast<uint8_t>(index + 1);
            m_command = Config_Step::Send;
            m_host.Progress(m_progress.load());
            ++m_progress;
        }
        break;
    }

    case Config_Step::Reconnect:
    {
        if (!Reopen_Restarted_Module(Loader_Baud_Rate, Config_Step::Send))
            break;
        const uint8_t index = m_work_area[Command_Index];
        if (index == Index_Leave_Refused)
        {
            Stamp_Last_Time();
            Finish_Task(Code(Result::Wrong_Model));
            break;
        }
        if (index != Index_Leave)
            break;
        int32_t result = Code(Result::Not_Initialised);
        if (m_variant.load() == 1)
        {
            // The first valid copy is shown; it goes before the result, so the configuration
            // is in place when the success is reported.
            const uint8_t validity = m_work_area[Copy_Validity];
            if (validity & 3)
            {
                const int offset = (validity & 1) ? Copy_1_Offset : Copy_2_Offset;
                m_host.Config_Read(offset, Image_Copy(m_work_area, offset));
                result = Code(Result::Read_Configs_Ok);
            }
        }
        else
        {
            const int failed_check = m_work_area[Merge_Check];
            result = failed_check ? Code(Check_Failure(failed_check)) : Code(Result::Write_Configs_Ok);
        }
        m_progress = 0;
        m_host.Progress(0);
        Stamp_Last_Time();
        Finish_Task(result);
        break;
    }

    case Config_Step::Read_Back:
    {
        if (!m_work_area[Awaiting_Parameters])
        {
            if (USB_Query_All_Configs(bytes, count))
                break;
            Stamp_Last_Time();
            for (const auto& entry : m_query_map_b)
            {
                const int position = Config_Image_Position(entry.first);
                if (position >= 0)
                    m_work_area[Copy_1_Offset + position] = entry.second;
            }
            if (m_variant.load() == 1)
            {
                m_host.Log(Engine_Text::Reading_Configs);
                uint8_t validity = 0;
                if (Config_Block_Valid(Image_Copy(m_work_area, Copy_1_Offset)))
                    validity |= 1;
                if (Config_Block_Valid(Image_Copy(m_work_area, Copy_2_Offset)))
                    validity |= 2;
                m_work_area[Copy_Validity] = validity;
                m_work_area[Command_Index] = Index_Leave;
                m_progress = Read_Progress_Done;
                m_host.Progress(Read_Progress_Done);
                m_command = Config_Step::Send;
                break;
            }
            m_work_area[Awaiting_Parameters] = 1;
        }
        const int check = Update_Configs();
        if (check == PARAMETERS_PENDING)
        {
            // Waiting for the host is not the module's silence.
            Stamp_Last_Time();
            break;
        }
        m_work_area[Awaiting_Parameters] = 0;
        if (check == PARAMETERS_GONE)
            break; // the host is going away: it ends the operation itself
        // Parameters that fail their checks are not written: the module only leaves its
        // loader, and the failed check is reported at the end. The log says which of the two
        // happens.
        if (check)
            m_host.Log_Result(Code(Check_Failure(check)));
        else
            m_host.Log(Engine_Text::Writing_Configs);
        m_work_area[Merge_Check] = static_cast<uint8_t>(check);
        m_work_area[Command_Index] = check ? Index_Leave : CONFIG_WRITE_FIRST_INDEX;
        m_command = Config_Step::Send;
        break;
    }

    default:
        break;
    }
}
P8_INTERNAL_FAILURE

bool Engine::USB_Query_All_Configs(uint8_t* bytes, int count)
try
{
    if (m_query_stage.load() == 0)
        m_query_stage = Query_Stage_Start;
    // The gauge moves one step per pass while the read-back runs, whatever the replies.
    if (m_progress.load() <= Read_Back_Progress_Last)
    {
        m_host.Progress(m_progress.load());
        ++m_progress;
    }
    switch (m_query_stage.load())
    {
    case Query_Stage_Start:
        m_query_map_a.clear();
        m_query_map_b.clear();
        for (const uint16_t address : Config_Registers())
            m_query_map_a[address] = true;
        m_query_stage = Query_Stage_Request;
        return true;
    case Query_Stage_Request:
    {
        const auto pending = std::find_if(m_query_map_a.begin(), m_query_map_a.end(),
                                          [](const auto& entry) { return entry.second; });
        if (pending == m_query_map_a.end())
        {
            m_query_stage = 0;
            return false;
        }
        Send_Log(m_tx_frame, p8::Build_Register_Read_Request(m_tx_frame, sizeof m_tx_frame, pending->first));
        m_query_stage = Query_Stage_Await;
        return true;
    }
    case Query_Stage_Await:
    {
        uint16_t address = 0;
        uint8_t value = 0;
        if (!p8::Parse_Register_Read_Reply(bytes, count, &address, &value))
            return true;
        // Only the register just requested (the first one pending) answers the request. A
        // reply naming a register read before, or another one, is no answer: accepting it
        // would request again at once and restart the time-out, for ever against a loader
        // that keeps naming the same register.
        const auto requested = std::find_if(m_query_map_a.begin(), m_query_map_a.end(),
                                            [](const auto& entry) { return entry.second; });
        if (requested == m_query_map_a.end() || requested->first != address)
            return true;
        m_retry_counts[Read_Back_Retry_Slot] = 0;
        requested->second = false;
        m_query_map_b[address] = value;
        m_query_stage = Query_Stage_Request;
        Stamp_Last_Time();
        return true;
    }
    default:
        return true;
    }
}
P8_INTERNAL_FAILURE

int Engine::Update_Configs()
try
{
    Config_Parameters parameters;
    const int check = m_host.Parameters_To_Write(parameters);
    if (check != 0)
        return check;
    Config_Block copy_1 = Image_Copy(m_work_area, Copy_1_Offset);
    Config_Block copy_2 = Image_Copy(m_work_area, Copy_2_Offset);
    // Copy 2 keeps its own bytes 10..17: they are never written, so a copy 2 built from
    // copy 1's would carry a CRC that does not match what the module keeps.
    Merge_Parameters(parameters, copy_1, copy_2);
    Store_Image_Copy(m_work_area, Copy_1_Offset, copy_1);
    Store_Image_Copy(m_work_area, Copy_2_Offset, copy_2);
    return 0;
}
P8_INTERNAL_FAILURE

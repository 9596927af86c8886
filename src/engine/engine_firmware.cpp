// Firmware update: the module is sent into its loader with "AT+FWU", restarts, is identified,
// erased and written block by block (batches of up to 12, each block echoed), then told the
// transfer is over and restarts into the new program.
#include "engine/engine.h"
#include "engine/engine_steps.h"

#include <algorithm>
#include <cstring>

#include "protocol/internal_failure.h"
#include "protocol/firmware_transfer.h"
#include "protocol/firmware_images.h"
#include "protocol/frames.h"

namespace
{
constexpr int Restart_Pause_Ms = 1000;
} // namespace

bool Engine::Load_Firmware_Data(int32_t version)
try
{
    const uint8_t* image = nullptr;
    switch (p8::Choose_Firmware(m_variant.load(), version))
    {
    case p8::Firmware_Choice::Standard: image = Standard_Firmware_Image; break;
    case p8::Firmware_Choice::Quick: image = Quick_Firmware_Image; break;
    case p8::Firmware_Choice::Custom: image = Custom_Firmware_Image; break;
    case p8::Firmware_Choice::None: return false;
    }
    m_image_size = Firmware_Image_Size;
    m_buffer_size = Transfer_Buffer_Size;
    if (!m_firmware_image)
        m_firmware_image = std::make_unique<uint8_t[]>(Firmware_Image_Size);
    std::memcpy(m_firmware_image.get(), image, Firmware_Image_Size);
    return true;
}
P8_INTERNAL_FAILURE

void Engine::Firmware_Update_Task(uint8_t* bytes, int count)
try
{
    const uint16_t command = m_command.load();
    switch (command)
    {
    case Firmware_Step::Start_Standard:
    case Firmware_Step::Start_Quick:
    case Firmware_Step::Start_Custom:
        m_host.Progress(0);
        m_progress = 0;
        // 1 standard, 2 quick, 3 custom: the step of the start word
        m_variant = command & 0xFF;
        // A count left over from an update that ended without a reply must not shorten this one.
        m_retry_counts[TASK_FIRMWARE] = 0;
        m_host.Log(Engine_Text::Firmware_Update);
        m_work_area[Failed_Reopens] = 0;
        m_work_area[Command_Index] = Index_Loader;
        m_command = Firmware_Step::Send;
        break;
    case Firmware_Step::Send: Firmware_Send_Request(); break;
    case Firmware_Step::Reply: Firmware_Reply(bytes, count); break;
    case Firmware_Step::Restart: Firmware_Restart(); break;
    case Firmware_Step::Next_Batch: Firmware_Send_Batch(); break;
    case Firmware_Step::Echoes: Firmware_Echoes(bytes, count); break;
    default: break;
    }
}
P8_INTERNAL_FAILURE

void Engine::Firmware_Send_Request()
try
{
    const uint8_t index = m_work_area[Command_Index];
    int length = 0;
    switch (index)
    {
    case Index_Loader:
        length = p8::Build_Loader_Command(m_tx_frame, sizeof m_tx_frame);
        break;
    case Index_Identify:
        length = p8::Build_Identify_Request(m_tx_frame, sizeof m_tx_frame);
        break;
    case Index_Erase:
    {
        const uint16_t address =
            static_cast<uint16_t>(m_work_area[Erase_Address_High] << 8 | m_work_area[Erase_Address_Low]);
        length = p8::Build_Erase_Request(m_tx_frame, sizeof m_tx_frame, address);
        break;
    }
    case Index_End_Of_Transfer:
        length = p8::Build_End_Of_Transfer_Request(m_tx_frame, sizeof m_tx_frame);
        break;
    case Index_Leave:
    case Index_Leave_Refused:
        length = p8::Build_Exit_Request(m_tx_frame, sizeof m_tx_frame);
        break;
    default:
        break;
    }
    Send_Log(m_tx_frame, length);

    if (Restarts_Module(index))
        Let_Module_Restart(index == Index_Loader, Firmware_Step::Restart, Restart_Pause_Ms);
    else
        m_command = Firmware_Step::Reply;
}
P8_INTERNAL_FAILURE

void Engine::Firmware_Reply(const uint8_t* bytes, int count)
try
{
    if (!p8::Check_Frame_Reply(bytes, count))
        return;
    // Only the reply the request expects restarts the time-out and the resend count: a module
    // that keeps answering wrongly still reaches the resend limit.
    switch (m_work_area[Command_Index])
    {
    case Index_Identify:
    {
        Accept_Reply(TASK_FIRMWARE);
        m_host.Result(Code(Result::Verifying_Model));
        if (p8::Identify_Reply_Model(bytes, count) != p8::P8R5262_MODEL_CODE || !Load_Firmware_Data(m_custom_version))
        {
            // Not our module (or, which the handler never lets happen, no image to send):
            // let it go untouched.
            m_work_area[Command_Index] = Index_Leave_Refused;
            m_command = Firmware_Step::Send;
            break;
        }
        m_query_map_a.clear();
        for (int address = 0; address < m_image_size.load(); address += p8::FIRMWARE_BLOCK_SIZE)
            m_query_map_a[static_cast<uint16_t>(address)] = true;
        m_host.Progress_Range(static_cast<int>(m_query_map_a.size()));
        const int erase_address = m_image_size.load() - p8::FIRMWARE_BLOCK_SIZE;
        m_work_area[Erase_Address_High] = static_cast<uint8_t>(erase_address >> 8);
        m_work_area[Erase_Address_Low] = static_cast<uint8_t>(erase_address & 0xFF);
        m_work_area[Command_Index] = Index_Erase;
        m_command = Firmware_Step::Send;
        break;
    }
    case Index_Erase:
        // m_tx_frame still holds the erase request: nothing was sent since.
        if (!p8::Erase_Reply_Matches(bytes, count, m_tx_frame))
            break;
        Accept_Reply(TASK_FIRMWARE);
        m_command = Firmware_Step::Next_Batch;
        m_host.Log(Engine_Text::Writing_Firmware);
        break;
    case Index_End_Of_Transfer:
        if (!p8::End_Of_Transfer_Reply_Matches(bytes, count))
            break;
        Accept_Reply(TASK_FIRMWARE);
        m_work_area[Command_Index] = Index_Leave;
        m_command = Firmware_Step::Send;
        break;
    default:
        break;
    }
}
P8_INTERNAL_FAILURE

void Engine::Firmware_Restart()
try
{
    if (!Reopen_Restarted_Module(m_task_baud_rate, Firmware_Step::Send))
        return;
    int32_t result = Code(Result::Port_Restarted);
    if (m_work_area[Command_Index] == Index_Leave_Refused)
        result = Code(Result::Wrong_Model);
    else if (m_work_area[Command_Index] == Index_Leave)
        result = Code(Result::Firmware_Update_Ok);
    m_host.Progress(0);
    m_progress = 0;
    Stamp_Last_Time();
    Finish_Task(result);
}
P8_INTERNAL_FAILURE

void Engine::Firmware_Send_Batch()
try
{
    const std::vector<uint16_t> batch = p8::Next_Firmware_Batch(m_query_map_a, p8::FIRMWARE_BLOCKS_PER_BATCH);
    Stamp_Last_Time();
    if (batch.empty())
    {
        m_host.Progress(static_cast<int>(m_query_map_a.size()));
        m_work_area[Command_Index] = Index_End_Of_Transfer;
        if (m_firmware_image)
        {
            m_buffer_size = Reception_Buffer_Size;
            m_firmware_image.reset();
            m_image_size = 0;
        }
        m_command = Firmware_Step::Send;
        return;
    }
    if (!m_firmware_image)
    {
        // Blocks pending without an image cannot happen (the image goes only when none is
        // pending); never report a transfer that did not take place as done.
        Finish_Task(Code(Result::Resend_Limit));
        return;
    }
    for (const uint16_t address : batch)
    {
        if (address + p8::FIRMWARE_BLOCK_SIZE > m_image_size.load())
            continue;
        const int length = p8::Build_Block_Write_Request(m_tx_frame, sizeof m_tx_frame, address,
                                                         m_firmware_image.get() + address);
        Send_Log(m_tx_frame, length);
        m_host.Pause(1);
    }
    m_command = Firmware_Step::Echoes;
}
P8_INTERNAL_FAILURE

void Engine::Firmware_Echoes(const uint8_t* bytes, int count)
try
{
    if (count <= 4)
        return;
    // The gauge's range is the number of blocks; repeated echoes go on counting but never
    // push the gauge past full.
    const int full = static_cast<int>(m_query_map_a.size());
    bool cleared = false;
    for (const int address : p8::Block_Echo_Units(bytes, count))
    {
        if (address < 0)
            continue;
        m_host.Progress(std::min(m_progress.load(), full));
        ++m_progress;
        const auto entry = m_query_map_a.find(static_cast<uint16_t>(address));
        if (entry != m_query_map_a.end() && entry->second)
        {
            entry->second = false;
            cleared = true;
        }
    }
    // A burst that confirms no pending block (noise, refusals, stale echoes) is no answer:
    // the wait goes on, so the time-out resends and the resend limit can end a transfer that
    // makes no headway. A burst that confirms one is an answer, and the limit counts
    // fruitless batches in a row from here.
    if (!cleared)
        return;
    Stamp_Last_Time();
    m_retry_counts[TASK_FIRMWARE] = 0;
    // Whatever of the batch was not echoed is pending still and goes out with the next one.
    m_command = Firmware_Step::Next_Batch;
}
P8_INTERNAL_FAILURE

#pragma once
// The protocol engine: every operation's step machine, the time-out and resend rule and the
// result codes, free of any user interface. A host starts an operation by setting the task
// word (Start), then calls Pass on one thread for as long as it lives: each pass feeds the
// burst just received to the running step and applies the time-out rule. The engine speaks to
// its host only through Engine_Host.
//
// The state keeps the names the window has always used for it (the window refers to these
// members under the same names), and is public so that hosts and tests can observe it. Words
// read by another thread than the one running the passes are atomics.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/engine_host.h"
#include "protocol/module_link.h"
#include "protocol/results.h"

// Task kinds: the high byte of the task word.
enum : int
{
    TASK_CONNECT = 1,
    TASK_CONFIG = 2,
    TASK_OUTPUT = 3,
    TASK_INPUT = 4,
    TASK_FIRMWARE = 5,
};

// Where the configuration copies read back stand in the work area.
enum : int
{
    CONFIG_COPY_1_OFFSET = 10,
    CONFIG_COPY_2_OFFSET = 30,
};

// Starting task words, one per button.
enum : uint16_t
{
    START_CONNECT = 0x0101,
    START_READ_CONFIGS = 0x0201,
    START_WRITE_CONFIGS = 0x0202,
    START_WRITE_OUTPUT = 0x0301,
    START_READ_OUTPUT = 0x0302,
    START_TRIGGER = 0x0401,
    START_READ_INPUT = 0x0402,
    START_STANDARD_FIRMWARE = 0x0501,
    START_QUICK_FIRMWARE = 0x0502,
    START_CUSTOM_FIRMWARE = 0x0503,
};

class Engine
{
public:
    explicit Engine(Engine_Host& host);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The state a fresh window starts with; the last-activity time is now.
    void Reset();

    // Starts the operation `start` on the port the host has just opened (name and rate kept for
    // the reopens of this operation). False, changing nothing, while another one runs.
    bool Start(uint16_t start, const std::string& port_name, int32_t baud_rate);
    bool Busy() const { return m_command.load() != 0; }

    // One pass of the reception loop: receive a burst, run the step, apply the time-out rule.
    // An exception ends the running operation (logged through the host), never the caller.
    // True when the pass moved something on (bytes received or the task word changed).
    bool Pass();

    // --- the steps; each is called with the burst of the current pass (possibly empty)
    void Run_Task_Step(uint8_t* bytes, int count);
    void Delay_Time_Out_Task();
    void Connect_Module_Task(uint8_t* bytes, int count);
    void Input_Read_Task(uint8_t* bytes, int count);
    void Output_Write_Read_Task(uint8_t* bytes, int count);
    void Config_Write_Read_Task(uint8_t* bytes, int count);
    // True while the register read-back runs, false once all 40 registers are read.
    bool USB_Query_All_Configs(uint8_t* bytes, int count);
    // Merges the host's parameters into copy 1 and copy 2 of the image read back: 0 merged,
    // 1..9 the parameters fail that check (nothing merged), PARAMETERS_PENDING or
    // PARAMETERS_GONE as the host answered.
    int Update_Configs();
    void Firmware_Update_Task(uint8_t* bytes, int count);
    // Copies the image that m_variant (or, for a custom update, `version`) names into
    // m_firmware_image and sets m_image_size to its length, and m_buffer_size with it. False,
    // changing nothing, when no image matches.
    bool Load_Firmware_Data(int32_t version);

    // Ends the running task with `result`, port closed.
    void Finish_Task(int32_t result);
    // Ends the running task at once without a result, as when its host goes away: port closed,
    // state cleared, the firmware copy released. On the thread that runs the passes.
    void Abandon();
    void Stamp_Last_Time();
    // More than 2 whole seconds (more than 2000 ms) since the last activity.
    bool Time_Expired() const;
    long long Seconds_Since_Last_Time() const;

    // --- state
    std::map<uint16_t, bool> m_query_map_a;   // addresses still waiting for confirmation
    std::map<uint16_t, uint8_t> m_query_map_b; // values read back by the configuration query
    uint8_t m_tx_frame[129] = {};
    uint8_t m_retry_counts[20] = {};
    uint8_t m_work_area[128] = {};
    // High byte: task kind (0 idle); low byte: step. A host writes it only while it is 0 (and
    // when it goes away); otherwise only the passes do.
    std::atomic<uint16_t> m_command{0};
    std::atomic<int32_t> m_variant{0};
    std::atomic<int32_t> m_query_stage{0};
    std::atomic<char> m_output_state{'0'};
    std::unique_ptr<uint8_t[]> m_firmware_image;
    // The length of m_firmware_image; 0 while none is loaded.
    std::atomic<int32_t> m_image_size{0};
    // The receive buffer of a pass: as large as the image while one is loaded, else 256.
    std::atomic<int32_t> m_buffer_size{256};
    std::atomic<int32_t> m_progress{0};
    int32_t m_custom_version = 0;
    // Time of the last transmission, accepted reply, resend or restart: the base of every
    // time-out, in the host's whole monotonic seconds.
    std::atomic<long long> m_last_time{0};
    // The port and line speed of the running operation, for its reopens: set with the task
    // word, so a click that changes the host's choice meanwhile changes nothing here.
    std::string m_task_port_name;
    int32_t m_task_baud_rate = USB_BAUD_RATE;
    // The task word the current pass dispatched (the thread running the passes only).
    uint16_t m_pass_command = 0;

private:
    void Send_Log(const uint8_t* bytes, int count);
    // The reply a step waited for: its task's resend count starts again, and its time-out.
    void Accept_Reply(int kind);
    void Reopen_Port(int32_t baud_rate);
    // The request just sent restarts the module ("AT+FWU" into its loader, or a request to
    // leave it): the port is let go and the task waits for the module at reopen_step.
    void Let_Module_Restart(bool into_loader, uint16_t reopen_step, int pause_ms);
    // The step that waits for a restarted module and reopens its port. Back from "AT+FWU", the
    // task goes on to identify the loader at send_step; true once back from leaving the
    // loader, for the task to report how it ended.
    bool Reopen_Restarted_Module(int32_t baud_rate, uint16_t send_step);
    void End_Failed_Pass(const char* what);
    // Sends the AT command that the work area's command slot names, to be answered at await_step.
    void Send_AT_Command(uint16_t await_step);
    // Output and input: one exchange, told apart by what an IO_Operation holds.
    struct IO_Operation;
    void Run_IO_Task(const IO_Operation& operation, const uint8_t* bytes, int count);
    // Firmware steps
    void Firmware_Send_Request();
    void Firmware_Reply(const uint8_t* bytes, int count);
    void Firmware_Restart();
    void Firmware_Send_Batch();
    void Firmware_Echoes(const uint8_t* bytes, int count);

    Engine_Host& m_host;
    // The last failure logged while nothing ran, so that a failure that repeats is logged once.
    std::string m_last_pass_failure;
};

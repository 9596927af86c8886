#pragma once
// A stand-in for the P8R5262 module on a pseudo-terminal, for end-to-end tests of the
// program and for trying it without hardware.
//
// The slave side of the pseudo-terminal is linked as DIR/COMn, the name under which the
// program finds it when P8R5262_PORT_DIR=DIR. A thread of the simulator reads the master
// side, splits what arrives into whole requests (an AT text ends with CR LF, a binary frame
// has the fixed length of its command byte) and answers each with one reply written as one
// burst. A restart ("AT+FWU", or the exit request of the loader) drops the link and the
// pseudo-terminal, as a module unplugging its USB port would, and brings up a new one under
// the same name after the restart delay.
//
// Every public method may be called from any thread.

#include "protocol/config_block.h"
#include "sim/line_speed.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Module_Simulator
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int FLASH_SIZE = 8192;
    // Blocks the program sends per batch; a longer run of block writes starts a new batch.
    static constexpr int BLOCKS_PER_BATCH = 12;

    struct Record_Entry
    {
        bool is_request = true; // false: a reply the simulator sent
        std::vector<uint8_t> bytes;
        Clock::time_point time;
        // The line speed set on the port when a request arrived; zero for a reply, or when
        // it could not be read.
        Line_Speed speed;
    };

    // dir: the folder of the link; port: n of COMn.
    Module_Simulator(std::string dir, int port);
    ~Module_Simulator();
    Module_Simulator(const Module_Simulator&) = delete;
    Module_Simulator& operator=(const Module_Simulator&) = delete;

    // Creates the pseudo-terminal and the link and starts answering. False with a reason in
    // *error when that fails (or when already started).
    bool Start(std::string* error = nullptr);
    // Stops the thread and removes the link. Also done by the destructor.
    void Stop();

    // DIR/COMn.
    std::string Link_Path() const;
    // The slave device currently linked, empty while restarting.
    std::string Device_Path() const;
    bool In_Loader() const;
    int Restart_Count() const;

    // ---- module state
    Config_Block Copy(int copy) const; // copy 1 or 2
    void Set_Copy(int copy, const Config_Block& block);
    // Breaks the stored CRC of a copy (its low CRC byte is inverted), so the copy reads back
    // as invalid until something writes it again.
    void Invalidate_Copy(int copy);
    // Registers outside the two copies read as 0 until written.
    uint8_t Register(uint16_t address) const;
    // The program memory starts as FLASH_SIZE zero bytes, an old program: a block write only
    // clears bits, as on real flash, so an update that skips the erase shows.
    std::vector<uint8_t> Flash() const;
    // Bytes beyond those given read 0xFF (erased).
    void Set_Flash(const std::vector<uint8_t>& bytes);
    int Erase_Count() const;
    // Any character, digits or not: it is sent as is after "+PIN:" / "+OUT:".
    char Input_State() const;
    void Set_Input_State(char state);
    char Output_State() const;
    void Set_Output_State(char state);

    // ---- faults
    // Requests are recorded but neither answered nor acted upon.
    void Set_Silent(bool on);
    // The next n requests are recorded but neither answered nor acted upon (lost on the line),
    // those after them answered again.
    void Ignore_Requests(int n);
    // Every AT command (also "AT+FWU", which then does not restart) is answered "ERROR".
    void Set_AT_Error(bool on);
    // Every AT command (also "AT+FWU", which then does not restart) is answered with this
    // text between CR LF pairs ("BUSY", "+CME ERROR: 3"); empty answers as the module does.
    void Set_AT_Answer(const std::string& answer);
    // Every register write is answered with these bytes instead of its echo, and not
    // written; empty echoes and writes.
    void Set_Register_Write_Reply(const std::vector<uint8_t>& frame);
    // Every register read is answered as if it had asked for this register (its address and
    // value); negative answers the register asked for.
    void Set_Read_Reply_Address(int address);
    // A write to the register (below 0x100) stores this value instead of the one sent, and is
    // echoed as sent: a module that keeps something else than it was told.
    void Set_Stored_Value(uint8_t address, uint8_t value);
    // The code the identify reply carries in bytes 4 and 5.
    void Set_Model_Code(uint16_t code);
    // A restart removes the link and the module stays away while this is on; once it is
    // turned off the module comes back after the restart delay.
    void Set_No_Comeback(bool on);
    // Only the first k block writes of each batch are echoed (the others are written but
    // their echo is lost); a negative k echoes all.
    void Set_Block_Echo_Limit(int k);
    // Byte 3 of the end-of-transfer reply: 0xFF (transfer accepted) unless set; any other
    // value is a reply the program must not take for success.
    void Set_End_Of_Transfer_Status(uint8_t status);
    // Each reply is written in two bursts, its first half, a pause of gap, then the rest;
    // zero writes each reply at once.
    void Set_Split_Reply(std::chrono::milliseconds gap);
    // Time away during a restart (1000 ms unless set).
    void Set_Restart_Delay(std::chrono::milliseconds delay);
    // As a USB module whose old device the system cannot release while a program still holds
    // it: when the program has not closed the port within RENUMBER_WINDOW of the request that
    // restarts the module, the module comes back as COM(n+1).
    void Set_Renumber_When_Held(bool on);
    static constexpr std::chrono::milliseconds RENUMBER_WINDOW{150};
    // As a USB module whose system hands out port numbers in the order devices come back: at
    // every restart it comes back under the other of COMn and COM`other`.
    void Set_Renumber_Every_Restart(int other);
    // The slot of its USB socket: a link at `path` that leads to its device whatever its COM
    // name (as udev's /dev/serial/by-path links), made now when the module is there and at
    // every return, removed while it is away. Set before Start, or while it runs.
    void Set_Slot_Link(const std::string& path);
    // These bytes are written before the first echo of every batch of block writes.
    void Set_Echo_Prefix(const std::vector<uint8_t>& bytes);
    // Every block write is refused with a short frame (01 09 03 EE and a CRC) instead of its
    // echo, and not written.
    void Set_Refuse_Blocks(bool on);
    // The echoes of every nth batch of block writes are lost (the blocks are written); 0 loses
    // none.
    void Set_Lost_Batch_Period(int n);

    // ---- record
    std::vector<Record_Entry> Record() const;
    void Clear_Record();
    size_t Request_Count() const;
    size_t Reply_Count() const;
    // The line speed now set on the port; false while restarting or when unreadable.
    bool Current_Line_Speed(Line_Speed* speed) const;

    // Wait helpers for tests; true when the condition held before the timeout.
    bool Wait_For_Requests(size_t count, std::chrono::milliseconds timeout) const;
    bool Wait_For_Replies(size_t count, std::chrono::milliseconds timeout) const;
    // Waits until the link exists (present) or is gone (!present), polling the file system.
    bool Wait_For_Link(bool present, std::chrono::milliseconds timeout) const;

private:
    void Run();
    bool Open_Terminal(std::string* error);
    static bool Replace_Link(const std::string& path, const std::string& target);
    void Close_Terminal();
    void Begin_Restart(bool into_loader);
    void Take_Bytes(const uint8_t* bytes, size_t count);
    void Handle_Request(const std::vector<uint8_t>& request);
    std::vector<uint8_t> Answer_AT(const std::string& text, bool* restart);
    std::vector<uint8_t> Answer_Frame(const std::vector<uint8_t>& frame, bool* restart);
    void Send_Reply(const std::vector<uint8_t>& reply);
    void Add_Record(bool is_request, const std::vector<uint8_t>& bytes, const Line_Speed& speed);

    const std::string m_dir;
    const int m_port;
    // DIR/COMn, or DIR/COM(n+1) once renumbered. Written by the simulator thread under
    // m_mutex, read by it without.
    std::string m_link_path;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    // Owned by the simulator thread once it runs (Start and Stop touch them only while it
    // does not): the master side and the bytes of an incomplete request.
    int m_master = -1;
    std::vector<uint8_t> m_pending;
    Clock::time_point m_pending_since;
    Clock::time_point m_restart_due;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    // Everything below is guarded by m_mutex.
    bool m_started = false;
    std::string m_device_path;
    bool m_in_loader = false;
    int m_restart_count = 0;
    std::map<uint16_t, uint8_t> m_registers;
    std::vector<uint8_t> m_flash;
    int m_erase_count = 0;
    char m_input_state = '0';
    char m_output_state = '0';
    bool m_silent = false;
    int m_requests_to_ignore = 0;
    std::string m_at_answer;
    std::vector<uint8_t> m_register_write_reply;
    int m_read_reply_address = -1;
    std::map<uint8_t, uint8_t> m_stored_values;
    uint16_t m_model_code;
    bool m_no_comeback = false;
    int m_block_echo_limit = -1;
    uint8_t m_end_of_transfer_status = 0xFF;
    std::chrono::milliseconds m_split_gap{0};
    std::chrono::milliseconds m_restart_delay{1000};
    bool m_renumber_when_held = false;
    int m_renumber_other = -1;
    std::string m_slot_link;
    std::vector<uint8_t> m_echo_prefix;
    bool m_refuse_blocks = false;
    int m_lost_batch_period = 0;
    int m_batch_number = 0;
    // Batch tracking for the echo limit.
    bool m_last_was_block = false;
    int m_batch_blocks = 0;
    int m_batch_last_address = -1;
    std::vector<Record_Entry> m_record;
    size_t m_request_count = 0;
    size_t m_reply_count = 0;
};

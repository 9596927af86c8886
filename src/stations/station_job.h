#pragma once
// What the stations of a run do to their modules, and what one module's end tells: shared by
// the stations, their record and every host that shows them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profile/profile.h"
#include "stations/socket_alarm.h"

// The most stations one run drives side by side.
constexpr size_t MAX_STATIONS = 16;

// The commands of a job, as p8r5262-cli names them and a setup's "command" gives them.
constexpr const char* WRITE_CONFIG_COMMAND = "write-config";
constexpr const char* FIRMWARE_COMMAND = "firmware";

// What every station of a run does to its modules.
struct Station_Job
{
    std::string command;           // "write-config" or "firmware"
    std::string variant;           // the firmware image; empty for a configuration
    uint16_t start = 0;            // the engine's starting task word
    int32_t custom_version = 0;    // for the custom firmware image
    std::optional<Profile> meant; // the configuration to write
    bool verify = false;           // read the configuration back and compare it
    bool repeat = false;           // module after module until Ctrl+C
    // With a setup: its name, for the record; empty without one.
    std::string setup;
    // With a setup: the SHA-256 of its file as read, for the record's setup and start lines.
    std::string setup_sha256;
    // SHA-256 (64 lower-case hex digits) of what every module is sent: the configuration's
    // bytes or the firmware image; empty when not known.
    std::string sha256;
    // How many failed modules in a row on one slot raise its socket alarm; 0 never.
    int socket_alarm = SOCKET_ALARM_DEFAULT_FAILURES;
};

// The firmware images a job may name: the word `p8r5262-cli firmware` and a setup's "image"
// take, the engine's starting task word, and the version the custom image is asked for (the
// window's dialog; 0 for the others).
struct Firmware_Variant
{
    const char* name;
    uint16_t start;
    int32_t custom_version;
};
const std::vector<Firmware_Variant>& Firmware_Variants();
// Their names, in that order.
std::vector<std::string> Firmware_Variant_Names();

// The job that writes `config` (which passed Check_Config) to every module.
Station_Job Write_Config_Job(const Profile& config, bool verify);
// The job that writes the firmware image named `variant`; none for a name that is none of
// Firmware_Variants().
std::optional<Station_Job> Firmware_Job(const std::string& variant);

// One station's port, with the short name an operator reads on the fixture ("A1"); the name
// is empty when the run was given ports only.
struct Station_Port
{
    std::string port; // a port name or a slot
    std::string name;
};

// The longest name of a station: it stands in a column of the progress lines and is written on
// the fixture.
constexpr size_t STATION_NAME_MAX_CHARS = 8;

// The unit in a station's socket as the system shows it at the module's first open; a member
// is empty where the system does not know it (a built-in port, a pseudo-terminal).
struct Unit_Identity
{
    std::string serial;     // the USB serial number
    std::string vendor_id;  // four lower-case hex digits
    std::string product_id; // likewise
    std::string product;    // the product string
    bool Known() const { return !serial.empty() || !vendor_id.empty() || !product_id.empty() || !product.empty(); }
};

// One module done.
struct Module_Outcome
{
    std::string port;          // the port name or slot of the station
    std::string device;        // for a slot: the device it led to at the module's last open
    std::string slot;          // the station's short name; empty when it has none
    Unit_Identity unit;        // as the system showed it at the module's first open
    int module = 0;            // the station's count, from 1
    int32_t result = 0;        // the engine's last result code; Result::None when it ended without one
    int exit_status = 0;
    std::string message;
    double seconds = 0;        // from the first request to the end, verify included
    std::optional<Profile> read_back; // with verify, what the module holds (copy 1)
    // Bytes reached the module: it is reported and recorded, also when it was stopped.
    bool in_hand = true;
};


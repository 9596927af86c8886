#pragma once
// A production setup: what a line runs, as a file an operator keeps beside the fixture, reads
// and diffs. One JSON object, its keys in this order, a key a line:
//
//   {
//     "name": "Line 2, delay 111",
//     "job": {"command": "write-config", "profile": "relay-111.json", "verify": true},
//     "slots": [{"name": "A1", "port": "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0"}, ...],
//     "record": "records/line2.jsonl",
//     "socket_alarm": 3,
//     "sounds": {"failed": true, "alarm": true, "pass": false},
//     "supervisor": "pbkdf2-sha256$600000$<salt>$<hash>"
//   }
//
// The job is a configuration, inline ("config": a profile's object) or a profile file
// ("profile"), with "verify" (false when not given); or a firmware image ("command":
// "firmware", "image": a name of Firmware_Variants()). "socket_alarm" may be left out (the
// default), and so may "sounds" or any of its keys (Setup_Sounds' own). "supervisor", when
// given, is the stored hash of the supervisor's password (platform/password_hash.h), never the
// password: the production window can then be locked to the operator, and only that password
// unlocks it; the command-line tool leaves it alone. A relative "profile" or "record" is found
// from the setup's own folder, so that a setup and its files move together. Read and written
// here only: the command-line tool and
// any other host take the same file.

#include <string>
#include <vector>

#include "protocol/texts.h"
#include "stations/station_job.h"

// Which sounds the production window plays: a failed module's, the socket alarm's, a passed
// module's. The members' values here are the defaults, the same for a setup that leaves the key
// out. The command-line tool plays none.
struct Setup_Sounds
{
    bool failed = true;
    bool alarm = true;
    bool pass = false;

    bool operator==(const Setup_Sounds& other) const
    {
        return failed == other.failed && alarm == other.alarm && pass == other.pass;
    }
    bool operator!=(const Setup_Sounds& other) const { return !(*this == other); }
};

struct Production_Setup
{
    std::string name;
    // What every station does, module after module: the job's command, image or configuration,
    // and verify; repeat set, with the setup's name and socket alarm.
    Station_Job job;
    // "profile" as the file gives it, when the job names a profile; empty for a configuration
    // inline (job.meant) or a firmware image.
    std::string profile_path;
    // That profile found from the setup's folder: the file that was read.
    std::string profile_file;
    std::vector<Station_Port> slots;
    // "record" as the file gives it, and found from the setup's folder: the file a run appends to.
    std::string record;
    std::string record_file;
    int socket_alarm = SOCKET_ALARM_DEFAULT_FAILURES;
    Setup_Sounds sounds;
    // The supervisor password's stored hash; empty when the setup holds none (nothing locks).
    std::string supervisor;
    // SHA-256 of the file's bytes as they were read: which setup a run ran, in its record.
    std::string file_sha256;
};

// Reads and checks the setup at `path` (UTF-8), the profile it names included, before anything
// is sent. A setup is a small file: it is refused beyond PROFILE_MAX_BYTES, as a profile is,
// which sixteen slots and a configuration inline do not come near. A byte-order mark is
// skipped, as in a profile. False with *error naming the file, the key (as "slots[2].port",
// slots from 0) and what is wrong; *setup is then unchanged.
bool Read_Setup(const std::string& path, Production_Setup* setup, std::string* error, Language_Id language);

// The checks Read_Setup makes, on a setup held in memory (one being edited) as though Write_Setup
// had written it at `path`, from whose folder a relative profile is found: true when the file
// would read back. False with *place, the key as Read_Setup names it ("slots[2].port"; empty
// when the whole is wrong), and *error, what is wrong there.
bool Check_Setup(const Production_Setup& setup, const std::string& path, std::string* place, std::string* error,
                 Language_Id language);

// Whether `text`, the bytes of the file at `path`, is a production setup rather than a record:
// the whole is one JSON object with "job" and "slots", whether or not the rest of it would
// read. *record_file: its "record" found from the setup's folder, as a run finds it, or empty
// when it names none.
bool Is_Setup_Text(const std::string& text, const std::string& path, std::string* record_file);

// A slot's short name stands in a column and on a label: 1 to STATION_NAME_MAX_CHARS printable
// ASCII characters, no blank at either end (which no one sees).
bool Is_Station_Name(const std::string& name);

// The file's text: the keys in the order above, pretty-printed with a key a line and two blanks
// an indent, a line feed at the end. The job's configuration goes inline unless profile_path
// names its file. "sounds" is written only when it differs from the defaults, so that a setup
// saved before the sounds were a choice saves again to the same bytes.
std::string Setup_Text(const Production_Setup& setup);

// Writes Setup_Text through the system's safe replace: a failure leaves the old file whole.
// False with *error, the system's reason.
bool Write_Setup(const std::string& path, const Production_Setup& setup, std::string* error);

// Sets the setup file's "supervisor" to `hash` and changes nothing else in it: the file is read
// again and must still be the one that was opened (`opened_sha256`, Production_Setup's
// file_sha256), so that changes made to it since are never undone from memory. Written
// through the safe replace. True with *written_sha256, the new file's digest; false with
// *error, in words (the file changed since it was opened, it cannot be read or written).
bool Set_Setup_Supervisor(const std::string& path, const std::string& opened_sha256, const std::string& hash,
                          std::string* written_sha256, std::string* error, Language_Id language);

// A setup about to be saved at `to` that was read from `from`: its relative "profile" and
// "record" rewritten so that they still name the same files from the new folder (relative
// where the new folder reaches them so, else whole paths). Unchanged when both are in one
// folder, or when `from` is empty (a new setup, whose paths are meant from where it is saved).
Production_Setup Setup_Moved(const Production_Setup& setup, const std::string& from, const std::string& to);

#pragma once
// What a production run holds, machine-wide, for its whole length: each of its ports (port/
// port_claims.h) and its record, claimed before its first byte and held while its modules
// restart and their devices go and come back. Another run of a port it holds or of the same
// record, in any process and however it spells them, is refused before its first byte, naming
// the holder; so is a single command on a port it holds (Held_By_Another_Run). A claim that
// cannot be made refuses the run: it never starts unclaimed. The system lets a dead holder's
// claims go.

#include <memory>
#include <string>
#include <vector>

#include "platform/claim_file.h"
#include "platform/record_file.h"
#include "port/port_claims.h"
#include "stations/station_job.h"

class Run_Claims
{
public:
    Run_Claims() = default;
    ~Run_Claims();
    Run_Claims(const Run_Claims&) = delete;
    Run_Claims& operator=(const Run_Claims&) = delete;

    // What refused the last claim.
    enum class Refused
    {
        Nothing,
        Port,     // another process's run holds a port, or one that leads to the same device now
        Record,   // another run holds the record
        Not_Made, // a claim could not be made (the lock folder missing or not writable)
    };

    // Claims every port for `holder` (its pid is taken as this process's), their claims naming
    // the run's record (`record`: its path; empty without one), before the record is opened:
    // a run that is refused leaves no file behind. Empty when all are held; otherwise the
    // refusal in words, naming the port and the process that holds it, and nothing is held.
    std::string Take_Ports(const std::vector<Station_Port>& ports, const std::string& record, Claim_Holder holder,
                           Language_Id language);
    // Then claims the opened record (`name`, its name in messages) the same way.
    std::string Take_Record(Record_File& record, const std::string& name, Language_Id language);
    Refused What_Refused() const { return m_refused; }
    // Lets everything go (the record stays open); also at the end of the object's life.
    void Release();

private:
    std::string Refuse(Refused what, const std::string& text, Language_Id language);

    std::vector<std::unique_ptr<Claim_File>> m_ports;
    long m_pid = 0;
    std::string m_record_place; // Record_Place of the run's record
    Record_File* m_record = nullptr;
    Refused m_refused = Refused::Nothing;
};

#pragma once
// The record of a production run: a JSON line per module, appended to the record file and on
// the disk before its station goes on (platform/record_file.h keeps it durable).

#include <string>

#include "cli/station.h"
#include "platform/record_file.h"

class Record_Writer
{
public:
    // `file`: null when no record is kept.
    Record_Writer(Record_File* file, const Station_Job& job);

    // Appends the module's line. True once it is on the disk, or when no record is kept; false
    // with the line that is not in the record in *unwritten, so that it can be told elsewhere.
    bool Write(const Module_Outcome& outcome, std::string* unwritten);
    // A line could not be written.
    bool Failed() const { return m_failed; }

private:
    std::string Line(const Module_Outcome& outcome) const;

    Record_File* const m_file;
    const Station_Job m_job;
    bool m_failed = false;
};

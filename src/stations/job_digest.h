#pragma once
// What a job sends every module, as a digest for the record: a record line then says what was
// written in a form that compares across lines, PCs and runs.

#include <string>

#include "stations/station_job.h"

// The SHA-256 (64 lower-case hex digits) of what the job sends every module: for a
// configuration, the bytes it sets (copy 1's bytes before the ones a write keeps, as the
// parameters make them); for firmware, the image. Empty for a job that sends neither.
std::string Job_Digest(const Station_Job& job);

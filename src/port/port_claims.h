#pragma once
// The ports production runs hold, machine-wide: a run claims each of its ports for its whole
// length (platform/claim_file.h), by the port's Claim_Spelling, so that it stays claimed while
// its module restarts and its device is away, and so that two spellings of one slot are one
// claim. The claim's text names the port, the record the run writes and the process that holds
// it. What is read here is what the other processes' claims say; the stations' layer takes them
// (stations/run_claims.h).

#include <string>
#include <vector>

#include "protocol/texts.h"

// Who holds a claim.
struct Claim_Holder
{
    long pid = 0;
    std::string program; // "p8r5262-cli"
    std::string runs;    // what it runs: "run /srv/line2.json"
};

// One port a run holds.
struct Held_Port
{
    std::string port;     // as the run names it: a slot, or a port name
    std::string spelling; // its Claim_Spelling, which names it in any process
    std::string record;   // Record_Place of the run's record; empty without one
    Claim_Holder holder;
};

// The name of the claim's file of a port's Claim_Spelling: "p8r5262-port-" and 32 hex digits
// of its SHA-256 (a spelling may be long and hold any character).
std::string Port_Claim_Name(const std::string& spelling);
// The claim's text, a "key value" line each (a line break in a value written as "\n"), and
// back; false for a text that is not one.
std::string Port_Claim_Text(const Held_Port& port);
bool Read_Port_Claim(const std::string& text, Held_Port* port);

// Every port a run holds now, whatever process holds it.
std::vector<Held_Port> Held_Ports();

// A holder in words: "process 1234 (p8r5262-cli: run /srv/line2.json)".
std::string Holder_Text(const Claim_Holder& holder, Language_Id language);

// The port another process's run holds that leads where `name` leads now (the held port
// resolved now): what a command of its own on `name` would cut into. Its refusal in words,
// naming that port and its holder; empty when there is none.
std::string Held_By_Another_Run(const std::string& name, Language_Id language);

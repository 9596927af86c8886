#include "stations/run_claims.h"

#include "port/port_slots.h"

namespace
{
// A port as messages name it: its slot's name and the port, or the port alone.
std::string Shown(const Station_Port& port)
{
    return port.name.empty() ? port.port : port.name + " (" + port.port + ")";
}

// The holder a claim's text names, in words; "another process" when the text says nothing
// (its holder has only just taken it).
std::string Holder_Of(const std::string& text, Language_Id language)
{
    Held_Port held;
    return Read_Port_Claim(text, &held) ? Holder_Text(held.holder, language)
                                        : Say(language, Text_Id::Claim_Another_Process);
}
} // namespace

Run_Claims::~Run_Claims()
{
    Release();
}

void Run_Claims::Release()
{
    m_ports.clear();
    if (m_record)
        m_record->Unclaim();
    m_record = nullptr;
}

std::string Run_Claims::Refuse(Refused what, const std::string& text, Language_Id language)
{
    Release();
    m_refused = what;
    return text + Say(language, Text_Id::Claim_Not_Started);
}

std::string Run_Claims::Take_Ports(const std::vector<Station_Port>& ports, const std::string& record,
                                   Claim_Holder holder, Language_Id language)
{
    Release();
    m_refused = Refused::Nothing;
    m_pid = holder.pid = Process_Id();
    m_record_place = record.empty() ? std::string() : Record_Place(record);
    std::vector<std::string> names;
    for (const Station_Port& port : ports)
    {
        names.push_back(port.port);
        Held_Port claim;
        claim.port = port.port;
        claim.spelling = Claim_Spelling(port.port);
        claim.record = m_record_place;
        claim.holder = holder;
        // A name that is neither a port nor a slot never opens: there is nothing to claim.
        if (claim.spelling.empty())
            continue;
        auto file = std::make_unique<Claim_File>();
        std::string said;
        switch (file->Take(Port_Claim_Name(claim.spelling), Port_Claim_Text(claim), &said))
        {
        case Claim_File::Taken::Yes:
            m_ports.push_back(std::move(file));
            break;
        case Claim_File::Taken::Held:
            return Refuse(Refused::Port,
                          Say(language, Text_Id::Claim_Slot_Held, {Shown(port), Holder_Of(said, language)}), language);
        case Claim_File::Taken::Failed:
            return Refuse(Refused::Not_Made, Say(language, Text_Id::Claim_Not_Made, {Shown(port), said}), language);
        }
    }
    // Two spellings that are not one claim (a port name and a slot) may still lead to one device
    // now. Looked at once this run's claims are made: of two runs that start together, each
    // sees the other's, and neither starts.
    std::vector<Held_Port> others;
    for (const Held_Port& held : Held_Ports())
        if (held.holder.pid != m_pid)
        {
            others.push_back(held);
            names.push_back(held.spelling);
        }
    if (others.empty())
        return std::string();
    const std::vector<std::string> devices = Port_Devices(names);
    for (size_t i = 0; i < ports.size(); ++i)
        for (size_t j = 0; j < others.size(); ++j)
            if (!devices[i].empty() && devices[i] == devices[ports.size() + j])
                return Refuse(Refused::Port,
                              Say(language, Text_Id::Port_Held_By_Run,
                                  {Shown(ports[i]), devices[i], others[j].port, Holder_Text(others[j].holder, language)}),
                              language);
    return std::string();
}

std::string Run_Claims::Take_Record(Record_File& record, const std::string& name, Language_Id language)
{
    std::string reason;
    switch (record.Claim(&reason))
    {
    case Record_File::Claimed::Yes:
        m_record = &record;
        return std::string();
    case Record_File::Claimed::Held:
        break;
    case Record_File::Claimed::Failed:
        return Refuse(Refused::Not_Made, Say(language, Text_Id::Claim_Not_Made, {name, reason}), language);
    }
    // The record's lock says nothing of its holder; the port claims of that run do.
    std::string who = Say(language, Text_Id::Claim_Another_Process);
    for (const Held_Port& held : Held_Ports())
        if (!m_record_place.empty() && held.record == m_record_place && held.holder.pid != m_pid)
            who = Holder_Text(held.holder, language);
    return Refuse(Refused::Record, Say(language, Text_Id::Claim_Record_Held, {name, who}), language);
}

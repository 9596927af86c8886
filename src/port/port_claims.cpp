/*
 * Writes and reads the claim text of a held port, and finds which ports other processes' runs
 * hold. A claim's file name comes from a hash of the port's spelling. Its text is key-value lines,
 * escaped so that each value stays on one line. Held_Ports parses every claim text found under the
 * shared prefix and drops those that do not read. Held_By_Another_Run resolves its own name and
 * every other process's spellings in one call, then compares the devices.
 */
#include "port/port_claims.h"

#include <sstream>
#include <stdexcept>

#include "platform/claim_file.h"
#include "platform/digest.h"
#include "port/port_slots.h"

namespace
{
// Shared by Port_Claim_Name and the search in Held_Ports, so claims are found under the same
// prefix they are written with.
const char* const Claim_Prefix = "p8r5262-port-";

// A backslash is doubled and a line break becomes a backslash and n, so a literal backslash before
// an n is never read back as a break.
std::string Escaped(const std::string& value)
{
    std::string text;
    for (const char c : value)
    {
        if (c == '\\')
            text += "\\\\";
        else if (c == '\n')
            text += "\\n";
        else
            text += c;
    }
    return text;
}

std::string Unescaped(const std::string& text)
{
    std::string value;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A backslash takes the next character as it is, except n, which stands for a line break;
        // a lone trailing backslash stays as it is.
        if (text[i] == '\\' && i + 1 < text.size())
        {
            ++i;
            value += text[i] == 'n' ? '\n' : text[i];
        }
        else
            value += text[i];
    }
    return value;
}
} // namespace

std::string Port_Claim_Name(const std::string& spelling)
{
    return Claim_Prefix + Sha256_Hex(spelling.data(), spelling.size()).substr(0, 32) + ".lock";
}

std::string Port_Claim_Text(const Held_Port& port)
{
    return "pid " + std::to_string(port.holder.pid) + "\nprogram " + Escaped(port.holder.program) + "\nruns " +
           Escaped(port.holder.runs) + "\nport " + Escaped(port.port) + "\nspelling " + Escaped(port.spelling) +
           "\nrecord " + Escaped(port.record) + "\n";
}

bool Read_Port_Claim(const std::string& text, Held_Port* port)
{
    Held_Port read;
    std::istringstream lines(text);
    bool has_pid = false;
    for (std::string line; std::getline(lines, line);)
    {
        // The key runs to the first blank; a line without one gives an empty value, and unknown
        // keys are skipped.
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : Unescaped(line.substr(blank + 1));
        if (key == "pid")
        {
            try
            {
                size_t used = 0;
                read.holder.pid = std::stol(value, &used);
                // The whole value must be a positive number: "12x" parses as 12 but leaves used at
                // 2, so has_pid turns false; a value stol cannot parse rejects the whole text.
                has_pid = used == value.size() && read.holder.pid > 0;
            }
            catch (const std::exception&)
            {
                return false;
            }
        }
        else if (key == "program")
            read.holder.program = value;
        else if (key == "runs")
            read.holder.runs = value;
        else if (key == "port")
            read.port = value;
        else if (key == "spelling")
            read.spelling = value;
        else if (key == "record")
            read.record = value;
    }
    // *port is written only on success, so a refused text leaves the caller's value as it was.
    if (!has_pid || read.spelling.empty())
        return false;
    *port = read;
    return true;
}

std::vector<Held_Port> Held_Ports()
{
    std::vector<Held_Port> ports;
    for (const std::string& text : Held_Claim_Texts(Claim_Prefix))
    {
        Held_Port port;
        if (Read_Port_Claim(text, &port))
            ports.push_back(port);
    }
    return ports;
}

std::string Holder_Text(const Claim_Holder& holder, Language_Id language)
{
    return Say(language, Text_Id::Claim_Holder, {std::to_string(holder.pid), holder.program, holder.runs});
}

std::string Held_By_Another_Run(const std::string& name, Language_Id language)
{
    const long own = Process_Id();
    std::vector<Held_Port> others;
    // names[0] is the asked name and names[i + 1] the spelling of others[i], so the returned
    // devices line up by index.
    std::vector<std::string> names{name};
    for (const Held_Port& held : Held_Ports())
        if (held.holder.pid != own)
        {
            others.push_back(held);
            names.push_back(held.spelling);
        }
    if (others.empty())
        return std::string();
    // Where each leads now, looked at once for all (on Windows one look at SetupAPI).
    const std::vector<std::string> devices = Port_Devices(names);
    if (devices.front().empty())
        return std::string();
    for (size_t i = 0; i < others.size(); ++i)
        if (devices[i + 1] == devices.front())
            return Say(language, Text_Id::Port_Held_By_Run,
                       {name, devices.front(), others[i].port, Holder_Text(others[i].holder, language)});
    return std::string();
}

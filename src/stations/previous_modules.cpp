#include "stations/previous_modules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "protocol/results.h"

namespace
{
using Json_Value = nlohmann::json;

constexpr size_t Chunk_Bytes = 64 * 1024;

std::string Text_Member(const Json_Value& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

class Last_Lines
{
public:
    Last_Lines(const std::vector<Station_Port>& ports)
    {
        for (const Station_Port& port : ports)
            m_wanted.insert(Record_Station_Key(port));
    }

    bool Done() const { return m_wanted.empty(); }

    // One whole line of the record, read from the end: the first module line of a station met
    // is its last.
    void Line(const std::string& text)
    {
        const Json_Value line = Json_Value::parse(text, nullptr, false);
        if (!line.is_object() || !line.contains("module"))
            return;
        const auto status = line.find("exit_status");
        if (status == line.end() || !status->is_number_integer())
            return;
        std::string key = Text_Member(line, "slot");
        if (key.empty())
            key = Text_Member(line, "port");
        if (m_wanted.erase(key) == 0)
            return;
        const int exit_status = status->get<int>();
        if (exit_status == Exit_Stopped)
            return;
        Previous_Module previous;
        previous.ok = exit_status == Exit_Success;
        previous.message = Text_Member(line, "message");
        if (const auto unit = line.find("unit"); unit != line.end() && unit->is_object())
            previous.unit = Unit_Identity{Text_Member(*unit, "serial"), Text_Member(*unit, "vendor_id"),
                                          Text_Member(*unit, "product_id"), Text_Member(*unit, "product")};
        m_found[key] = previous;
    }

    std::map<std::string, Previous_Module> Found() { return std::move(m_found); }

private:
    std::set<std::string> m_wanted;
    std::map<std::string, Previous_Module> m_found;
};
} // namespace

std::string Record_Station_Key(const Station_Port& port)
{
    return port.name.empty() ? port.port : port.name;
}

bool Same_Unit(const Unit_Identity& a, const Unit_Identity& b)
{
    return !a.serial.empty() && a.serial == b.serial && a.vendor_id == b.vendor_id && a.product_id == b.product_id;
}

std::map<std::string, Previous_Module> Previous_Modules(const std::string& path, const std::vector<Station_Port>& ports)
{
    Last_Lines last(ports);
    std::error_code not_known;
    const std::filesystem::path file_path = std::filesystem::u8path(path);
    // Only a file: the record writer refuses anything else, and a device is never read here.
    if (!std::filesystem::is_regular_file(file_path, not_known))
        return {};
    std::ifstream file(file_path, std::ios::binary);
    if (!file)
        return {};
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size <= 0)
        return {};
    const std::streamoff lowest = size > static_cast<std::streamoff>(PREVIOUS_MODULES_MOST_BYTES)
                                      ? size - static_cast<std::streamoff>(PREVIOUS_MODULES_MOST_BYTES)
                                      : 0;
    // Chunks from the end; a line that a chunk's start cuts is carried to the next one back.
    std::string carried;
    std::streamoff at = size;
    while (at > lowest && !last.Done())
    {
        const std::streamoff begin = std::max(lowest, at - static_cast<std::streamoff>(Chunk_Bytes));
        std::string chunk(static_cast<size_t>(at - begin), '\0');
        file.seekg(begin);
        if (!file.read(&chunk[0], static_cast<std::streamsize>(chunk.size())))
            return {};
        chunk += carried;
        at = begin;
        // What comes before the chunk's first line feed is the end of a line that began further
        // back; every line after it is whole, and the last of them is met first.
        const size_t first_break = chunk.find('\n');
        if (first_break == std::string::npos)
        {
            carried = std::move(chunk);
            continue;
        }
        size_t end = chunk.size();
        while (end > first_break && !last.Done())
        {
            const size_t line_start = chunk.rfind('\n', end - 1);
            last.Line(chunk.substr(line_start + 1, end - line_start - 1));
            end = line_start;
        }
        carried = chunk.substr(0, first_break);
    }
    // The file's first line, when the whole file was read.
    if (at == 0 && !last.Done() && !carried.empty())
        last.Line(carried);
    return last.Found();
}

#include "port/port_diagnosis.h"

#include "platform/text_win32.h"
#include "port/port_claims.h"
#include "port/port_path.h"
#include "protocol/texts.h"
#include "port/port_slots.h"

#include <windows.h>

namespace
{
// The system's own sentence for an error, in the language Windows speaks to this user (the
// tool's language choice cannot reach it), without its closing period and line break.
std::string System_Words(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words;
    if (length > 0 && text)
        words = Utf8(text, static_cast<int>(length));
    if (text)
        LocalFree(text);
    const std::string full_stop = "\xE3\x80\x82"; // the Chinese one
    for (;;)
    {
        if (!words.empty() && (words.back() == '\n' || words.back() == '\r' ||
                               words.back() == ' ' || words.back() == '.'))
            words.pop_back();
        else if (words.size() >= full_stop.size() &&
                 words.compare(words.size() - full_stop.size(), full_stop.size(), full_stop) == 0)
            words.erase(words.size() - full_stop.size());
        else
            break;
    }
    if (words.empty())
        words = "error " + std::to_string(error);
    return words;
}
} // namespace

std::string Describe_Open_Failure(const std::string& name, const char* /*port_dir*/, Language_Id language)
{
    const std::string path = Port_Path(name);
    // A slot with no port at its location now: nothing is in that socket.
    if (path.empty() && Is_Slot(name))
        return Say(language, Text_Id::Port_No_Device, {name});
    if (path.empty())
        return Say(language, Text_Id::Port_Not_A_Port, {name, std::to_string(Highest_Port_Number())});
    const std::string where = name + " (" + path + ")";

    const HANDLE device = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Say(language, Text_Id::Port_No_Device, {where});
        // A COM port that exists but will not open is held: the driver grants one handle.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            return Say(language, Text_Id::Port_Held, {where});
        return where + ": " + System_Words(error);
    }
    // Something that opens but has no line state is no serial port (under Wine, a COM name
    // linked to an ordinary file). Otherwise it opens now, so what failed was the setting of
    // the line (or the port was released in between, which reads the same to the user).
    DCB settings{};
    settings.DCBlength = sizeof settings;
    const bool serial = GetCommState(device, &settings) != 0;
    CloseHandle(device);
    return Say(language, serial ? Text_Id::Port_Refused_Settings : Text_Id::Port_Not_A_Terminal, {where});
}

std::string Describe_Open_Failure(const std::string& name, Language_Id language)
{
    // Another process's production run holds where it leads: a command of its own would cut in.
    if (std::string held = Held_By_Another_Run(name, language); !held.empty())
        return held;
    return Describe_Open_Failure(name, nullptr, language);
}

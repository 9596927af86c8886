#include "stations/setup.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/digest.h"
#include "platform/password_hash.h"
#include "platform/replace_file.h"
#include "port/port_path.h"
#include "port/port_slots.h"
#include "profile/profile_json.h"
#include "profile/small_file.h"
#include "protocol/results.h"

namespace
{
namespace fs = std::filesystem;

// The keys of each object, in the order they are written.
const std::vector<std::string> Setup_Keys = {"name", "job", "slots", "record", "socket_alarm", "sounds", "supervisor"};
const std::vector<std::string> Config_Job_Keys = {"command", "config", "profile", "verify"};
const std::vector<std::string> Firmware_Job_Keys = {"command", "image"};
const std::vector<std::string> Slot_Keys = {"name", "port"};
const std::vector<std::string> Sounds_Keys = {"failed", "alarm", "pass"};

// A key's place in the file, as messages name it: "job.config.delay_a", "slots[2].port".
std::string Member_Place(const std::string& place, const std::string& key)
{
    return place.empty() ? key : place + "." + key;
}

std::string Element_Place(const std::string& place, size_t index)
{
    return place + "[" + std::to_string(index) + "]";
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no UTF-16 surrogate, nothing
// beyond U+10FFFF. A file saved in another encoding (a Windows code page, UTF-16) is told as
// such, not as a JSON error somewhere in a name.
bool Is_Utf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        unsigned long code = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
            more = 1, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            more = 2, code = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            more = 3, code = lead & 0x07;
        else
            return false;
        if (text.size() - i <= more)
            return false;
        for (size_t k = 1; k <= more; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// The place of the first key given twice in one object, anywhere in the text: the parser keeps
// only the last of the two, and the file would mean other than an operator reads in it.
class Key_Twice
{
public:
    bool Note(Json::parse_event_t event, const Json& parsed)
    {
        switch (event)
        {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
        {
            const std::string place = Next_Place();
            m_levels.push_back({event == Json::parse_event_t::object_start, place, {}, {}, 0});
            break;
        }
        case Json::parse_event_t::key:
        {
            Level& level = m_levels.back();
            level.key = parsed.get<std::string>();
            if (!level.keys.insert(level.key).second && m_twice.empty())
                m_twice = Member_Place(level.place, level.key);
            break;
        }
        case Json::parse_event_t::value: // a value that is neither object nor list
            Next_Place();
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            m_levels.pop_back();
            break;
        }
        return true;
    }
    const std::string& Twice() const { return m_twice; }

private:
    struct Level
    {
        bool object;
        std::string place;
        std::set<std::string> keys;
        std::string key;  // of an object: the key whose value comes next
        size_t count = 0; // of a list: its elements so far
    };

    // The place of the value that begins now; in a list, it is counted.
    std::string Next_Place()
    {
        if (m_levels.empty())
            return std::string();
        Level& level = m_levels.back();
        return level.object ? Member_Place(level.place, level.key) : Element_Place(level.place, level.count++);
    }

    std::vector<Level> m_levels;
    std::string m_twice;
};

// What a relative path in the setup names: the same path from the setup's own folder.
std::string From_Folder_Of(const std::string& setup_path, const std::string& written)
{
    const fs::path path = fs::u8path(written);
    if (path.is_absolute())
        return written;
    return (fs::u8path(setup_path).parent_path() / path).u8string();
}

// Whether two names lead to one file, however they are spelled (a link, "./", another
// folder's way round): by the file's identity when both are there, otherwise by the path each
// leads to, so that a file still to be made is compared too.
bool Same_File(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    const fs::path path_a = fs::u8path(a);
    const fs::path path_b = fs::u8path(b);
    std::error_code not_known;
    if (fs::exists(path_a, not_known) && fs::exists(path_b, not_known))
        return fs::equivalent(path_a, path_b, not_known);
    const fs::path whole_a = fs::weakly_canonical(fs::absolute(path_a, not_known), not_known);
    const fs::path whole_b = fs::weakly_canonical(fs::absolute(path_b, not_known), not_known);
    return !whole_a.empty() && whole_a == whole_b;
}

// One line of text that is not empty: no control character (a line break, a tab) that would
// break a progress line or hide in the record.
bool Is_One_Line(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

enum class Kind
{
    Text,
    Whole_Number,
    True_Or_False,
    Object,
    List,
};

// One reading of one setup: the first thing wrong, with its place.
class Setup_Reader
{
public:
    Setup_Reader(const std::string& path, Language_Id language) : m_path(path), m_language(language) {}

    bool Read(Production_Setup* setup);
    // The checks of Read on a setup's text as the file would hold it.
    bool Read_Text(const std::string& text, Production_Setup* setup);
    const std::string& Error() const { return m_error; }
    // Of the last refusal: the key's place ("slots[2].port"; empty for the file as a whole) and
    // what is wrong there.
    const std::string& Place() const { return m_place; }
    const std::string& What() const { return m_what; }

private:
    std::string Say(Text_Id id, std::initializer_list<std::string> parts = {}) const
    {
        return ::Say(m_language, id, parts);
    }
    // The file as a whole is wrong.
    bool Refuse(const std::string& what)
    {
        m_error = Say(Text_Id::Setup_Not_Valid, {m_path, what});
        m_place.clear();
        m_what = what;
        return false;
    }
    // The value at `place` is wrong.
    bool Refuse(const std::string& place, const std::string& what)
    {
        m_error = Say(Text_Id::Setup_Key_Not_Valid, {m_path, place, what});
        m_place = place;
        m_what = what;
        return false;
    }
    bool Only_Keys(const Json& object, const std::string& place, const std::vector<std::string>& keys);
    // The member `key` of `object` at `place`, when it is there and of its kind; otherwise null,
    // with the reason.
    const Json* Member(const Json& object, const std::string& place, const char* key, Kind kind);
    bool Read_Job(const Json& object, Production_Setup* setup);
    bool Read_Config(const Json& job, Production_Setup* setup);
    bool Read_Slots(const Json& list, Production_Setup* setup);
    bool Read_Sounds(const Json& object, Production_Setup* setup);

    const std::string m_path;
    const Language_Id m_language;
    std::string m_error;
    std::string m_place;
    std::string m_what;
};

bool Setup_Reader::Only_Keys(const Json& object, const std::string& place, const std::vector<std::string>& keys)
{
    for (auto item = object.begin(); item != object.end(); ++item)
        if (std::find(keys.begin(), keys.end(), item.key()) == keys.end())
            return Refuse(Member_Place(place, item.key()), Say(Text_Id::Setup_Unknown_Key, {Joined(keys)}));
    return true;
}

const Json* Setup_Reader::Member(const Json& object, const std::string& place, const char* key, Kind kind)
{
    const std::string at = Member_Place(place, key);
    const auto found = object.find(key);
    if (found == object.end())
    {
        Refuse(at, Say(Text_Id::Setup_Missing));
        return nullptr;
    }
    const Json& value = *found;
    bool is = false;
    Text_Id otherwise = Text_Id::Setup_Must_Be_A_Text;
    switch (kind)
    {
    case Kind::Text:
        is = value.is_string();
        break;
    case Kind::Whole_Number:
        is = value.is_number_integer();
        otherwise = Text_Id::Setup_Must_Be_A_Whole_Number;
        break;
    case Kind::True_Or_False:
        is = value.is_boolean();
        otherwise = Text_Id::Setup_Must_Be_True_Or_False;
        break;
    case Kind::Object:
        is = value.is_object();
        otherwise = Text_Id::Setup_Must_Be_An_Object;
        break;
    case Kind::List:
        is = value.is_array();
        otherwise = Text_Id::Setup_Must_Be_A_List;
        break;
    }
    if (!is)
    {
        Refuse(at, Say(otherwise));
        return nullptr;
    }
    return &value;
}

bool Setup_Reader::Read(Production_Setup* setup)
{
    std::string text;
    switch (Read_Small_File(m_path, PROFILE_MAX_BYTES, &text))
    {
    case Small_File::Read:
        break;
    case Small_File::Unreadable:
        m_error = Say(Text_Id::Setup_Cannot_Read, {m_path});
        return false;
    case Small_File::Too_Large:
        return Refuse(Say(Text_Id::Setup_Larger_Than, {std::to_string(PROFILE_MAX_BYTES)}));
    }
    return Read_Text(text, setup);
}

bool Setup_Reader::Read_Text(const std::string& text, Production_Setup* setup)
{
    if (!Is_Utf8(text))
        return Refuse(Say(Text_Id::Setup_Not_Utf8));
    Key_Twice twice;
    // A byte-order mark (as Windows Notepad saves UTF-8) is skipped by the parser, as in a profile.
    const Json document = Json::parse(
        text, [&twice](int, Json::parse_event_t event, Json& parsed) { return twice.Note(event, parsed); }, false);
    if (document.is_discarded() || !document.is_object())
        return Refuse(Say(Text_Id::Setup_Not_A_Json_Object));
    if (!twice.Twice().empty())
        return Refuse(twice.Twice(), Say(Text_Id::Setup_Given_Twice));
    if (!Only_Keys(document, "", Setup_Keys))
        return false;

    Production_Setup read;
    const Json* name = Member(document, "", "name", Kind::Text);
    if (!name)
        return false;
    read.name = name->get<std::string>();
    if (!Is_One_Line(read.name))
        return Refuse("name", Say(Text_Id::Setup_Must_Be_A_Line));

    const Json* job = Member(document, "", "job", Kind::Object);
    if (!job || !Read_Job(*job, &read))
        return false;

    const Json* slots = Member(document, "", "slots", Kind::List);
    if (!slots || !Read_Slots(*slots, &read))
        return false;

    const Json* record = Member(document, "", "record", Kind::Text);
    if (!record)
        return false;
    read.record = record->get<std::string>();
    if (!Is_One_Line(read.record))
        return Refuse("record", Say(Text_Id::Setup_Must_Be_A_Line));
    read.record_file = From_Folder_Of(m_path, read.record);
    // A record is appended to: one that is a file the setup reads would be destroyed by its
    // first line.
    if (Same_File(read.record_file, m_path))
        return Refuse("record", Say(Text_Id::Setup_Record_Is_The_Setup));
    if (Same_File(read.record_file, read.profile_file))
        return Refuse("record", Say(Text_Id::Setup_Record_Same_File_As, {"job.profile"}));

    if (document.contains("socket_alarm"))
    {
        const Json* alarm = Member(document, "", "socket_alarm", Kind::Whole_Number);
        if (!alarm)
            return false;
        // A number beyond every int, unsigned or not, is out of the range all the same.
        const unsigned long long highest = SOCKET_ALARM_MAX_FAILURES;
        const bool fits = alarm->is_number_unsigned() ? alarm->get<unsigned long long>() <= highest
                                                      : alarm->get<long long>() >= 0 &&
                                                            alarm->get<long long>() <= SOCKET_ALARM_MAX_FAILURES;
        if (!fits)
            return Refuse("socket_alarm", Say(Text_Id::Setup_Must_Be_From_To,
                                              {"0", std::to_string(SOCKET_ALARM_MAX_FAILURES)}));
        read.socket_alarm = alarm->get<int>();
    }

    if (document.contains("sounds"))
    {
        const Json* sounds = Member(document, "", "sounds", Kind::Object);
        if (!sounds || !Read_Sounds(*sounds, &read))
            return false;
    }

    if (document.contains("supervisor"))
    {
        const Json* supervisor = Member(document, "", "supervisor", Kind::Text);
        if (!supervisor)
            return false;
        // Only the stored form: a password in the clear here would be refused, not taken.
        read.supervisor = supervisor->get<std::string>();
        if (!Password_Hash_Well_Formed(read.supervisor))
            return Refuse("supervisor", Say(Text_Id::Setup_Supervisor_Not_A_Hash, {PASSWORD_HASH_SCHEME}));
    }

    // What a setup's run is: module after module, its name and alarm in every line of the record.
    read.job.repeat = true;
    read.job.setup = read.name;
    read.file_sha256 = Sha256_Hex(text.data(), text.size());
    read.job.setup_sha256 = read.file_sha256;
    read.job.socket_alarm = read.socket_alarm;
    *setup = read;
    return true;
}

bool Setup_Reader::Read_Job(const Json& object, Production_Setup* setup)
{
    const Json* command = Member(object, "job", "command", Kind::Text);
    if (!command)
        return false;
    if (command->get<std::string>() == WRITE_CONFIG_COMMAND)
        return Only_Keys(object, "job", Config_Job_Keys) && Read_Config(object, setup);
    if (command->get<std::string>() != FIRMWARE_COMMAND)
        return Refuse("job.command", Say(Text_Id::Setup_Must_Be_One_Of,
                                         {Joined({WRITE_CONFIG_COMMAND, FIRMWARE_COMMAND})}));
    if (!Only_Keys(object, "job", Firmware_Job_Keys))
        return false;
    const Json* image = Member(object, "job", "image", Kind::Text);
    if (!image)
        return false;
    const std::optional<Station_Job> job = Firmware_Job(image->get<std::string>());
    if (!job)
        return Refuse("job.image", Say(Text_Id::Setup_Must_Be_One_Of, {Joined(Firmware_Variant_Names())}));
    setup->job = *job;
    return true;
}

bool Setup_Reader::Read_Config(const Json& job, Production_Setup* setup)
{
    if (job.contains("config") == job.contains("profile"))
        return Refuse("job", Say(Text_Id::Setup_Config_Or_Profile));
    bool verify = false;
    if (job.contains("verify"))
    {
        const Json* given = Member(job, "job", "verify", Kind::True_Or_False);
        if (!given)
            return false;
        verify = given->get<bool>();
    }
    Profile config;
    std::string message;
    std::string key;
    if (job.contains("config"))
    {
        // A profile's object, read by the profile's own rules and checks.
        const Json* inline_config = Member(job, "job", "config", Kind::Object);
        if (!inline_config)
            return false;
        if (!Parse_Config_Object(*inline_config, &config, &message, m_language))
            return Refuse("job.config", message);
        if (Check_Config(config, &message, m_language, &key) != 0)
            return Refuse(Member_Place("job.config", key), message);
    }
    else
    {
        const Json* profile = Member(job, "job", "profile", Kind::Text);
        if (!profile)
            return false;
        setup->profile_path = profile->get<std::string>();
        if (!Is_One_Line(setup->profile_path))
            return Refuse("job.profile", Say(Text_Id::Setup_Must_Be_A_Line));
        setup->profile_file = From_Folder_Of(m_path, setup->profile_path);
        switch (Read_Profile(setup->profile_file, &config, &message, m_language))
        {
        case Profile_Read::Ok:
            break;
        case Profile_Read::Unreadable:
            return Refuse("job.profile", Say(Text_Id::Cli_Cannot_Read_The_File) + setup->profile_file);
        case Profile_Read::Invalid:
            return Refuse("job.profile", Say(Text_Id::Profile_Not_Valid, {setup->profile_file, message}));
        }
        if (Check_Config(config, &message, m_language, &key) != 0)
            return Refuse("job.profile", Say(Text_Id::Profile_Key_Not_Valid, {setup->profile_file, key, message}));
    }
    setup->job = Write_Config_Job(config, verify);
    return true;
}

bool Setup_Reader::Read_Slots(const Json& list, Production_Setup* setup)
{
    if (list.empty() || list.size() > MAX_STATIONS)
        return Refuse("slots", Say(Text_Id::Setup_Slot_Count, {std::to_string(MAX_STATIONS)}));
    std::map<std::string, std::string> names;  // a name → the place of its first slot
    std::map<std::string, std::string> places; // where a port leads or what it names → its place
    for (size_t i = 0; i < list.size(); ++i)
    {
        const std::string at = Element_Place("slots", i);
        if (!list[i].is_object())
            return Refuse(at, Say(Text_Id::Setup_Must_Be_An_Object));
        if (!Only_Keys(list[i], at, Slot_Keys))
            return false;
        const Json* name = Member(list[i], at, "name", Kind::Text);
        if (!name)
            return false;
        Station_Port slot;
        slot.name = name->get<std::string>();
        if (!Is_Station_Name(slot.name))
            return Refuse(Member_Place(at, "name"),
                          Say(Text_Id::Setup_Slot_Name, {std::to_string(STATION_NAME_MAX_CHARS)}));
        if (const auto [first, added] = names.emplace(slot.name, Member_Place(at, "name")); !added)
            return Refuse(Member_Place(at, "name"), Say(Text_Id::Setup_Same_Name_As, {first->second}));
        const Json* port = Member(list[i], at, "port", Kind::Text);
        if (!port)
            return false;
        slot.port = port->get<std::string>();
        // The window's check of a port name, slots taken.
        if (const Result check = Check_Port_Name(slot.port, Slots::Taken); check != Result::None)
        {
            const std::string why = Result_Text(Code(check), m_language);
            return Refuse(Member_Place(at, "port"), slot.port.empty() ? why : slot.port + ": " + why);
        }
        // Two spellings of one port ("x" and "x//", a link and its target) would be two stations on
        // one module. A name that leads nowhere the port layer can tell is compared as written.
        std::string place = Port_Identity(slot.port);
        if (place.empty())
            place = slot.port;
        if (const auto [first, added] = places.emplace(place, Member_Place(at, "port")); !added)
            return Refuse(Member_Place(at, "port"), Say(Text_Id::Setup_Same_Port_As, {first->second}));
        setup->slots.push_back(slot);
    }
    return true;
}
// Each switch may be left out: it keeps its default.
bool Setup_Reader::Read_Sounds(const Json& object, Production_Setup* setup)
{
    if (!Only_Keys(object, "sounds", Sounds_Keys))
        return false;
    const struct
    {
        const char* key;
        bool Setup_Sounds::*on;
    } switches[] = {{"failed", &Setup_Sounds::failed}, {"alarm", &Setup_Sounds::alarm}, {"pass", &Setup_Sounds::pass}};
    for (const auto& sound : switches)
    {
        if (!object.contains(sound.key))
            continue;
        const Json* on = Member(object, "sounds", sound.key, Kind::True_Or_False);
        if (!on)
            return false;
        setup->sounds.*sound.on = on->get<bool>();
    }
    return true;
}
} // namespace

bool Is_Setup_Text(const std::string& text, const std::string& path, std::string* record_file)
{
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("job") || !document.contains("slots"))
        return false;
    const auto record = document.find("record");
    *record_file = record != document.end() && record->is_string() && Is_One_Line(record->get<std::string>())
                       ? From_Folder_Of(path, record->get<std::string>())
                       : std::string();
    return true;
}

bool Is_Station_Name(const std::string& name)
{
    if (name.empty() || name.size() > STATION_NAME_MAX_CHARS || name.front() == ' ' || name.back() == ' ')
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}

bool Check_Setup(const Production_Setup& setup, const std::string& path, std::string* place, std::string* error,
                 Language_Id language)
{
    // The text Write_Setup would write, read as Read_Setup reads the file: what passes here
    // reads back, and a refusal names the key as it would then.
    Setup_Reader reader(path, language);
    Production_Setup read;
    if (reader.Read_Text(Setup_Text(setup), &read))
        return true;
    *place = reader.Place();
    *error = reader.What();
    return false;
}

bool Read_Setup(const std::string& path, Production_Setup* setup, std::string* error, Language_Id language)
{
    Setup_Reader reader(path, language);
    if (reader.Read(setup))
        return true;
    *error = reader.Error();
    return false;
}

std::string Setup_Text(const Production_Setup& setup)
{
    Json job = Json::object();
    job["command"] = setup.job.command;
    if (setup.job.command == FIRMWARE_COMMAND)
        job["image"] = setup.job.variant;
    else
    {
        if (!setup.profile_path.empty())
            job["profile"] = setup.profile_path;
        else
            job["config"] = Config_Json(setup.job.meant.value_or(Profile()));
        job["verify"] = setup.job.verify;
    }
    Json slots = Json::array();
    for (const Station_Port& slot : setup.slots)
        slots.push_back({{"name", slot.name}, {"port", slot.port}});
    Json object = Json::object();
    object["name"] = setup.name;
    object["job"] = job;
    object["slots"] = slots;
    object["record"] = setup.record;
    object["socket_alarm"] = setup.socket_alarm;
    if (setup.sounds != Setup_Sounds())
        object["sounds"] = {{"failed", setup.sounds.failed}, {"alarm", setup.sounds.alarm}, {"pass", setup.sounds.pass}};
    if (!setup.supervisor.empty())
        object["supervisor"] = setup.supervisor;
    // Text that is not UTF-8 (a name made up by a program) is written with U+FFFD, as Json_Line
    // writes it, so that the file always reads back.
    return object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool Write_Setup(const std::string& path, const Production_Setup& setup, std::string* error)
{
    return Replace_File(path, Setup_Text(setup), error);
}

bool Set_Setup_Supervisor(const std::string& path, const std::string& opened_sha256, const std::string& hash,
                          std::string* written_sha256, std::string* error, Language_Id language)
{
    std::string text;
    if (Read_Small_File(path, PROFILE_MAX_BYTES, &text) != Small_File::Read)
    {
        *error = Say(language, Text_Id::Setup_Cannot_Read, {path});
        return false;
    }
    if (Sha256_Hex(text.data(), text.size()) != opened_sha256)
    {
        *error = Say(language, Text_Id::Setup_Changed_Since_Opened, {path});
        return false;
    }
    // The file as it is, its keys in their order: only the one value changes. A file the tool
    // wrote comes back byte for byte but for that line.
    Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        *error = Say(language, Text_Id::Setup_Not_Valid, {path, Say(language, Text_Id::Setup_Not_A_Json_Object)});
        return false;
    }
    document["supervisor"] = hash;
    const std::string changed = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    std::string reason;
    if (!Replace_File(path, changed, &reason))
    {
        *error = Say(language, Text_Id::File_Cannot_Save, {path, reason});
        return false;
    }
    *written_sha256 = Sha256_Hex(changed.data(), changed.size());
    return true;
}

Production_Setup Setup_Moved(const Production_Setup& setup, const std::string& from, const std::string& to)
{
    if (from.empty())
        return setup;
    std::error_code not_known;
    const fs::path old_folder = fs::absolute(fs::u8path(from), not_known).parent_path().lexically_normal();
    const fs::path new_folder = fs::absolute(fs::u8path(to), not_known).parent_path().lexically_normal();
    if (old_folder == new_folder)
        return setup;
    const auto moved = [&](const std::string& written) {
        const fs::path path = fs::u8path(written);
        if (written.empty() || path.is_absolute())
            return written;
        const fs::path meant = (old_folder / path).lexically_normal();
        const fs::path relative = meant.lexically_relative(new_folder);
        // Another drive (Windows) has no way there from the new folder but the whole path.
        return relative.empty() ? meant.u8string() : relative.u8string();
    };
    Production_Setup changed = setup;
    changed.profile_path = moved(setup.profile_path);
    changed.record = moved(setup.record);
    return changed;
}

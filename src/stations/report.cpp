/*
 * Reads production record lines and tallies them into a report. Record_Lines cuts a file's byte
 * chunks into numbered lines, capping each at RECORD_LINE_MAX_BYTES, and feeds them to
 * Record_Reader::Add_Line. Add_Line parses each line as JSON and sorts it as a module, socket
 * alarm or audit line. It checks the members it needs through Members, which keeps only the first
 * fault. A line that fails is stored in m_unreadable. Lines that pass update a per-slot Tally and
 * the total, the operator and event maps, and Line_Time, and Report() then turns these into sorted
 * rows.
 */
#include "stations/report.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <nlohmann/json.hpp>

#include "protocol/results.h"
#include "stations/record_writer.h"

namespace
{
using Json_Value = nlohmann::json;

constexpr int64_t Seconds_A_Day = 86400;

bool Is_Leap_Year(int64_t year)
{
    // A year divisible by 100 is leap only when also divisible by 400.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Days_In_Month(int64_t year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; Record_Time checks that before calling here.
    return month == 2 && Is_Leap_Year(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar: years of 400 (eras)
// repeat exactly, and a year counted from March puts the leap day at its end.
int64_t Days_From_Civil(int64_t year, int month, int day)
{
    // January and February count as months 10 and 11 of the year before, so day_of_year 0 is the
    // first of March. The formula gives (153·0+2)/5 = 0 for March and (153·1+2)/5 = 31 for April.
    year -= month <= 2;
    // Floors toward minus infinity for negative years; each era is 146097 days, 400 years with 97
    // leap days.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The number written with the digits text[at .. at + count); none when one is no digit.
std::optional<int> Digits(const std::string& text, size_t at, size_t count)
{
    // Callers pass at most 4 digits within a text already checked to be 20 bytes long, so the sum
    // cannot overflow and indexing stays in range.
    int value = 0;
    for (size_t i = at; i < at + count; ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Slot names in the order an operator reads them: a run of digits by its value, so that A2
// comes before A10 and COM9 before COM10.
bool Name_Before(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size())
    {
        const bool digit_a = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool digit_b = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (digit_a && digit_b)
        {
            // end may be npos, which substr takes as up to the end.
            const size_t end_a = a.find_first_not_of("0123456789", i);
            const size_t end_b = b.find_first_not_of("0123456789", j);
            std::string number_a = a.substr(i, end_a - i);
            std::string number_b = b.substr(j, end_b - j);
            // Strips leading zeros but keeps at least one: "007" becomes "7", and "000" becomes
            // "0" because the npos result is capped at size - 1.
            number_a.erase(0, std::min(number_a.find_first_not_of('0'), number_a.size() - 1));
            number_b.erase(0, std::min(number_b.find_first_not_of('0'), number_b.size() - 1));
            // With the zeros stripped, a longer number is larger: "2" against "10" has length 1
            // against 2, so A2 comes first. Equal lengths compare as text.
            if (number_a.size() != number_b.size())
                return number_a.size() < number_b.size();
            if (number_a != number_b)
                return number_a < number_b;
            i = end_a == std::string::npos ? a.size() : end_a;
            j = end_b == std::string::npos ? b.size() : end_b;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // When one name runs out first, that one is the prefix and sorts first: A before A1.
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    // Names that differ only in leading zeros (A01, A1) still need an order.
    return a < b;
}

std::optional<double> Median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: {3, 1, 4, 2} sorts to 1, 2, 3, 4 and gives (2
    // + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

using Type_Test = bool (Json_Value::*)() const noexcept;

// The members a line needs, each looked up with its type: the first one missing or of the wrong
// type is the line's fault.
class Members
{
public:
    explicit Members(const Json_Value& object) : m_object(object) {}

    // The member, or null: when it is missing (a fault unless `optional`) or of the wrong type.
    const Json_Value* Get(const char* name, Type_Test type, bool optional = false)
    {
        // `type` is a test such as is_string, called on the found member through the
        // member-function pointer.
        const auto found = m_object.find(name);
        if (found == m_object.end())
        {
            if (!optional)
                Fault(Text_Id::Report_Member_Missing, name);
            return nullptr;
        }
        if (!((*found).*type)())
        {
            Fault(Text_Id::Report_Member_Wrong_Type, name);
            return nullptr;
        }
        return &*found;
    }
    void Fault(Text_Id why, const std::string& member = "")
    {
        // Later faults are dropped, so the reported member is the first one checked in call order.
        if (!m_fault)
            m_fault = {why, member};
    }
    bool Faulty() const { return m_fault.has_value(); }
    // Why and Member read the optional unchecked: call them only when Faulty().
    Text_Id Why() const { return m_fault->first; }
    const std::string& Member() const { return m_fault->second; }

private:
    const Json_Value& m_object;
    std::optional<std::pair<Text_Id, std::string>> m_fault;
};
} // namespace

std::optional<int64_t> Record_Time(const std::string& text)
{
    // YYYY-MM-DDTHH:MM:SSZ, nothing more and nothing less.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    // Length and separators are checked first, so each Digits call stays inside the text; digits
    // only, so no sign gets through.
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2);
    const auto minute = Digits(text, 14, 2);
    const auto second = Digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // Short-circuit order keeps month in range before Days_In_Month indexes by it; hour 24, minute
    // 60, second 60 and a 29 February outside a leap year are all rejected.
    if (*month < 1 || *month > 12 || *day < 1 || *day > Days_In_Month(*year, *month) || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    // Days_From_Civil returns int64_t, so the product is done in 64 bits.
    return Days_From_Civil(*year, *month, *day) * Seconds_A_Day + *hour * 3600 + *minute * 60 + *second;
}

namespace
{
// Messages with their counts, the most frequent first, then by message.
std::vector<Failure_Count> By_Count(const std::map<std::string, int>& counts)
{
    // Example: {"a": 1, "b": 3, "c": 1} becomes b 3, a 1, c 1.
    std::vector<Failure_Count> list;
    for (const auto& [message, count] : counts)
        list.push_back({message, count});
    // The map gave them by message: a stable sort by count keeps that among equals.
    std::stable_sort(list.begin(), list.end(),
                     [](const Failure_Count& a, const Failure_Count& b) { return a.count > b.count; });
    return list;
}
} // namespace

void Record_Reader::Tally::Add_Module(Module_End end, double module_seconds, int64_t time,
                                      const std::string& time_text, const std::string& message)
{
    // A stopped module counts but adds no seconds to the median and no failure message.
    if (end == Module_End::Stopped)
        ++stopped;
    else
    {
        ++(end == Module_End::Ok ? ok : failed);
        seconds.push_back(module_seconds);
    }
    if (end == Module_End::Failed)
        ++failures[message];
    // first and last span every module line, stopped ones included, in whatever order the lines
    // arrive.
    if (!first || time < *first)
    {
        first = time;
        first_text = time_text;
    }
    if (!last || time > *last)
    {
        last = time;
        last_text = time_text;
    }
}

Report_Row Record_Reader::Tally::Row(const std::string& slot, double seconds_ran) const
{
    Report_Row row;
    row.slot = slot;
    row.ok = ok;
    row.failed = failed;
    row.stopped = stopped;
    row.modules = ok + failed + stopped;
    row.socket_alarms = socket_alarms;
    // Without ok or failed modules (only stopped ones, or none), yield stays empty rather than
    // dividing by zero.
    if (ok + failed > 0)
        row.yield = static_cast<double>(ok) / (ok + failed);
    row.median_seconds = Median(seconds);
    row.seconds_ran = seconds_ran;
    row.modules_an_hour = Modules_An_Hour(row.modules, seconds_ran);
    row.first = first_text;
    row.last = last_text;
    row.failures = By_Count(failures);
    return row;
}

void Record_Reader::Unreadable(const std::string& file, long line, Text_Id why, const std::string& member)
{
    m_unreadable.push_back({file, line, why, member});
}

void Record_Reader::Add_Too_Long(const std::string& file, long line)
{
    // The limit goes in as the member so the message can state it.
    Unreadable(file, line, Text_Id::Report_Line_Too_Long, std::to_string(RECORD_LINE_MAX_BYTES));
}

void Record_Reader::Add_Line(const std::string& file, long line, const std::string& text)
{
    // A line of blanks holds nothing to count and nothing lost (a line break added by hand).
    if (text.find_first_not_of(" \t\r") == std::string::npos)
        return;
    // With exceptions off, bad JSON gives a discarded value instead of a throw, so one bad line
    // never ends the report.
    const Json_Value object = Json_Value::parse(text, nullptr, false);
    if (object.is_discarded())
        return Unreadable(file, line, Text_Id::Report_Not_Json);
    if (!object.is_object())
        return Unreadable(file, line, Text_Id::Report_Not_An_Object);

    Members members(object);
    // "module" decides first: a line with "module" is a module line whatever else it holds, and
    // "alarm" outranks "event".
    const bool module = object.contains("module");
    const bool alarm_line = !module && object.contains("alarm");
    if (!module && !alarm_line)
    {
        if (!object.contains("event"))
            return Unreadable(file, line, Text_Id::Report_Not_A_Record_Line);
        // event and time are required here, and operator is optional; the fault order makes a
        // missing event reported ahead of a bad time.
        const Json_Value* event = members.Get("event", &Json_Value::is_string);
        const Json_Value* time = members.Get("time", &Json_Value::is_string);
        if (time && !Record_Time(time->get<std::string>()))
            members.Fault(Text_Id::Report_Bad_Time);
        // Every audit line has its operator; one without is read as nameless.
        const Json_Value* operator_name = members.Get("operator", &Json_Value::is_string, true);
        if (members.Faulty())
            return Unreadable(file, line, members.Why(), members.Member());
        // event and time are non-null here, because any null from Get would have recorded a fault.
        const std::string word = event->get<std::string>();
        const auto& events = Audit_Events();
        // Named as JSON writes it: quoted, a control character escaped rather than sent to a terminal.
        if (std::none_of(events.begin(), events.end(), [&word](Audit_Event e) { return word == Audit_Word(e); }))
            return Unreadable(file, line, Text_Id::Report_Unknown_Event, Json_Value(word).dump());
        const std::string time_text = time->get<std::string>();
        // Record_Time is known to succeed here, as the same text passed the check above.
        return Add_Event(file, word, *Record_Time(time_text), time_text,
                         operator_name ? operator_name->get<std::string>() : std::string());
    }
    if (!module)
    {
        const Json_Value* alarm = members.Get("alarm", &Json_Value::is_string);
        // An alarm of a kind this report does not count.
        if (!members.Faulty() && *alarm != "socket")
            return;
    }
    const Json_Value* time = members.Get("time", &Json_Value::is_string);
    if (time && !Record_Time(time->get<std::string>()))
        members.Fault(Text_Id::Report_Bad_Time);
    const Json_Value* port = members.Get("port", &Json_Value::is_string);
    const Json_Value* slot = members.Get("slot", &Json_Value::is_string, true);
    const Json_Value* exit_status = nullptr;
    const Json_Value* message = nullptr;
    const Json_Value* seconds = nullptr;
    if (module)
    {
        // Only the type of "module" is checked; its value is not used.
        members.Get("module", &Json_Value::is_number_integer);
        exit_status = members.Get("exit_status", &Json_Value::is_number_integer);
        message = members.Get("message", &Json_Value::is_string);
        seconds = members.Get("seconds", &Json_Value::is_number);
    }
    if (members.Faulty())
        return Unreadable(file, line, members.Why(), members.Member());

    const std::string slot_name = slot ? slot->get<std::string>() : "";
    // A present but empty "slot" falls back to the port, as a missing one does.
    const std::string slot_key = slot_name.empty() ? port->get<std::string>() : slot_name;
    // operator[] creates the tally on first sight, which is how one slot name from several files
    // merges into one row.
    Tally& tally = m_slots[slot_key];
    const std::string time_text = time->get<std::string>();
    const int64_t when = *Record_Time(time_text);
    if (!module)
    {
        ++tally.socket_alarms;
        ++m_total.socket_alarms;
        // An alarm adds to both the slot and the total, and it still marks the slot as active for
        // Line_Time.
        m_line_time.Slot_Line(file, slot_key, static_cast<double>(when));
        return;
    }
    // Any status but these two is a failure, one the tool does not give too.
    const int64_t status = exit_status->get<int64_t>();
    // Exit_Success and Exit_Stopped come from protocol/results.h.
    const Module_End end = status == Exit_Success   ? Module_End::Ok
                           : status == Exit_Stopped ? Module_End::Stopped
                                                    : Module_End::Failed;
    const std::string message_text = message->get<std::string>();
    tally.Add_Module(end, seconds->get<double>(), when, time_text, message_text);
    // The total's failure map is what Report() gives as report.failures.
    m_total.Add_Module(end, seconds->get<double>(), when, time_text, message_text);
    m_line_time.Module(file, slot_key, static_cast<double>(when), seconds->get<double>());
}

void Record_Reader::Add_Event(const std::string& file, const std::string& word, int64_t time,
                              const std::string& time_text, const std::string& operator_name)
{
    ++m_events[word];
    // An empty name collects the audit lines that had no operator; events == 0 seeds first and
    // last from the first line.
    Operator_Tally& tally = m_operators[operator_name];
    if (tally.events == 0 || time < tally.first)
    {
        tally.first = time;
        tally.first_text = time_text;
    }
    if (tally.events == 0 || time > tally.last)
    {
        tally.last = time;
        tally.last_text = time_text;
    }
    ++tally.events;
    const double when = static_cast<double>(time);
    // Other words (lock, unlock, unlock-refused, setup) are only counted and do not touch
    // Line_Time.
    if (word == Audit_Word(Audit_Event::Start))
        m_line_time.Run_Start(file, when);
    else if (word == Audit_Word(Audit_Event::End))
        m_line_time.Run_End(file, when);
    else if (word == Audit_Word(Audit_Event::Stop) || word == Audit_Word(Audit_Event::Stop_Now))
        m_line_time.Run_Line(file, when);
}

Record_Report Record_Reader::Report() const
{
    Record_Report report;
    for (const auto& [slot, tally] : m_slots)
        report.slots.push_back(tally.Row(slot, m_line_time.Slot_Seconds(slot)));
    std::sort(report.slots.begin(), report.slots.end(),
              [](const Report_Row& a, const Report_Row& b) { return Name_Before(a.slot, b.slot); });
    // The total row has an empty slot and its time from Line_Time::Total_Seconds.
    report.total = m_total.Row("", m_line_time.Total_Seconds());
    report.failures = report.total.failures;
    report.unreadable = m_unreadable;
    for (const auto& [name, tally] : m_operators)
        report.operators.push_back({name, tally.first_text, tally.last_text, tally.events});
    // The map gave them by name: a stable sort by the first line keeps that among equals.
    std::stable_sort(report.operators.begin(), report.operators.end(),
                     [this](const Operator_Lines& a, const Operator_Lines& b) {
                         // at() cannot throw, since every name came from m_operators; ordering is
                         // by seconds, not by the time text.
                         return m_operators.at(a.name).first < m_operators.at(b.name).first;
                     });
    // Only events that occurred are listed, in Audit_Events order.
    for (Audit_Event event : Audit_Events())
        if (const auto counted = m_events.find(Audit_Word(event)); counted != m_events.end())
            report.events.push_back({counted->first, counted->second});
    return report;
}

Record_Lines::Record_Lines(Record_Reader& reader, std::string file) : m_reader(reader), m_file(std::move(file)) {}

void Record_Lines::Add(const char* bytes, size_t size)
{
    while (size > 0)
    {
        const char* line_feed = static_cast<const char*>(std::memchr(bytes, '\n', size));
        const size_t part = line_feed ? static_cast<size_t>(line_feed - bytes) : size;
        // No more of a line is kept than tells that it is too long.
        if (!m_too_long)
        {
            // Keeps at most one byte past the limit, just enough to detect the overflow. After
            // that the line is cleared and the rest of it is skipped until its line feed.
            const size_t room = RECORD_LINE_MAX_BYTES + 1 - m_line.size();
            m_line.append(bytes, std::min(part, room));
            if (m_line.size() > RECORD_LINE_MAX_BYTES)
            {
                m_too_long = true;
                m_line.clear();
            }
        }
        // A chunk ending mid-line leaves the part in m_line for the next Add.
        if (!line_feed)
            return;
        Line_Ended();
        // Steps past the line feed as well; a "\r" before it stays in the line, and both the blank
        // check and the JSON parser skip it as whitespace.
        bytes += part + 1;
        size -= part + 1;
    }
}

void Record_Lines::End()
{
    // Delivers a last line without a line feed; a file ending in a line feed adds no empty extra
    // line.
    if (!m_line.empty() || m_too_long)
        Line_Ended();
}

void Record_Lines::Line_Ended()
{
    if (m_too_long)
        m_reader.Add_Too_Long(m_file, m_number);
    else
        m_reader.Add_Line(m_file, m_number, m_line);
    m_line.clear();
    m_too_long = false;
    // Blank and too-long lines advance the number as well, so numbers match the file's own lines.
    ++m_number;
}

/*
 * Renders a Record_Report two ways. Report_Text builds plain-text sections whose tables go through
 * Lined_Up, which pads each cell to its column's widest in terminal columns. Report_Json builds
 * one object from the same rows through Row_Json and Failures_Json. The text rounds figures to a
 * tenth, while the JSON keeps more places and gives null where a figure is absent. Unreadable
 * record lines appear only in the JSON and, one at a time, through Unreadable_Text.
 */
#include "cli/report_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/text_columns.h"

namespace
{
// A figure to the tenth, or "-" where there is none (no module to divide by, no time span).
std::string Tenth(const std::optional<double>& value, double scale = 1)
{
    if (!value)
        return "-";
    char text[32];
    // The scale is applied before rounding, so a yield of 0.9666 with scale 100 prints as "96.7".
    std::snprintf(text, sizeof text, "%.1f", *value * scale);
    return text;
}

std::vector<std::string> Cells(const Report_Row& row, const std::string& name)
{
    return {name,
            std::to_string(row.modules),
            std::to_string(row.ok),
            std::to_string(row.failed),
            std::to_string(row.stopped),
            Tenth(row.yield, 100),
            Tenth(row.median_seconds),
            Tenth(row.modules_an_hour)};
}

// The cells padded to their column's widest, two blanks between, each line after `indent`.
// `align` has a letter a column: 'L' on the left (a name, a message), 'R' on the right (a
// figure). The last cell of a line is never followed by blanks.
std::string Lined_Up(const std::vector<std::vector<std::string>>& lines, const std::string& align,
                     const std::string& indent = "")
{
    // One width per letter of `align`: no line may have more cells than `align` has letters,
    // though a line may have fewer.
    std::vector<int> widths(align.size(), 0);
    for (const auto& cells : lines)
        for (size_t i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], Terminal_Columns(cells[i]));
    std::string text;
    for (const auto& cells : lines)
    {
        std::string line = indent;
        for (size_t i = 0; i < cells.size(); ++i)
        {
            // This is never negative, since the width is the column's widest; a 7 in a column
            // whose widest cell is 12 gets one blank, giving " 7".
            const std::string padding(static_cast<size_t>(widths[i] - Terminal_Columns(cells[i])), ' ');
            if (i > 0)
                line += "  ";
            // A left-aligned last cell skips its padding, so lines carry no trailing blanks; a
            // right-aligned cell is padded on its left wherever it stands.
            line += align[i] == 'R' ? padding + cells[i] : cells[i] + (i + 1 < cells.size() ? padding : "");
        }
        text += line + "\n";
    }
    return text;
}

// A figure rounded to `places` decimals (the binary fraction's tail is noise, not
// information), or null where there is none.
Json Optional_Json(const std::optional<double>& value, int places)
{
    const double scale = std::pow(10.0, places);
    // With 4 places, 0.97346 becomes 9734.6, rounds to 9735 and comes back as 0.9735.
    return value ? Json(std::round(*value * scale) / scale) : Json();
}

Json Text_Or_Null(const std::string& text)
{
    return text.empty() ? Json() : Json(text);
}

Json Row_Json(const Report_Row& row)
{
    // The seconds ran are rounded to a tenth, so 3601.26 becomes 3601.3; the other figures go
    // through Optional_Json and are null when absent, and the counts are written as they stand.
    return {{"modules", row.modules},
            {"ok", row.ok},
            {"failed", row.failed},
            {"stopped", row.stopped},
            {"yield", Optional_Json(row.yield, 4)},
            // The seconds are tenths, so a median of two is to the hundredth.
            {"median_seconds", Optional_Json(row.median_seconds, 2)},
            {"modules_per_hour", Optional_Json(row.modules_an_hour, 1)},
            {"first", Text_Or_Null(row.first)},
            {"last", Text_Or_Null(row.last)},
            {"socket_alarms", row.socket_alarms},
            {"seconds_ran", std::round(row.seconds_ran * 10) / 10}};
}

Json Failures_Json(const std::vector<Failure_Count>& failures)
{
    Json list = Json::array();
    for (const Failure_Count& failure : failures)
        list.push_back({{"message", failure.message}, {"count", failure.count}});
    return list;
}
} // namespace

std::string Report_Text(const Record_Report& report, Language_Id language)
{
    const auto say = [language](Text_Id text, std::initializer_list<std::string> parts = {}) {
        return Say(language, text, parts);
    };
    std::vector<std::vector<std::string>> table = {
        {say(Text_Id::Report_Column_Slot), say(Text_Id::Report_Column_Modules), say(Text_Id::Report_Column_Ok),
         say(Text_Id::Report_Column_Failed), say(Text_Id::Report_Column_Stopped), say(Text_Id::Report_Column_Yield),
         say(Text_Id::Report_Column_Median_Seconds), say(Text_Id::Report_Column_Modules_An_Hour)}};
    // The header comes first, then a row per slot in the report's order, then the total; every
    // column but the name is a right-aligned figure.
    for (const Report_Row& row : report.slots)
        table.push_back(Cells(row, row.slot));
    table.push_back(Cells(report.total, say(Text_Id::Report_Total)));
    std::string text = Lined_Up(table, "LRRRRRRR");

    text += "\n";
    // With no failures, only a line saying so is printed, and neither failure table appears.
    if (report.failures.empty())
        text += say(Text_Id::Report_No_Failures) + "\n";
    else
    {
        text += say(Text_Id::Report_Failures_By_Message) + "\n";
        std::vector<std::vector<std::string>> failures;
        for (const Failure_Count& failure : report.failures)
            failures.push_back({std::to_string(failure.count), failure.message});
        text += Lined_Up(failures, "RL", "  ");
        // Whose failures: with two slots failing, a message of the total is either's.
        text += "\n" + say(Text_Id::Report_Failures_By_Slot) + "\n";
        std::vector<std::vector<std::string>> by_slot;
        // Each line names its slot, so a message failing in two slots gets a line under each.
        for (const Report_Row& row : report.slots)
            for (const Failure_Count& failure : row.failures)
                by_slot.push_back({row.slot, std::to_string(failure.count), failure.message});
        text += Lined_Up(by_slot, "LRL", "  ");
    }

    // The alarm header, with its total, always prints; the list below it holds only slots with
    // alarms, and it is empty text when none has any.
    text += "\n" + say(Text_Id::Report_Socket_Alarms, {std::to_string(report.total.socket_alarms)}) + "\n";
    std::vector<std::vector<std::string>> alarms;
    for (const Report_Row& row : report.slots)
        if (row.socket_alarms > 0)
            alarms.push_back({row.slot, std::to_string(row.socket_alarms)});
    text += Lined_Up(alarms, "LR", "  ");

    int events = 0;
    std::vector<std::vector<std::string>> words;
    for (const Event_Count& event : report.events)
    {
        // The header states the sum of every word's count, added up here rather than taken from
        // the report.
        events += event.count;
        words.push_back({event.word, std::to_string(event.count)});
    }
    text += "\n" + say(Text_Id::Report_Events, {std::to_string(events)}) + "\n" + Lined_Up(words, "LR", "  ");
    // The operators section appears only when the report lists any; an empty name is shown here as
    // a placeholder text, while the JSON keeps it empty.
    if (!report.operators.empty())
    {
        text += say(Text_Id::Report_Operators) + "\n";
        std::vector<std::vector<std::string>> operators;
        for (const Operator_Lines& person : report.operators)
            operators.push_back(
                {person.name.empty() ? say(Text_Id::Report_No_Operator_Name) : person.name, person.first, person.last});
        text += Lined_Up(operators, "LLL", "  ");
    }
    return text;
}

Json Report_Json(const Record_Report& report, Language_Id language)
{
    Json slots = Json::array();
    Json alarms = Json::array();
    for (const Report_Row& row : report.slots)
    {
        Json slot{{"slot", row.slot}};
        slot.update(Row_Json(row));
        slot["failures"] = Failures_Json(row.failures);
        slots.push_back(slot);
        if (row.socket_alarms > 0)
            alarms.push_back({{"slot", row.slot}, {"socket", row.socket_alarms}});
    }
    Json unreadable = Json::array();
    for (const Unreadable_Line& line : report.unreadable)
        unreadable.push_back({{"file", line.file}, {"line", line.line}, {"why", Say(language, line.why, {line.member})}});
    Json events = Json::object();
    for (const Event_Count& event : report.events)
        events[event.word] = event.count;
    Json operators = Json::array();
    for (const Operator_Lines& person : report.operators)
        operators.push_back(
            {{"operator", person.name}, {"first", person.first}, {"last", person.last}, {"events", person.events}});
    return {{"slots", slots},
            {"total", Row_Json(report.total)},
            {"failures", Failures_Json(report.failures)},
            {"alarms", {{"socket", report.total.socket_alarms}, {"slots", alarms}}},
            {"unreadable", unreadable},
            {"events", events},
            {"operators", operators}};
}

std::string Unreadable_Text(const Unreadable_Line& line, Language_Id language)
{
    return line.file + ":" + std::to_string(line.line) + ": " + Say(language, line.why, {line.member});
}

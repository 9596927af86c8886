/*
 * Builds two constant tables from texts.def: Catalogue from its P8_TEXT entries and Mode_Labels
 * from its P8_MODE_LABEL entries, each pass expanding the other macro to nothing. Compile-time
 * checks match the row counts and reject empty columns, so Text and Delay_Mode_Label only
 * range-check their arguments before indexing, and Say runs Fill over a looked-up text.
 */
#include "protocol/texts.h"

#include <cstddef>

#include "protocol/delay_modes.h"

namespace
{
struct Text_Row
{
    Text_Id id;
    const char* text[LANGUAGE_COUNT]; // one column per Language_Id, in its order
};

constexpr Text_Row Catalogue[] = {
#define P8_TEXT(name, ...) {Text_Id::name, {__VA_ARGS__}},
#define P8_MODE_LABEL(...)
#include "protocol/texts.def"
#undef P8_TEXT
#undef P8_MODE_LABEL
};

// Text_Id is expanded from the same entries in the same order, so with equal counts row n is the
// text whose id is n.
static_assert(sizeof(Catalogue) / sizeof(Catalogue[0]) == static_cast<std::size_t>(Text_Id::Count),
              "every text has a row");

// The delay-mode catalogue's labels, in its item order.
constexpr const char* Mode_Labels[][LANGUAGE_COUNT] = {
#define P8_TEXT(...)
#define P8_MODE_LABEL(...) {__VA_ARGS__},
#include "protocol/texts.def"
#undef P8_TEXT
#undef P8_MODE_LABEL
};
static_assert(sizeof(Mode_Labels) / sizeof(Mode_Labels[0]) == DELAY_MODE_ITEM_COUNT,
              "a label for every item of the delay-mode catalogue");

// A row with a column left out would hold a null text: a language added is added everywhere.
constexpr bool Every_Column_Filled()
{
    // An entry with fewer texts than LANGUAGE_COUNT leaves the rest of its array null, which this
    // scan catches at compile time.
    for (const Text_Row& row : Catalogue)
        for (const char* text : row.text)
            if (!text)
                return false;
    for (const auto& label : Mode_Labels)
        for (const char* text : label)
            if (!text)
                return false;
    return true;
}
static_assert(Every_Column_Filled(), "every text in every language");
} // namespace

const char* Text(Text_Id id, Language_Id language)
{
    const int row = static_cast<int>(id);
    const int column = static_cast<int>(language);
    // An id or language out of range gives an empty string, never null, unlike Delay_Mode_Label.
    if (row < 0 || row >= static_cast<int>(Text_Id::Count) || column < 0 || column >= LANGUAGE_COUNT)
        return "";
    return Catalogue[row].text[column];
}

std::string Fill(const std::string& pattern, std::initializer_list<std::string> parts)
{
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // "%1 of %2" with parts {"3", "5"} gives "3 of 5"; "%10" gives the first part followed by
        // "0"; "%0" and a trailing "%" are copied as they stand.
        if (pattern[i] == '%' && next >= '1' && next <= '9')
        {
            const std::size_t part = static_cast<std::size_t>(next - '1');
            if (part < parts.size())
                text += *(parts.begin() + part);
            // The digit is skipped even when its part is missing, so "%3" with two parts leaves
            // nothing.
            ++i;
        }
        else
            text += pattern[i];
    }
    return text;
}

std::string Say(Language_Id language, Text_Id id, std::initializer_list<std::string> parts)
{
    return Fill(Text(id, language), parts);
}

const char* Delay_Mode_Label(int index, Language_Id language)
{
    const int column = static_cast<int>(language);
    if (index < 0 || index >= DELAY_MODE_ITEM_COUNT || column < 0 || column >= LANGUAGE_COUNT)
        return nullptr;
    return Mode_Labels[index][column];
}

#pragma once
// Every text the user reads, in every language: the catalogue (protocol/texts.def) keyed by
// Text_Id, with a column per language, and the labels of the delay-mode catalogue keyed by
// their item index. The window (window/language), the results and the engine's log lines, the
// port diagnosis and the command-line tool all take their words from here, so no text is
// written twice and a language is one more column.

#include <initializer_list>
#include <string>

// The interface languages, in the order of the catalogue's columns. The values are those of
// Language::language_code.
enum class Language_Id : int
{
    Chinese = 0,
    English = 1,
};
constexpr int LANGUAGE_COUNT = 2;

// The language for a system locale that is (or is not) Chinese.
constexpr Language_Id Language_For_Locale(bool chinese)
{
    return chinese ? Language_Id::Chinese : Language_Id::English;
}

// The names of the texts, in the catalogue's order (protocol/texts.def).
enum class Text_Id : int
{
#define P8_TEXT(name, ...) name,
#define P8_MODE_LABEL(...)
#include "protocol/texts.def"
#undef P8_TEXT
#undef P8_MODE_LABEL
    Count, // not a text
};

// The text in the language, UTF-8.
const char* Text(Text_Id id, Language_Id language);

// The text with %1 to %9 replaced by the parts in order (a part not given is empty).
std::string Say(Language_Id language, Text_Id id, std::initializer_list<std::string> parts = {});

// The pattern with %1 to %9 replaced by the parts in order (a part not given is empty); any
// other character, a lone % included, is kept.
std::string Fill(const std::string& pattern, std::initializer_list<std::string> parts);

// The label of the delay-mode catalogue's item `index` (see delay_modes.h), UTF-8; null for an
// index outside it.
const char* Delay_Mode_Label(int index, Language_Id language);

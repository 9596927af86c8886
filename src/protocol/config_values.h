#pragma once
// The configuration as the user typed it: turning the field texts into numbers, the checks
// that decide whether they may be used, and the macro listing of the Help menu (the module's
// own parameter notation). No wxWidgets here; the window only reads its controls and passes
// the texts on.

#include <array>
#include <string>

// The field text as a decimal number: leading blanks are skipped, an optional sign is
// taken, then the digits up to the first other character. No leading digits gives 0. A
// number too large for int saturates to INT_MAX (INT_MIN when negative), so a long run of
// digits is still out of every range instead of wrapping into one.
int Config_Text_Value(const std::string& text);

// The fields the checks look at, in the order of the checks: checks 2k + 1 and 2k + 2 are
// about field k.
enum class Config_Field
{
    Delay_A,
    Delay_C,
    Loop_L,
    Clock_Calibration,
    Delay_Mode,
};

// The field a failed check (1 to 9) is about.
Config_Field Field_Of_Check(int check);

// The checks of the configuration fields, in the order in which they run; the first that
// fails decides. 0 when all pass, otherwise the number of the failed check:
//   1 A empty        2 A outside 0..999
//   3 C empty        4 C outside 0..999
//   5 L empty        6 L outside 0..9999
//   7 clock empty    8 clock outside 0..100
//   9 delay mode empty
// "Empty" means no characters at all; the ranges apply to Config_Text_Value.
int Check_Config_Texts(const std::string& delay_a, const std::string& delay_c,
                       const std::string& loop_l, const std::string& clock_calibration,
                       const std::string& delay_mode);

// What the macro listing needs: the four choice indexes and the four number fields.
struct Macro_Input
{
    int input_polarity = 0;  // choice index i
    int output_polarity = 0; // choice index o
    std::string delay_mode;  // the mode code, e.g. "1003"
    int time_base_a = 0;     // choice index b of A
    std::string delay_a;
    int time_base_c = 0;
    std::string delay_c;
    std::string loop_l;
};

constexpr int MACRO_LINE_COUNT = 5;

// The five lines in the module's notation. "0x" is part of the text: the first line carries
// i * 16 + o as four upper-case hex digits (one nibble per polarity), the other four carry
// decimal numbers with at least four digits:
//   "IO Mode(F--0) : 0x0012"
//   "Delay Func(F--1) : 0x1003"
//   "Time A(P--A) : 0x2005"      time base A * 1000 + A
//   "Time C(P--C) : 0x0999"      time base C * 1000 + C
//   "Loop L(P--L) : 0x0010"
// The caller checks the fields first (Check_Config_Texts); values outside the ranges are
// still printed as they are, never wrapped.
std::array<std::string, MACRO_LINE_COUNT> Macro_Lines(const Macro_Input& input);

/*
 * Answers every question about a result code from one constant table expanded from results.def, a
 * row per code with its kind, text id and exit status. Each lookup goes through Result_Info, so a
 * code without a row gets the same fallbacks everywhere: not a success, not a status,
 * Exit_Internal, and its own number as text.
 */
#include "protocol/results.h"

#include <iterator>
#include <string>

namespace
{
constexpr Result_Row Rows[] = {
#define P8_RESULT(name, code, kind, text, exit_status) \
    {Result::name, Result_Kind::kind, Text_Id::text, exit_status},
#include "protocol/results.def"
#undef P8_RESULT
};
} // namespace

const Result_Row* Result_Info(int32_t code)
{
    // A linear search over the table; the first row carrying the code is returned.
    for (const Result_Row& row : Rows)
        if (Code(row.result) == code)
            return &row;
    return nullptr;
}

std::vector<Result_Row> All_Results()
{
    return std::vector<Result_Row>(std::begin(Rows), std::end(Rows));
}

bool Is_Success_Result(int32_t code)
{
    const Result_Row* row = Result_Info(code);
    return row && row->kind == Result_Kind::Success;
}

bool Is_Status_Result(int32_t code)
{
    const Result_Row* row = Result_Info(code);
    return row && row->kind == Result_Kind::Status;
}

Exit_Status Exit_Of(int32_t code)
{
    const Result_Row* row = Result_Info(code);
    return row ? row->exit_status : Exit_Internal;
}

std::string Result_Text(int32_t code, Language_Id language)
{
    const Result_Row* row = Result_Info(code);
    return row ? Text(row->text, language) : std::to_string(code);
}

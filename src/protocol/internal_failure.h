#pragma once
// One rule for every method of our own classes: a standard exception that escapes a body
// is replaced by a runtime error naming the method, the build date and the line, so a
// report from a user says where it happened. Written once here and used as
//
//     bool Serial_Port::Open(...)
//     try { ... }
//     P8_INTERNAL_FAILURE
//
// (a function-try-block; the handler always throws, so no value is ever missing).

#include <exception>
#include <string>

namespace p8
{
// "<method>: Internal failure: <Mmm d yyyy>, <line>:\n<cause>"
std::string Internal_Failure_Text(const char* method, int line, const char* cause);

[[noreturn]] void Throw_Internal_Failure(const char* method, int line, const std::exception& cause);
} // namespace p8

#define P8_INTERNAL_FAILURE                                                                        \
    catch (const std::exception& p8_cause)                                                         \
    {                                                                                              \
        ::p8::Throw_Internal_Failure(__func__, __LINE__, p8_cause);                                \
    }

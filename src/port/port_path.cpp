#include "port/port_path.h"

#include "port/port_slots.h"

int Port_Number(const std::string& name)
{
    // At most three digits: anything longer is either too high or has a leading zero.
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0)
        return -1;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i)
    {
        const char c = name[i];
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    // "COM0" is a name, "COM03" is not: the list only ever shows the short form.
    if (name.size() > 4 && name[3] == '0')
        return -1;
    return number <= Highest_Port_Number() ? number : -1;
}

Result Check_Port_Name(const std::string& name, Slots slots)
{
    if (name.empty())
        return Result::Port_Empty;
    if (name.compare(0, 3, "COM") != 0 && !(slots == Slots::Taken && Is_Slot(name)))
        return Result::Port_Number;
    return Result::None;
}

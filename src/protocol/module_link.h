#pragma once
// The two ways to reach the module and their line settings: its USB port, a virtual serial
// port at 115200 baud, and its TTL port through an adapter at 1500 baud; both 8 data bits, no
// parity, one stop bit. Every opening of a port takes its settings from here.

#include <cstdint>

enum class Link_Way
{
    USB,
    TTL,
};

struct Line_Settings
{
    int32_t baud_rate;
    int parity;    // 0: none
    int byte_size; // data bits
    int stop_bits; // 0: one
};

constexpr int32_t USB_BAUD_RATE = 115200;
constexpr int32_t TTL_BAUD_RATE = 1500;

constexpr Line_Settings Line_Of(Link_Way way)
{
    return {way == Link_Way::TTL ? TTL_BAUD_RATE : USB_BAUD_RATE, 0, 8, 0};
}

// The way whose line speed an operation was started with (an operation keeps its rate for
// its reopens).
constexpr Link_Way Way_Of_Rate(int32_t baud_rate)
{
    return baud_rate == TTL_BAUD_RATE ? Link_Way::TTL : Link_Way::USB;
}

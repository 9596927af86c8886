#pragma once
// The module's two serial links as the command-line tool opens them: its own USB port, or its
// TTL port through an adapter. The rate of each is chosen here and nowhere else in the tool.

enum class Link
{
    Usb,
    Ttl,
};

inline int Baud_Rate(Link link)
{
    return link == Link::Ttl ? 1500 : 115200;
}

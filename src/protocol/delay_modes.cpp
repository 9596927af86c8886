/*
 * Keeps the module's delay modes as one flat, read-only table and answers lookups by row index.
 * Each row holds a four-digit code, the index of its parent row, and an English and a Chinese
 * label. The parent indices turn the flat table into a tree: the five groups hang from the root,
 * the twelve subgroups from groups, and each mode from a group or a subgroup. Every lookup by
 * index fetches its row through Item_At, so all lookups share one bound check and one exception.
 * Every string they return is a literal that stays valid for the whole run.
 */
#include "protocol/delay_modes.h"

#include <stdexcept>
#include <string>

namespace
{
// One row of the catalogue. A mode's whole code is split between its caption parent and its own
// label. Row 14 has code "1000"; its parent, row 10, is labelled "10--", and its own labels start
// with "--00", so the two prefixes together spell the code. Rows placed directly under group 0 or
// group 4 carry the full code in their own label instead, as row 114 ("4000 ...", parent 4) does.
// Every "--NN" prefix recurs in each subgroup, so only the code field tells those modes apart.
struct Delay_Mode_Item
{
    // Each of the 105 mode codes appears once. Its first digit is always the number of the group
    // the row descends from, and under a subgroup its first two digits are that subgroup's number.
    // Row 60, code "2000", climbs through row 54 ("20--") to group 2. Delay_Mode_Code hands out
    // this pointer unchanged.
    const char* code;    // four digits for a mode, empty for a caption
    // Always lower than the row's own index, because the table lists each parent before its
    // children, so a builder that adds nodes in index order always finds the parent already made.
    // Only rows 0 to 4 hold -1. Subgroup rows point at a group (row 54 at 2), and modes point at a
    // subgroup or a group (row 60 at 54, row 114 at 4). So a chain from any row reaches -1 in at
    // most three steps.
    int parent;          // index of the parent item, -1 for the root
    // Returned by Delay_Mode_Text when English is asked for. Its leading code fragment ("0---",
    // "10--", "--03", "4000") is the same characters as the start of the Chinese label.
    const char* english;
    // Returned for every request that is not for English. Like the English field it is a literal
    // in the static table, so a pointer handed out stays valid for the whole run.
    const char* chinese;
};

// The module's catalogue in tree order: every item comes after its parent, and the index of
// an item is also its place in Language::mode_texts. The labels are kept exactly as worded,
// irregular blanks included (two blanks in 1101 and 1301, none after "--" in some Chinese
// captions and in "30--"/"31--"); do not tidy them.
const Delay_Mode_Item Items[] = {
    // 0: group 0
    {"", -1,
     "0--- Switching Function",
     "0--- 开关功能"},
    // 1: group 1
    {"", -1,
     "1--- Delay-Then-Break",
     "1--- 延时断开"},
    // 2: group 2
    {"", -1,
     "2--- Delay-Make-Then-Break",
     "2--- 延时通断"},
    // 3: group 3
    {"", -1,
     "3--- Cyclic Delay",
     "3--- 循环延时"},
    // 4: group 4
    {"", -1,
     "4--- Counting Delay",
     "4--- 计数延时"},
    // 5: 0000
    {"0000", 0,
     "0000 Jog. The output makes when the signal is high-level and breaks when the signal is low-level",
     "0000 点动，信号为高电平则输出接通，信号为低电平则输出断开"},
    // 6: 0001
    {"0001", 0,
     "0001 The output makes upon power-up and stays made forever",
     "0001 上电永远接通并保持下去"},
    // 7: 0100
    {"0100", 0,
     "0100 Self-locking toggle on rising edge. The output makes when rising edge comes, and breaks when rising edge comes again",
     "0100 上升沿自锁，上升沿来临时输出接通，上升沿再次来临则输出断开"},
    // 8: 0101
    {"0101", 0,
     "0101 Self-locking toggle on any edge. The output makes on when any edge comes, and breaks when any edge comes again",
     "0101 任意边沿自锁，任意边沿来临时输出接通，任意边沿再次来临则输出断开"},
    // 9: 0200
    {"0200", 0,
     "0200 Function as a serial- or USB controlled relay. The serial port and USB may directly read and write the input and output",
     "0200 作为串口或USB继电器上电断开，串口和USB均可直接读写输入和继电器"},
    // 10: subgroup 10
    {"", 1,
     "10-- Trigger on rising edge, and make",
     "10-- 上升沿触发接通"},
    // 11: subgroup 11
    {"", 1,
     "11-- Trigger on rising edge, and make",
     "11-- 上升沿触发接通"},
    // 12: subgroup 12
    {"", 1,
     "12-- Trigger on any edge, and make",
     "12-- 任意边沿触发接通"},
    // 13: subgroup 13
    {"", 1,
     "13-- Trigger on any edge, and make",
     "13-- 任意边沿触发接通"},
    // 14: 1000
    {"1000", 10,
     "--00 Delay for A, then break; repeating rising edges are ignored",
     "--00 延时A断开，重复上升沿无效"},
    // 15: 1001
    {"1001", 10,
     "--01 Delay for a random period between A-C, then break; repeating rising edges are ignored",
     "--01 延时A-C随机时间断开，重复上升沿无效"},
    // 16: 1002
    {"1002", 10,
     "--02 Delay for A, then break; repeating rising edges within A+C are ignored",
     "--02 延时A断开，并在A+C时间内重复上升沿无效"},
    // 17: 1003
    {"1003", 10,
     "--03 Delay for A, then break; on repeating rising edges, extends the delay time",
     "--03 延时A断开，重复上升沿则延时时间叠加"},
    // 18: 1004
    {"1004", 10,
     "--04 Delay for A, then break; on repeating rising edges, extends the delay time with an upper limit of C",
     "--04 延时A断开，重复上升沿则延时时间叠加，上限为C"},
    // 19: 1005
    {"1005", 10,
     "--05 Delay for A, then break; on repeating rising edges, reset the delay time",
     "--05 延时A断开，重复上升沿则延时时间重置"},
    // 20: 1006
    {"1006", 10,
     "--06 Delay for A, then break; on repeating rising edges, stop the delay and break",
     "--06 延时A断开，重复上升沿则延时停止并断开输出"},
    // 21: 1007
    {"1007", 10,
     "--07 Delay for A, then break; on repeating rising edges, stop the delay and make",
     "--07 延时A断开，重复上升沿则延时停止并接通输出"},
    // 22: 1008
    {"1008", 10,
     "--08 Delay for A, then break; on repeating rising edges, toggle between pause and continue",
     "--08 延时A断开，重复上升沿则自锁切换暂停/继续延时"},
    // 23: 1009
    {"1009", 10,
     "--09 Delay for A, then break; on sustained high-level, pause until the high-level is removed",
     "--09 延时A断开，持续高电平则暂停直到高电平撤去"},
    // 24: 1010
    {"1010", 10,
     "--10 Delay for A, then break; on sustained high-level, reset the delay time",
     "--10 延时A断开，持续高电平则延时时间重置"},
    // 25: 1011
    {"1011", 10,
     "--11 Delay for A, then break; on removal of the high-level during the delay, stop the delay and break",
     "--11 延时A断开，若高电平在延时中撤去则延时停止并断开输出"},
    // 26: 1012
    {"1012", 10,
     "--12 Delay for A, then break; on removal of the high-level at any time, stop the delay and make",
     "--12 延时A断开，若高电平在任何时候撤去则延时停止并接通输出"},
    // 27: 1100
    {"1100", 11,
     "--00 After falling edge, delay for A, then break; repeating rising edges are ignored",
     "--00 下降沿来临后延时A断开，重复上升沿无效"},
    // 28: 1101
    {"1101", 11,
     "--01 After falling edge, delay for A-C at random time,  then break; repeating rising edges are ignored",
     "--01 下降沿来临后延时A-C随机时间断开，重复上升沿无效"},
    // 29: 1102
    {"1102", 11,
     "--02 After falling edge, delay for A, then break; repeating rising edges within A+C are ignored",
     "--02 下降沿来临后延时A断开，并在A+C内重复上升沿无效"},
    // 30: 1103
    {"1103", 11,
     "--03 After falling edge, delay for A, then break; on repeating rising edges, extends the delay time",
     "--03 下降沿来临后延时A断开，重复上升沿则延时时间叠加"},
    // 31: 1104
    {"1104", 11,
     "--04 After falling edge, delay for A, then break; on repeating rising edges, extends the delay time with an upper limit of C",
     "--04 下降沿来临后延时A断开，重复上升沿则延时时间叠加，上限为C"},
    // 32: 1105
    {"1105", 11,
     "--05 After falling edge, delay for A, then break; on repeating rising edges, reset the delay time",
     "--05 下降沿来临后延时A断开，重复上升沿则延时时间重置"},
    // 33: 1106
    {"1106", 11,
     "--06 After falling edge, delay for A, then break; on repeating rising edges, stop the delay and break",
     "--06 下降沿来临后延时A断开，重复上升沿则延时停止并断开输出"},
    // 34: 1107
    {"1107", 11,
     "--07 After falling edge, delay for A, then break; on repeating rising edges, stop the delay and make",
     "--07 下降沿来临后延时A断开，重复上升沿则延时停止并接通输出"},
    // 35: 1108
    {"1108", 11,
     "--08 After falling edge, delay for A, then break; on repeating rising edges, toggle between pause and continue",
     "--08 下降沿来临后延时A断开，重复上升沿则自锁切换暂停/继续延时"},
    // 36: 1200
    {"1200", 12,
     "--00 Delay for A, then break; repeating any edges are ignored",
     "--00 延时A断开，重复任意边沿无效"},
    // 37: 1201
    {"1201", 12,
     "--01 Delay for a random period between A-C, then break; repeating any edges are ignored",
     "--01 延时A-C随机时间断开，重复任意边沿无效"},
    // 38: 1202
    {"1202", 12,
     "--02 Delay for A, then break; repeating any edges within A+C are ignored",
     "--02 延时A断开，并在A+C内重复任意边沿无效"},
    // 39: 1203
    {"1203", 12,
     "--03 Delay for A, then break; on repeating any edges, extends the delay time",
     "--03 延时A断开，重复任意边沿则延时时间叠加"},
    // 40: 1204
    {"1204", 12,
     "--04 Delay for A, then break; on repeating any edges, extends the delay time with an upper limit of C",
     "--04 延时A断开，重复任意边沿则延时时间叠加，上限为C"},
    // 41: 1205
    {"1205", 12,
     "--05 Delay for A, then break; on repeating any edges, reset the delay time",
     "--05 延时A断开，重复任意边沿则延时时间重置"},
    // 42: 1206
    {"1206", 12,
     "--06 Delay for A, then break; on repeating any edges, stop the delay and break",
     "--06 延时A断开，重复任意边沿则延时停止并断开输出"},
    // 43: 1207
    {"1207", 12,
     "--07 Delay for A, then break; on repeating any edges, stop the delay and make",
     "--07 延时A断开，重复任意边沿则延时停止并接通输出"},
    // 44: 1208
    {"1208", 12,
     "--08 Delay for A, then break; on repeating any edges, toggle between pause and continue",
     "--08 延时A断开，重复任意边沿则自锁切换暂停/继续延时"},
    // 45: 1300
    {"1300", 13,
     "--00 After any edge, delay for A, then break; repeating any edges are ignored",
     "--00 再有任意边沿后延时A断开，重复任意边沿无效"},
    // 46: 1301
    {"1301", 13,
     "--01 After any edge, delay for A-C at random time,  then break; repeating any edges are ignored",
     "--01 再有任意边沿后延时A-C随机时间断开，重复任意边沿无效"},
    // 47: 1302
    {"1302", 13,
     "--02 After any edge, delay for A, then break; repeating any edges within A+C are ignored",
     "--02 再有任意边沿后延时A断开，并在A+C内重复任意边沿无效"},
    // 48: 1303
    {"1303", 13,
     "--03 After any edge, delay for A, then break; on repeating any edges, extends the delay time",
     "--03 再有任意边沿后延时A断开，重复任意边沿则延时时间叠加"},
    // 49: 1304
    {"1304", 13,
     "--04 After any edge, delay for A, then break; on repeating any edges, extends the delay time with an upper limit of C",
     "--04 再有任意边沿后延时A断开，重复任意边沿则延时时间叠加，上限为C"},
    // 50: 1305
    {"1305", 13,
     "--05 After any edge, delay for A, then break; on repeating any edges, reset the delay time",
     "--05 再有任意边沿后延时A断开，重复任意边沿则延时时间重置"},
    // 51: 1306
    {"1306", 13,
     "--06 After any edge, delay for A, then break; on repeating any edges, stop the delay and break",
     "--06 再有任意边沿后延时A断开，重复任意边沿则延时停止并断开输出"},
    // 52: 1307
    {"1307", 13,
     "--07 After any edge, delay for A, then break; on repeating any edges, stop the delay and make",
     "--07 再有任意边沿后延时A断开，重复任意边沿则延时停止并接通输出"},
    // 53: 1308
    {"1308", 13,
     "--08 After any edge, delay for A, then break; on repeating any edges, toggle between pause and continue",
     "--08 再有任意边沿后延时A断开，重复任意边沿则自锁切换暂停/继续延时"},
    // 54: subgroup 20
    {"", 2,
     "20-- Trigger on rising edge, and break",
     "20--上升沿触发断开"},
    // 55: subgroup 21
    {"", 2,
     "21-- Trigger on rising edge, and break",
     "21--上升沿触发断开"},
    // 56: subgroup 22
    {"", 2,
     "22-- Trigger on any edge, and break",
     "22--任意边沿触发断开"},
    // 57: subgroup 23
    {"", 2,
     "23-- Trigger on any edge, and break",
     "23--任意边沿触发断开"},
    // 58: subgroup 24
    {"", 2,
     "24-- Trigger on rising edge, delay for A, then make",
     "24--上升沿触发，延时A接通"},
    // 59: subgroup 25
    {"", 2,
     "25-- Before make, trigger on rising edge, and break; delay for A, then make",
     "25--接通前，上升沿触发断开，延时A接通"},
    // 60: 2000
    {"2000", 54,
     "--00 Delay for A, then make; delay for C, then break; repeating rising edges are ignored",
     "--00 延时A接通，再延时C断开，重复上升沿无效"},
    // 61: 2001
    {"2001", 54,
     "--01 Delay for a random period between A-C, then make; delay for a random period between A-C, then break; repeating rising edges are ignored",
     "--01 延时A-C随机时间接通，再延时A-C随机时间断开，重复上升沿无效"},
    // 62: 2002
    {"2002", 54,
     "--02 Delay for A, then make; delay for C, then break; on repeating rising edges, reset the delay sequence",
     "--02 延时A接通，再延时C断开，重复上升沿则延时序列重置"},
    // 63: 2003
    {"2003", 54,
     "--03 Delay for A, then make; delay for C, then break; on repeating rising edges, stop the delay and break",
     "--03 延时A接通，再延时C断开，重复上升沿则延时停止并断开输出"},
    // 64: 2004
    {"2004", 54,
     "--04 Delay for A, then make; delay for C, then break; on repeating rising edges, stop the delay and make",
     "--04 延时A接通，再延时C断开，重复上升沿则延时停止并接通输出"},
    // 65: 2005
    {"2005", 54,
     "--05 Delay for A, then make; delay for C, then break; on repeating rising edges, toggle between pause and continue",
     "--05 延时A接通，再延时C断开，重复上升沿则自锁切换暂停/继续延时"},
    // 66: 2006
    {"2006", 54,
     "--06 Delay for A, then make; delay for C, then break; on sustaining high-level, pause until it is removed",
     "--06 延时A接通，再延时C断开，持续高电平则暂停直到高电平撤去"},
    // 67: 2007
    {"2007", 54,
     "--07 Delay for A, then make; delay for C, then break; on sustaining high-level, reset the delay time",
     "--07 延时A断开，延时A接通，再延时C断开，持续高电平则延时时间重置"},
    // 68: 2008
    {"2008", 54,
     "--08 Delay for A, then make; delay for C, then break; remove the high-level before makes, stop the delay and break",
     "--08 延时A接通，再延时C断开，若高电平在接通前撤去则延时停止并断开输出"},
    // 69: 2009
    {"2009", 54,
     "--09 Delay for A, then make; delay for C, then break; remove the high-level during the delay, stop the delay and break",
     "--09 延时A接通，再延时C断开，若高电平在延时中撤去则延时停止并断开输出"},
    // 70: 2010
    {"2010", 54,
     "--10 Delay for A, then make; delay for C, then break; remove the high-level at any time, stop the delay and make",
     "--10 延时A接通，再延时C断开，若高电平在任何时候撤去则延时停止并接通输出"},
    // 71: 2100
    {"2100", 55,
     "--00 After falling edge, delay for A, then make; delay for C, then break; repeating rising edges are ignored",
     "--00 下降沿来临后延时A接通，再延时C断开，重复上升沿无效"},
    // 72: 2101
    {"2101", 55,
     "--01 After falling edge, delay for a random period between A-C, then make; delay for a random period between A-C, then break; repeating rising edges are ignored",
     "--01 下降沿来临后延时A-C随机时间接通，再延时A-C随机时间断开，重复上升沿无效"},
    // 73: 2102
    {"2102", 55,
     "--02 After falling edge, delay for A, then make; delay for C, then break; on repeating rising edges, reset the delay sequence",
     "--02 下降沿来临后延时A接通，再延时C断开，重复上升沿则延时序列重置"},
    // 74: 2103
    {"2103", 55,
     "--03 After falling edge, delay for A, then make; delay for C, then break; on repeating rising edges, stop the delay and break",
     "--03 下降沿来临后延时A接通，再延时C断开，重复上升沿则延时停止并断开输出"},
    // 75: 2104
    {"2104", 55,
     "--04 After falling edge, delay for A, then make; delay for C, then break; on repeating rising edges, stop the delay and make",
     "--04 下降沿来临后延时A接通，再延时C断开，重复上升沿则延时停止并接通输出"},
    // 76: 2105
    {"2105", 55,
     "--05 After falling edge, delay for A, then make; delay for C, then break; on repeating rising edges, toggle between pause and continue",
     "--05 下降沿来临后延时A接通，再延时C断开，重复上升沿则自锁切换暂停/继续延时"},
    // 77: 2200
    {"2200", 56,
     "--00 Delay for A, then make; delay for C, then break; repeating any edges are ignored",
     "--00 延时A接通，再延时C断开，重复任意边沿无效"},
    // 78: 2201
    {"2201", 56,
     "--01 Delay for a random period between A-C, then make; delay for a random period between A-C, then break; repeating any edges are ignored",
     "--01 延时A-C随机时间接通，再延时A-C随机时间断开，重复任意边沿无效"},
    // 79: 2202
    {"2202", 56,
     "--02 Delay for A, then make; delay for C, then break; on repeating any edges, reset the delay sequence",
     "--02 延时A接通，再延时C断开，重复任意边沿则延时序列重置"},
    // 80: 2203
    {"2203", 56,
     "--03 Delay for A, then make; delay for C, then break; on repeating any edges, stop the delay and break",
     "--03 延时A接通，再延时C断开，重复任意边沿则延时停止并断开输出"},
    // 81: 2204
    {"2204", 56,
     "--04 Delay for A, then make; delay for C, then break; on repeating any edges, stop the delay and make",
     "--04 延时A接通，再延时C断开，重复任意边沿则延时停止并接通输出"},
    // 82: 2205
    {"2205", 56,
     "--05 Delay for A, then make; delay for C, then break; on repeating any edges, toggle between pause and continue",
     "--05 延时A接通，再延时C断开，重复任意边沿则自锁切换暂停/继续延时"},
    // 83: 2300
    {"2300", 57,
     "--00 After any edge, delay for A, then make; delay for C, then break; repeating any edges are ignored",
     "--00 再有任意边沿后延时A接通，再延时C断开，重复任意边沿无效"},
    // 84: 2301
    {"2301", 57,
     "--01 After any edge, delay for a random period between A-C, then make; delay for a random period between A-C, then break; repeating any edges are ignored",
     "--01 再有任意边沿后延时A-C随机时间接通，再延时A-C随机时间断开，重复任意边沿无效"},
    // 85: 2302
    {"2302", 57,
     "--02 After any edge, delay for A, then make; delay for C, then break; reset the delay sequence",
     "--02 再有任意边沿后延时A接通，再延时C断开，重复任意边沿则延时序列重置"},
    // 86: 2303
    {"2303", 57,
     "--03 After any edge, delay for A, then make; delay for C, then break; on repeating any edges, stop the delay and break",
     "--03 再有任意边沿后延时A接通，再延时C断开，重复任意边沿则延时停止并断开输出"},
    // 87: 2304
    {"2304", 57,
     "--04 After any edge, delay for A, then make; delay for C, then break; on repeating any edges, stop the delay and make",
     "--04 再有任意边沿后延时A接通，再延时C断开，重复任意边沿则延时停止并接通输出"},
    // 88: 2305
    {"2305", 57,
     "--05 After any edge, delay for A, then make; delay for C, then break; on repeating any edges, toggle between pause and continue",
     "--05 再有任意边沿后延时A接通，再延时C断开，重复任意边沿则自锁切换暂停/继续延时"},
    // 89: 2400
    {"2400", 58,
     "--00 If it is low-level, delay for C, then break; otherwise it keeps on",
     "--00 在接通后若是低电平则延时C断开，否则维持接通"},
    // 90: 2401
    {"2401", 58,
     "--01 If it is high-level, delay for C, then break; otherwise break",
     "--01 在接通后若是高电平则延时C断开，否则维持接通"},
    // 91: 2500
    {"2500", 59,
     "--00 Remove the high-level, reset the delay time and break. After make, trigger on falling edge, and make; delay for C, then break; remove the low-level, reset the delay time and break",
     "--00 若高电平撤去则延时时间重置且保持断开，接通后，下降沿触发接通，延时C断开，若低电平撤去则延时时间重置且保持接通"},
    // 92: 2501
    {"2501", 59,
     "--01 Remove the high-level, reset the delay time and break. After make, trigger on rising edge, and make; delay for C, then break; remove the high-level, reset the delay time and make",
     "--01 若高电平撤去则延时时间重置且保持断开，接通后，上升沿触发接通，延时C断开，若高电平撤去则延时时间重置且保持接通"},
    // 93: 2502
    {"2502", 59,
     "--02 Remove the high-level, reset the delay time and remain broken. After make, delay for C, then break; repeating any edges are ignored",
     "--02 若高电平撤去则延时时间重置且保持断开，接通后，延时C断开，重复任意边沿无效"},
    // 94: subgroup 30
    {"", 3,
     "30--Trigger on rising edge",
     "30--上升沿触发"},
    // 95: subgroup 31
    {"", 3,
     "31--Trigger on any edge",
     "31--任意边沿触发"},
    // 96: 3000
    {"3000", 94,
     "--00 Delay for A, then make; break and delay for C, with cycle of L times, repeating rising edges are ignored",
     "--00 接通并延时A，断开并延时C，共循环L次，重复上升沿无效"},
    // 97: 3001
    {"3001", 94,
     "--01 Delays for A-C for a random period, break and delay for A-C for a random period, for a total of L times, repeating rising edges are ignored",
     "--01 接通并延时A-C随机时间，断开并延时A-C随机时间，共循环L次，重复上升沿无效"},
    // 98: 3002
    {"3002", 94,
     "--02 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will superimpose the number of times",
     "--02 接通并延时A，断开并延时C，共循环L次，重复上升沿则叠加次数"},
    // 99: 3003
    {"3003", 94,
     "--03 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will reset the number of times",
     "--03 接通并延时A，断开并延时C，共循环L次，重复上升沿则重置次数"},
    // 100: 3004
    {"3004", 94,
     "--04 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will stop the delay and break the output",
     "--04 接通并延时A，断开并延时C，共循环L次，重复上升沿则延时停止并断开输出"},
    // 101: 3005
    {"3005", 94,
     "--05 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will stop the delay and make the output",
     "--05 接通并延时A，断开并延时C，共循环L次，重复上升沿则延时停止并接通输出"},
    // 102: 3006
    {"3006", 94,
     "--06 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will toggle between pause and continue to delay",
     "--06 接通并延时A，断开并延时C，共循环L次，重复上升沿则切换暂停/继续延时"},
    // 103: 3007
    {"3007", 94,
     "--07 Make and delay for A, break and delay for C, for a total of L times. Sustaining high-level will pause the delay",
     "--07 接通并延时A，断开并延时C，共循环L次，持续高电平则暂停延时"},
    // 104: 3008
    {"3008", 94,
     "--08 Make and delay for A, break and delay for C, for a total of L times. If the high-level is removed during the delay, the delay will stop the output will be broke",
     "--08 接通并延时A，断开并延时C，共循环L次，若高电平在延时中撤去则延时停止并断开输出"},
    // 105: 3009
    {"3009", 94,
     "--09 Make and delay for A, break and delay for C, for a total of L times. Remove the high-level at any time to stop the delay and the make the output",
     "--09 接通并延时A，断开并延时C，共循环L次，若高电平在任何时候撤去则延时停止并接通输出"},
    // 106: 3010
    {"3010", 94,
     "--10 Make and delay for A, break and delay for C, for a total of L times. If the high level is removed at delay a, the delay will end and the output will be disconnected after the current delay a is completed. If the high level is removed at delay C, the delay will end immediately",
     "--10 接通并延时A，断开并延时C，共循环L次，若高电平在延时A时撤去则当前延时A完成后结束延时并断开输出，若高电平在延时C时撤去则立即结束延时"},
    // 107: 3100
    {"3100", 95,
     "--00 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges are ignored",
     "--00 接通并延时A，断开并延时C，共循环L次，重复任意边沿无效"},
    // 108: 3101
    {"3101", 95,
     "--01 Make and delay for A-C for a random period, break and delay for A-C for a random period, for a total of L times. Repeating any edges are ignored",
     "--01 接通并延时A-C随机时间，断开并延时A-C随机时间，共循环L次，重复任意边沿无效"},
    // 109: 3102
    {"3102", 95,
     "--02 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will superimpose the number of times",
     "--02 接通并延时A，断开并延时C，共循环L次，重复任意边沿则叠加次数"},
    // 110: 3103
    {"3103", 95,
     "--03 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will superimpose the number of times",
     "--03 接通并延时A，断开并延时C，共循环L次，重复任意边沿则重置次数"},
    // 111: 3104
    {"3104", 95,
     "--04 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will stop the delay and break the output",
     "--04 接通并延时A，断开并延时C，共循环L次，重复任意边沿则延时停止并断开输出"},
    // 112: 3105
    {"3105", 95,
     "--05 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will stop the delay and make the output",
     "--05 接通并延时A，断开并延时C，共循环L次，重复任意边沿则延时停止并接通输出"},
    // 113: 3106
    {"3106", 95,
     "--06 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will toggle between pause and continue to delay",
     "--06 接通并延时A，断开并延时C，共循环L次，重复任意边沿则切换暂停/继续延时"},
    // 114: 4000
    {"4000", 4,
     "4000 Every L triggering on rising edges are detected, delay for A, then break, the rising edge is ignored during the delay",
     "4000 每检测到L个上升沿触发接通，延时A断开，延时期间上升沿无效"},
    // 115: 4001
    {"4001", 4,
     "4001 Every L triggering on rising edges are detected in period C, delay for A, then break, the rising edge is ignored during the delay; the next time period C is counted from the first rising edge that is not within the previous time period C",
     "4001 每检测到在时段C内来临L个上升沿则触发接通，延时A断开，延时期间上升沿无效；下一个时段C是从不在上一个时段C内的第一个上升沿时开始计算的"},
    // 116: 4100
    {"4100", 4,
     "4100 Every L triggering on any edges are detected, delay for A, then break, any edge is ignored during the delay",
     "4100 每检测到L个任意边沿触发接通，延时A断开，延时期间任意边沿无效"},
    // 117: 4101
    {"4101", 4,
     "4101 Every time L any edges are detected in time period C to trigger on, delay A to break, and any edge is ignored during the delay; the next time period C is counted from the first any edge that is not within the previous time period C",
     "4101 每检测到在时段C内来临L个任意边沿则触发接通，延时A断开，延时期间任意边沿无效；下一个时段C是从不在上一个时段C内的第一个任意边沿时开始计算的"},
    // 118: 4200
    {"4200", 4,
     "4200 Trigger on rising edge, delay for A, then break. Repeating rising edges are ignored, and it can be triggered L times in each period C. The next time period C is counted from the first trigger that is not within the previous time period C",
     "4200 上升沿触发接通，延时A断开，重复上升沿无效，在每个C时间段内可触发L次；下一个时段C是从不在上一个时段C内的第一次触发时开始计算的"},
    // 119: 4201
    {"4201", 4,
     "4201 Trigger on rising edge, after the falling edge comes, delay for A, then break. Repeating rising edges are ignored and it can be triggered L times in each period C. The next time period C is counted from the first trigger that is not within the previous time period C",
     "4201 上升沿触发接通，下降沿来临后延时A断开，重复上升沿无效，在每个C时间段内可触发L次；下一个时段C是从不在上一个时段C内的第一次触发时开始计算的"},
    // 120: 4300
    {"4300", 4,
     "4300 Trigger on any edge, delay for A, then break. Repeating any edges are ignored and it can be triggered L times in each period C. The next time period C is counted from the first trigger that is not within the previous time period C",
     "4300 任意边沿触发接通，延时A断开，重复任意边沿无效，在每个C时间段内可触发L次；下一个时段C是从不在上一个时段C内的第一次触发时开始计算的"},
    // 121: 4301
    {"4301", 4,
     "4301 Trigger on any edge, after there is any edge, delay for A, then break. Repeating any edges are ignored and it may be triggered L times in each period C. The next time period C is counted from the first trigger that is not within the previous time period C",
     "4301 任意边沿触发接通，再有任意边沿后延时A断开，重复任意边沿无效，在每个C时间段内可触发L次；下一个时段C是从不在上一个时段C内的第一次触发时开始计算的"},
};

// Ties the table to DELAY_MODE_ITEM_COUNT at compile time. Adding or dropping a row without
// changing the constant stops the build, which keeps Item_At's bound and Delay_Mode_Count in step
// with the rows. It checks only the count. Inserting a row at position k shifts every later row,
// so each parent value of k or more must be raised by one by hand, and the parent-before-child
// order must still hold.
static_assert(sizeof(Items) / sizeof(Items[0]) == DELAY_MODE_ITEM_COUNT,
              "the catalogue holds exactly the items below the root");

// The bound check shared by every lookup by index. The comparison is on a signed int, so it
// rejects negative numbers, the -1 root mark among them, as well as 122 and above, before the
// array is indexed.
const Delay_Mode_Item& Item_At(int index)
{
    // The message carries the offending index: Item_At(122) throws with "delay-mode item 122", and
    // Item_At(-1) with "delay-mode item -1". Code that climbs parents has to stop on -1 rather
    // than pass it back in.
    if (index < 0 || index >= DELAY_MODE_ITEM_COUNT)
        throw std::out_of_range("delay-mode item " + std::to_string(index));
    // A reference into the static table, valid for the life of the program; callers read the row's
    // fields straight from it.
    return Items[index];
}
} // namespace

// Gives callers the row count without the header constant. A loop from 0 to the count minus one
// visits rows in table order, which is parent-first, so it can build the whole tree in one pass.
int Delay_Mode_Count()
{
    // A constant rather than a count taken at run time; the static_assert above guarantees it
    // equals the table's length.
    return DELAY_MODE_ITEM_COUNT;
}

// Picks one of the row's two labels: true gives English and false gives Chinese, and no third
// language is held. For example, index 0 with true yields "0--- Switching Function", and with
// false "0--- 开关功能".
const char* Delay_Mode_Text(int index, bool english)
{
    // Fetching the row first means an index outside 0..121 throws before either label is read.
    const Delay_Mode_Item& item = Item_At(index);
    // The pointer refers to a literal, so the caller must not free or modify it, and may keep it
    // as long as it likes.
    return english ? item.english : item.chinese;
}

// Reads the parent field behind the same bound check. Row 60 gives 54, row 54 gives 2, and row 2
// gives -1, which stands for the root, whose label is not in this table.
int Delay_Mode_Parent(int index)
{
    // Every stored parent other than -1 is itself a valid row (0 to 4, 10 to 13, 54 to 59, 94 or
    // 95), so feeding the result back in throws only on the -1 mark.
    return Item_At(index).parent;
}

// Returns the stored literal itself: row 5 gives "0000" and row 9 "0200". For any of the seventeen
// caption rows (0 to 4, 10 to 13, 54 to 59, 94 and 95) the result has no characters.
const char* Delay_Mode_Code(int index)
{
    // The pointer stays valid for the whole run and must not be written through.
    return Item_At(index).code;
}

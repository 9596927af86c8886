#pragma once
// Saving a whole file so that it is either the old file or the new one, never half of each: a
// temporary file in the target's folder is written, flushed to the disk and renamed over the
// target. A failure at any step leaves the old file as it was and removes the temporary file.
// One implementation per system: replace_file_posix.cpp, replace_file_win32.cpp.
//
// What stands at the path decides what a save does; nothing but a file is ever replaced:
// - a file, or a name that does not exist yet: replaced (or made) whole as above. A link (or a
//   chain of links, relative ones read from the link's own folder) is followed to its file,
//   also when that file does not exist yet: the link stays a link, the file it names is saved.
// - a character device (POSIX: /dev/null, a terminal; Windows: NUL, CON, COMn) and a pipe
//   (POSIX: a FIFO, also through /proc/self/fd; Windows: a named pipe): written through, as a
//   shell's redirection writes, never replaced. A FIFO that no process reads is refused at once
//   (the system's "no such device or address"): a shell would wait for a reader, but the window
//   saves on its own thread, which must not hang.
// - a folder, a socket, a disk (a block device, a Windows volume): refused with the system's
//   reason before the first byte. Some bytes of JSON over a disk's first sector are never meant.

#include <string>
#include <vector>

// Saves `bytes` at `path` (UTF-8) as said above. True once the new file is on the disk (a
// device or pipe: once it took every byte); false with *error, the system's reason, otherwise.
bool Replace_File(const std::string& path, const std::string& bytes, std::string* error);

// Whether Replace_File may succeed at `path`, tried before there is anything to save, and
// leaving nothing behind: for a file or a new name, a file is made and removed again beside it
// (in the folder of the file a link leads to), so that a folder which takes no new entry is
// found. On POSIX a device or FIFO is not opened (opening one may act on it, and its reader
// would read an end) but its write permission is looked at; on Windows a device's kind is
// known only once it is open, so it is opened for writing and closed. A target Replace_File
// refuses is refused. False with *reason, the system's reason.
bool Can_Replace_File(const std::string& path, std::string* reason);

// What a text file starts with and ends its lines with on this system, for files people open
// in its own editor: nothing and "\n" on POSIX; a UTF-8 byte-order mark and "\r\n" on Windows,
// so that Notepad shows Chinese.
extern const char* const Text_File_Start;
extern const char* const Text_File_Line_End;

// The UTF-8 lines as a text file of this system, every line ended.
std::string Text_File_Bytes(const std::vector<std::string>& lines);

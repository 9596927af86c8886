#pragma once
// What a Windows path names, for the files this folder saves. Windows only.
#include <string>

// Whether `path` names a device rather than a file on a disk: a path in the device namespace
// (\\.\NUL, \\.\COM3, \\.\pipe\name, \\.\C:) or the name of a DOS device (NUL, CON, COM1, which
// the system takes as \\.\NUL anywhere). Told from the name alone: nothing is opened.
bool Is_Device_Path(const std::wstring& path);

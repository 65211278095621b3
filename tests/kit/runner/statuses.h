// How the kit names what ended a program or kept it from starting, as a maintainer looks them
// up: an exit status in hexadecimal, with the name of the exception where it is one Windows
// reports for a crash; a start error, or what kept a file from being written, by its number and
// what it means.
#pragma once

#include <windows.h>

#include <string>

// "0x00000000", "0xC0000005 (access violation)".
std::wstring StatusText(DWORD status);

// Whether a program that ended on this status crashed: the status is an exception's.
bool IsCrashStatus(DWORD status);

// "error 740: it asks for administrator rights, ...".
std::wstring StartErrorText(DWORD error);

// "error 32: another program has the file open: ...".
std::wstring FileErrorText(DWORD error);

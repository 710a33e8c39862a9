// Text conversions at the Win32 boundary: the program keeps UTF-8 inside
// and talks to the system in UTF-16.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <string>

namespace retrodisk {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
std::string narrow(const wchar_t* utf16);
// The system's message for an error code, in one line.
std::string win32_error_text(DWORD code);

}  // namespace retrodisk
#endif

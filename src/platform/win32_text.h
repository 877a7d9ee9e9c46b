#pragma once
// UTF-8 texts of the program and the wide and ANSI texts of the Win32 calls.
#include <string>
#include <string_view>

namespace sondrex::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// The system's ANSI code page (GetACP) and texts in it; characters it lacks become "?".
unsigned AnsiCodePage();
std::string AnsiFromUtf8(std::string_view utf8);
std::string Utf8FromAnsi(std::string_view ansi);

}  // namespace sondrex::win32

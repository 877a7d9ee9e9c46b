#pragma once
// Text encodings of the output files and whole-file writing.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/read_file.h"
#include "core/output_file.h"

namespace sondrex {

class Host;

// Internal texts are UTF-8. Point files, reports and the help text are in the
// system's own 8-bit text (UTF-8 here, the ANSI code page on Windows); the map
// formats use the Windows code page of their language.
enum class TextEncoding { System, Utf8, Cp1251, Cp1252 };

// Characters the code page lacks become "?".
std::string EncodeText(std::string_view utf8, TextEncoding encoding);
std::string DecodeText(std::string_view bytes, TextEncoding encoding);
// PLT and WPT: 1251 for Russian, 1252 for English and German.
TextEncoding MapCodePage(int32_t langId);

// Writes text and a CR LF into out (not committed); throws Failure.
void WriteText(OutputFile& out, std::string_view text, TextEncoding encoding);

// Writes text and a CR LF, replacing the file. Returns 1 when written, else 0
// with "ошибка WriteF: " code ". " description on the status line (and in
// *failure, for jobs that must not report success after it).
int WriteF(Host& host, const std::string& path, std::string_view text,
           TextEncoding encoding = TextEncoding::System, IoFailure* failure = nullptr,
           OutputFile::Commit when = OutputFile::Commit::WithJob);

}  // namespace sondrex

/*
 * Converts text between UTF-8 and the encodings of the output files, and writes texts closed by a
 * CR LF. UTF-8 needs no conversion and the system encoding is left to the platform functions; the
 * two Windows code pages go through the tables here, searched by code point to encode and indexed
 * by byte to decode. Whole-file writing builds on the same encoder and turns a Failure into a
 * return value and a status text.
 */
#include "core/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/host.h"
#include "core/messages.h"
#include "core/output_file.h"
#include "base/failure.h"
#include "platform/files.h"

namespace sondrex {

namespace {

// Upper halves of the two Windows code pages; 0 marks an unassigned byte.
constexpr char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};
constexpr char16_t kCp1252[128] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};

// Callers deal with Utf8 and System first; anything but Cp1251 gets the 1252 table.
const char16_t* Table(TextEncoding e) { return e == TextEncoding::Cp1251 ? kCp1251 : kCp1252; }

// Next code point of a UTF-8 text; malformed bytes come out as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  // Needs i < s.size(). At least this one byte is used up, so a loop over malformed text still
  // moves on.
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  // The lead byte tells how many bytes follow; 0x80 to 0xBF can only continue a character, so one
  // found here is malformed.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes. For D0 96 that is 0x10, then (0x10 << 6) | 0x16 = 0x416.
  char32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is not used up, so the next call starts with it: C3 41 gives
    // U+FFFD and then "A".
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

// Six bits go into each byte after the first, highest bits first: 0x2116 becomes E2 84 96.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

namespace {

// The bytes are OR-ed together, so the top bit of a single one is enough to make the result 0x80
// or more. An empty text counts as ASCII.
bool IsAscii(std::string_view s) {
  unsigned char any = 0;
  for (char c : s) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

std::string EncodeText(std::string_view utf8, TextEncoding encoding) {
  // ASCII bytes are the same in UTF-8 and both code pages, so such a text needs no table; it also
  // skips the system conversion.
  if (encoding == TextEncoding::Utf8 || IsAscii(utf8)) return std::string(utf8);
  if (encoding == TextEncoding::System) return SystemText(utf8);
  const char16_t* table = Table(encoding);
  std::string out;
  // Enough for the whole result, since each character, however many bytes it had, gives one byte.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    const char32_t cp = NextCodePoint(utf8, i);
    char byte = '?';
    for (int b = 0; b < 128; ++b) {
      // U+0416 stands at index 70 of the 1251 table and gives 0x80 + 70 = 0xC6. The bytes C0 80
      // decode to 0 and would match an unassigned entry without the test for 0; with it they give
      // "?".
      if (table[b] != 0 && table[b] == cp) {
        byte = static_cast<char>(0x80 + b);
        break;
      }
    }
    out += byte;
  }
  return out;
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) return std::string(bytes);
  if (encoding == TextEncoding::System) return Utf8FromSystemText(bytes);
  const char16_t* table = Table(encoding);
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Upper bytes grow to two or three in UTF-8, so the result can outgrow the reserve. An
    // unassigned byte becomes U+FFFD, which encodes back as "?" and not as the byte it was.
    if (c < 0x80) out += ch;
    else AppendUtf8(out, table[c - 0x80] ? table[c - 0x80] : 0xFFFD);
  }
  return out;
}

// Any id other than kLangRus, even an unknown one, falls to 1252.
TextEncoding MapCodePage(int32_t langId) {
  return langId == kLangRus ? TextEncoding::Cp1251 : TextEncoding::Cp1252;
}

void WriteText(OutputFile& out, std::string_view text, TextEncoding encoding) {
  // Point files run to many megabytes: no copy when there is nothing to encode.
  if (!IsAscii(text)) out.write(EncodeText(text, encoding));
  else out.write(text);
  // Written apart from the text and without encoding, as CR and LF are ASCII.
  out.write("\r\n");
}

int WriteF(Host& host, const std::string& path, std::string_view text, TextEncoding encoding,
           IoFailure* failure, OutputFile::Commit when) {
  try {
    OutputFile out(path, {}, when);
    WriteText(out, text, encoding);
    // Inside the try block, so a commit that fails also returns 0.
    out.commit();
    return 1;
  } catch (const Failure& f) {
    // Only a Failure is reported this way; other exceptions pass on to the caller. *failure is set
    // here alone and keeps its old content after a success.
    host.setStatus(FailureText("ошибка WriteF: ", f.code(), ". ", f.what()));
    if (!f.fileNote().empty()) host.note(f.fileNote());
    if (failure) *failure = {f.code(), f.what()};
    return 0;
  }
}

}  // namespace sondrex

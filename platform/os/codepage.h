#pragma once
// The system ANSI code page: how the bytes of a document file become the text a
// text box holds, and back.
//
// The code page is the locale's: UTF-8 (65001) under a UTF-8 locale, Windows-1252
// otherwise; PELMORA_CODEPAGE=1252 or 65001 forces one. Both directions are
// lossless: toBytes(toText(b)) == b for every byte sequence b.
//
//   Windows-1252  every byte has a character; the five bytes the code page leaves
//                 undefined (81 8D 8F 90 9D) map to the C1 controls of the same
//                 value, as Windows itself maps them.
//   UTF-8         a well-formed sequence is its character; every other byte b is
//                 carried as U+F700+b (U+F780..U+F7FF, private use, valid
//                 Unicode). A well-formed sequence that encodes a character of
//                 that range is carried byte by byte in the same way, so the
//                 mapping stays one to one.
//
// In both, a NUL byte is carried as U+F700 (the carrier of byte 00): a text
// box, the link and the programs' strings cannot hold U+0000, and a document
// must keep every byte it was loaded with. Under UTF-8 a file's own encoding
// of U+F700 is carried byte by byte, as above. No one types U+F700.
//
// Text is UTF-8 in std::string throughout the programs.

#include <cstdint>
#include <string>
#include <string_view>

namespace pel::codepage {

enum class CodePage : int { Windows1252 = 1252, Utf8 = 65001 };

// The code page of this process (read once from the environment and locale).
CodePage system();
// Tests only: force the code page of this process.
void setSystemForTesting(CodePage cp);

// Bytes of a file in the code page -> text (UTF-8).
std::string toText(std::string_view bytes, CodePage cp);
std::string toText(std::string_view bytes);
// Text (UTF-8) -> bytes in the code page. A character the code page cannot hold
// becomes '?', as Windows does; the text boxes never let the user type one.
std::string toBytes(std::string_view text, CodePage cp);
std::string toBytes(std::string_view text);

// Whether the user may type this character into a text box: the code page can
// hold it, and it is not one of the code points that carry raw bytes.
bool canType(char32_t c, CodePage cp);
bool canType(char32_t c);

// Host file names (bytes) <-> text. Always the lossless UTF-8 mapping above,
// whatever the ANSI code page, so any host name round-trips. An ASCII
// character a DOS name cannot hold (a control, " * : < > ? \ |) is carried
// as U+F700+b (U+F701..U+F77F), so that a host file named a"b.txt is the
// DOS name a<U+F722>b.txt, which the DOS path rules take and which leads back
// to that file; a host name that holds such a carrier itself has it carried
// byte by byte, as above.
std::string hostNameToText(std::string_view bytes);
std::string textToHostName(std::string_view text);

// A DOS name or path as the disk spells it, for showing in a list or a
// label: each carrier of a character a DOS name cannot hold is that
// character (a"b.txt), a character the host name really holds is itself,
// U+F722 too; a control is its picture (U+2401..U+241F, U+2421 for DEL), a
// byte that is no UTF-8 stays its carrier. For showing only: the DOS text
// is what names the file.
std::string shownOnDisk(std::string_view text);

}  // namespace pel::codepage

#pragma once
// Code pages of attribute tables: the text of a table is bytes in the table's own encoding,
// decoded once into UTF-8; labels of Polish files are written in Windows-1252.

#include <string>
#include <string_view>

namespace gw {

enum class CodePage {
    Utf8,
    Latin1,
    Cp1252,
    Cp850,
    Cp437,
    Cp1250,
    Cp1251,
    Cp852,
    Cp866,
    Iso8859_15
};

// The code page a ".cpg" file names ("UTF-8", "1252", "ANSI 1252", "ISO-8859-1", "CP850",
// "LDID/87", ...), letter case, blanks, "-" and "_" aside. Anything unknown is Windows-1252.
CodePage codePageFromName(std::string_view name);
// The code page of a table's language driver byte (LDID); 0 and unknown ones are Windows-1252.
CodePage codePageFromLdid(int ldid);
// "UTF-8", "Windows-1252", "IBM850", ... for messages and tests.
std::string_view codePageName(CodePage cp);

// Append the UTF-8 form of `bytes` read in code page `cp`. Broken UTF-8 becomes U+FFFD.
void appendUtf8(std::string& out, std::string_view bytes, CodePage cp);
inline std::string toUtf8(std::string_view bytes, CodePage cp) {
    std::string out;
    appendUtf8(out, bytes, cp);
    return out;
}

// Append UTF-8 text encoded as Windows-1252; a character that code page lacks (and broken
// UTF-8) becomes "?".
void appendAs1252(std::string& out, std::string_view utf8);
inline std::string utf8To1252(std::string_view utf8) {
    std::string out;
    appendAs1252(out, utf8);
    return out;
}

// Number of characters of a UTF-8 text.
std::size_t utf8Length(std::string_view utf8);

} // namespace gw

// Names as messages show them: others may have chosen them (an install record's lines, a
// prefix's entries, a file handed over by name), and no byte of theirs may act on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace qb::text {

// The text with every well-formed UTF-8 character but the controls as it stands, and as \xNN
// each byte of a control (C0, a line break among them; DEL; C1, as a byte or UTF-8 encoded as
// 0xC2 0x80-0x9F) and each byte of a malformed sequence (a stray continuation byte, a lead
// byte without its continuation bytes, an overlong form, a surrogate, a code point beyond
// U+10FFFF). With escapeBackslash a backslash is \x5C too, so that the result reads back
// unambiguously. Never fails.
std::string escapeControls(std::string_view text, bool escapeBackslash = false);

} // namespace qb::text

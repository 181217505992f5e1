#pragma once
// The extension's 8-bit text: its system code page is the configured one ($QB318_CODEPAGE,
// else CP1252), not the UTF-8 the plug-in modules use; 65001 is UTF-8 and any other number n
// the code page "CPn". UTF-16 to 8-bit puts '?' for what the code page lacks; 8-bit to
// UTF-16 refuses bytes the code page does not define.

namespace qb::extension {

// Makes the SDK strings of this module convert through these code pages. Done by the
// module's load-time initialisation; repeating it changes nothing. [main-thread]
void installSystemCodePage();

} // namespace qb::extension

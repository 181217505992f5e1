#pragma once
// What the string tests share: the extension's code pages installed, and a string shown with
// its width ("8:abc" or "16:abc") so that one comparison checks both.

#include <string>

#include "extension/base/SystemCodePage.h"
#include "sdk/base/CodePage.h"
#include "sdk/base/String.h"
#include "testsupport/CommaLocale.h"

namespace qb::test {

inline std::string shown(const Kolvarden::String& s)
{
    Kolvarden::String copy(s);
    bool wide = copy.isWide();
    // UTF-8 for the message; the width is that of the string itself.
    copy.toMultiByte(Kolvarden::kUtf8CodePage);
    return (wide ? "16:" : "8:") + std::string(copy.narrowText());
}

// Rows of a table that run under the C locale and under a comma-decimal one, with the
// extension's code pages in place.
template <typename Row> class StringRows : public LocaleRows<Row> {
protected:
    void SetUp() override
    {
        LocaleRows<Row>::SetUp();
        qb::extension::installSystemCodePage();
    }
};

} // namespace qb::test

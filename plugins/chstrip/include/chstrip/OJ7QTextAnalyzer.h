#pragma once
// Text analyzer of the channel strip's value fields: typed text -> plain value through the
// storage, so that with a device attached the memory server reads its own notation.

#include <cstdint>

#include "framework/OParameterStorageBase.h"
#include "framework/OTextAnalyzer.h"

namespace qb::chstrip {

// Bound to one parameter of a storage that outlives it. [main-thread]
class OJ7QTextAnalyzer : public OTextAnalyzer {
public:
    OJ7QTextAnalyzer(OParameterStorageBase& storage, int32_t index)
        : storage_(storage)
        , index_(index)
    {
    }

    // Whether the storage's textToPlain accepts text.
    bool isValidText(char* text) override;
    // The plain value textToPlain produced (0 when it refused the text).
    float textToValue(const char* text) override;

private:
    OParameterStorageBase& storage_;
    int32_t index_;
};

} // namespace qb::chstrip

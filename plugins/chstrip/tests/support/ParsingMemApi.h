#pragma once
// A memory server whose only working operation is the text parse, done by the server's own
// value-text library; every other operation answers E_NOTIMPL. Records the parse calls.

#include <cstdint>
#include <string>
#include <vector>

#include "memapi/testsupport/NotImplementedMemApi.h"
#include "memapi/texts/ParamValueText.h"

namespace qb::test {

class ParsingMemApi final : public NotImplementedMemApi {
public:
    struct Parse {
        uint16_t address;
        uint16_t channel;
        std::u16string text;
    };
    std::vector<Parse> parses;

    HRESULT getValueFromText(
        uint16_t address, uint16_t channel, const char16_t* text, int32_t* value) override
    {
        if (!text || !value) {
            return E_POINTER;
        }
        parses.push_back({ address, channel, text });
        const auto v = qb::mem::paramValueFromText(address, text);
        if (!v) {
            return E_FAIL;
        }
        *value = *v;
        return S_OK;
    }
};

} // namespace qb::test

// Texts that reach the SDK from outside: id texts from preset files, parameter texts and
// 8-bit or 16-bit strings from the host.

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/base/FUID.h"
#include "sdk/base/String.h"
#include "sdk/vst/Parameter.h"

using namespace Kolvarden;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str(); // stops at the first NUL, like a C text

    FUID id(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);
    char out[33];
    if (id.fromString(c)) {
        id.toString(out);
        for (size_t i = 0; i < 32; ++i)
            if (out[i] != std::toupper(static_cast<unsigned char>(c[i])))
                std::abort();
    } else {
        id.toString(out);
        if (std::strcmp(out, "0102030405060708090A0B0C0D0E0F10") != 0)
            std::abort();
    }

    String narrow(c);
    double value = 0;
    for (int32 offset = 0; offset < 3; ++offset)
        narrow.parseDouble(value, offset, true);
    // A valid 8-bit text survives the trip through 16 bits unchanged.
    String trip(c);
    if (trip.toWideString()) {
        trip.toMultiByte();
        if (std::strcmp(trip.narrowText(), c) != 0)
            std::abort();
    }

    std::u16string units(size / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    String wide(units.c_str());
    wide.parseDouble(value, 0, true);
    wide.findChar(0, u',', String::kCaseInsensitive);
    char16_t copy[8];
    wide.copyWideTo(copy, 8, 1, -1);
    char copyNarrow[8];
    wide.copyNarrowTo(copyNarrow, 8, 0, 100);
    wide.compare(narrow, String::kCaseInsensitive);

    // Parameter texts both ways, with any precision a subclass may choose.
    Vst::Parameter parameter;
    parameter.setPrecision(size ? int32(int8(data[0])) * 3 : 4);
    double parsed = 0;
    if (parameter.fromString(units.c_str(), parsed) || parameter.fromString(u"0,5", parsed)) {
        Vst::String128 shown;
        parameter.toString(parsed, shown);
        if (std::char_traits<char16_t>::length(shown) > 127)
            std::abort();
    }
    return 0;
}

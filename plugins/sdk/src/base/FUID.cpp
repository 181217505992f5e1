/*
 * Holds a 16-byte id and converts it to and from raw bytes, four 32-bit words and 32 hex digits.
 * An id built from nothing or from null is all zeros, which isSet reports as not set. createNew
 * and fromString assemble the new value in a local buffer and copy it in only when complete, so a
 * failure leaves the old id in place.
 */
#include "sdk/base/FUID.h"

#include <sys/random.h>

#include <cstring>

namespace Kolvarden {

FUID::FUID()
{
    std::memset(data_, 0, sizeof data_);
}

FUID::FUID(const TUID bytes)
{
    if (bytes)
        std::memcpy(data_, bytes, sizeof data_);
    else
        std::memset(data_, 0, sizeof data_);
}

FUID::FUID(uint32 w1, uint32 w2, uint32 w3, uint32 w4)
    : data_ QB_TUID(w1, w2, w3, w4)
{
}

bool FUID::createNew()
{
    TUID fresh;
    ssize_t got = 0;
    while (got < ssize_t(sizeof fresh)) {
        // getrandom may deliver fewer bytes than asked, so each pass requests only the rest: after
        // 10 bytes, the next asks for 6.
        ssize_t n = getrandom(reinterpret_cast<char*>(fresh) + got, sizeof fresh - size_t(got), 0);
        if (n <= 0)
            return false;
        got += n;
    }
    std::memcpy(data_, fresh, sizeof data_);
    return true;
}

bool FUID::isSet() const
{
    for (int8 b : data_)
        if (b)
            return true;
    return false;
}

void FUID::toBytes(TUID out) const
{
    if (out)
        std::memcpy(out, data_, sizeof data_);
}

static uint32 wordAt(const int8* d, int i)
{
    // The uint8 casts keep a byte of 0x80 or more from being sign-extended into the higher bits.
    return FUID::makeLong(uint8(d[i]), uint8(d[i + 1]), uint8(d[i + 2]), uint8(d[i + 3]));
}

uint32 FUID::getWord1() const
{
    return wordAt(data_, 0);
}
uint32 FUID::getWord2() const
{
    return wordAt(data_, 4);
}
uint32 FUID::getWord3() const
{
    return wordAt(data_, 8);
}
uint32 FUID::getWord4() const
{
    return wordAt(data_, 12);
}

// The buffer must hold 33 characters: 32 digits and the terminator.
void FUID::toString(char8* out) const
{
    if (!out)
        return;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        auto b = uint8(data_[i]);
        out[2 * i] = kHex[b >> 4];
        out[2 * i + 1] = kHex[b & 0xF];
    }
    out[32] = 0;
}

bool FUID::fromString(const char8* text)
{
    // The bound of 33 is enough to tell exactly 32 digits from a longer text without reading
    // further.
    if (!text || strnlen(text, 33) != 32)
        return false;
    TUID parsed;
    for (int i = 0; i < 16; ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            char c = text[2 * i + k];
            int d = c >= '0' && c <= '9' ? c - '0'
                : c >= 'A' && c <= 'F'   ? c - 'A' + 10
                : c >= 'a' && c <= 'f'   ? c - 'a' + 10
                                         : -1;
            if (d < 0)
                return false; // not an id: keep the old one
            // The high digit comes first: "7F" gives 7 * 16 + 15 = 127.
            v = v * 16 + d;
        }
        parsed[i] = int8(v);
    }
    std::memcpy(data_, parsed, sizeof data_);
    return true;
}

bool FUID::operator==(const FUID& other) const
{
    return std::memcmp(data_, other.data_, sizeof data_) == 0;
}
bool FUID::operator==(const int8* raw) const
{
    return raw && std::memcmp(data_, raw, sizeof data_) == 0;
}

} // namespace Kolvarden

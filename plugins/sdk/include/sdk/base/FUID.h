#pragma once
// A 16-byte class or interface id. Memory holds the four words big-endian (the layout hosts
// compare on Linux); the text form and the words do not depend on that layout.

#include "sdk/base/Types.h"

namespace Kolvarden {

class FUID {
public:
    FUID(); // the zero id
    // Copies 16 bytes; a null pointer gives the zero id.
    explicit FUID(const TUID bytes);
    FUID(uint32 w1, uint32 w2, uint32 w3, uint32 w4);
    FUID(const FUID&) = default;
    FUID& operator=(const FUID&) = default;
    virtual ~FUID() = default;

    // Fills the id with 16 random bytes from the system; false, id unchanged, on failure.
    bool createNew();
    bool isSet() const;
    void toBytes(TUID out) const;
    const int8* bytes() const { return data_; }

    uint32 getWord1() const;
    uint32 getWord2() const;
    uint32 getWord3() const;
    uint32 getWord4() const;
    static uint32 makeLong(uint8 a, uint8 b, uint8 c, uint8 d)
    {
        return uint32(a) << 24 | uint32(b) << 16 | uint32(c) << 8 | uint32(d);
    }

    // Writes 32 upper-case hex digits and a terminator (33 bytes); nothing for null.
    void toString(char8* out) const;
    // Exactly 32 hex digits, either case; false and the id unchanged otherwise.
    bool fromString(const char8* text);

    bool operator==(const FUID& other) const;
    bool operator==(const int8* raw) const;

private:
    TUID data_;
};

} // namespace Kolvarden

// Parses outside texts as parameter values (host and editor text entry) and formats the
// results again, over every kind of parameter and every standard formatter set.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/OParameterStorageBase.h"

namespace {

// Runs each input as one text through every parameter of a single storage, first to a plain and a
// normalized value, then from both back to text, and traps when the plain value's text outgrows
// its buffer. The null entry ends each list.
const char* const kList[] = { "Soft", "Medium", "Hard", nullptr };
const char* const kOnOff[] = { "Off", "On", nullptr };

OParameterStorageBase& storage()
{
    // Built on the first input and kept for the whole run, so setup is not repeated per input.
    static OParameterStorageBase* s = [] {
        auto* st = new OParameterStorageBase;
        ParameterDescriptor params[kStandardFormatterSetCount + 2];
        // Sets are numbered from 1, so parameter 0 uses set 1 and parameter 19 set 20; the list
        // and the switch follow at 20 and 21.
        for (int32_t i = 0; i < kStandardFormatterSetCount; ++i)
            params[i] = { kParameterContinuous, 1.0f, 100.0f, 0.01f, "p", "u", standardFormatterSet(i + 1),
                nullptr, 0, 0 };
        params[kStandardFormatterSetCount]
            = { kParameterList, 0, 0, 0, "l", "", standardFormatterSet(7), kList, 0, 0 };
        params[kStandardFormatterSetCount + 1]
            = { kParameterOnOff, 0, 0, 0, "b", "", standardFormatterSet(7), kOnOff, 0, 0 };
        st->setup(params, nullptr, 1, kStandardFormatterSetCount + 2);
        return st;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input has no terminator; the copy adds one. A zero byte inside it ends the text early.
    const std::string text(reinterpret_cast<const char*>(data), size);
    OParameterStorageBase& s = storage();
    for (int32_t i = 0; i < s.getParameterCount(); ++i) {
        // Starting at 0 keeps the formatting below defined when the text is refused, as the result
        // is not checked.
        float plain = 0.0f;
        s.textToPlain(i, text.c_str(), plain);
        float normalized = 0.0f;
        s.textToNormalized(i, text.c_str(), normalized);
        char out[256];
        s.plainToText(i, plain, out, 255);
        if (std::strlen(out) > 255)
            __builtin_trap();
        s.normalizedToText(i, normalized, out, 255);
        (void)s.offsetNormalized(i, normalized, int32_t(size) - 8, plain);
    }
    return 0;
}

// Meter and status observer for tests: records each call as a line of text, with the
// thread it came on.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "com/testsupport/StubUnknown.h"
#include "memapi/IQBMemAPI.h"
#include "text/Utf.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

// Each line is built before the lock is taken, and the caller's data is read only during the call.
// lines() and threads() return copies with matching indexes, provided no call arrives between the
// two reads.
class ReceiveRecorder final : public StubUnknown<IMeterObserver, IStatusObserver> {
public:
    // "meters v1,v2,..."
    HRESULT onMeterValues(const int32_t* values, uint32_t count) override
    {
        std::string line = "meters ";
        // Values 3 and -1 give "meters 3,-1". A count of 0 gives "meters " and never reads the
        // pointer.
        for (uint32_t i = 0; i < count; ++i) {
            if (i)
                line += ',';
            line += std::to_string(values[i]);
        }
        record(std::move(line));
        return S_OK;
    }

    // "status T V"; versions as "versions a|b|c" (UTF-8, "-" for a missing text).
    HRESULT onStatusChanged(uint32_t type, const void* data, int32_t value) override
    {
        std::string line = "status " + std::to_string(type) + " " + std::to_string(value);
        // A versions event without data keeps the plain "status T V" line.
        if (type == kMemStatusVersions && data) {
            // data is read as three pointers to UTF-16 texts, each of which may be null. Texts
            // "1.0", null and "2" with value 12 give "versions 1.0|-|2 size 12".
            const auto* texts = static_cast<const char16_t* const*>(data);
            line = "versions ";
            for (int i = 0; i < 3; ++i)
                line += (i ? "|" : "") + (texts[i] ? qb::text::utf16ToUtf8(texts[i]) : std::string("-"));
            line += " size " + std::to_string(value);
        }
        record(std::move(line));
        return S_OK;
    }

    std::vector<std::string> lines()
    {
        std::lock_guard guard(lock_);
        return lines_;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard guard(lock_);
        return threads_;
    }
    size_t count()
    {
        std::lock_guard guard(lock_);
        return lines_.size();
    }
    void clear()
    {
        std::lock_guard guard(lock_);
        lines_.clear();
        threads_.clear();
    }

private:
    // Both vectors grow under one lock, so they stay equally long.
    void record(std::string line)
    {
        std::lock_guard guard(lock_);
        lines_.push_back(std::move(line));
        threads_.push_back(std::this_thread::get_id());
    }

    std::mutex lock_;
    std::vector<std::string> lines_;
    std::vector<std::thread::id> threads_;
};

} // namespace qb::test

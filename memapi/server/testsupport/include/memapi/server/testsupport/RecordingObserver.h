// A memory observer that logs every call into a shared journal (name, address, channel,
// value, text), optionally running an action inside the callback. Only the public client
// header is needed.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "memapi/IQBMemAPI.h"

namespace qb::mem {
}
namespace qb::test {

using namespace qb::mem;

struct Notification {
    std::string observer;
    uint16_t address;
    uint16_t channel;
    int32_t value;
    std::u16string text;
};

class Journal {
public:
    void add(Notification n)
    {
        std::lock_guard guard(lock_);
        entries_.push_back(std::move(n));
    }
    std::vector<Notification> take()
    {
        std::lock_guard guard(lock_);
        return std::exchange(entries_, {});
    }
    // Observer names in call order.
    std::vector<std::string> takeNames()
    {
        std::vector<std::string> names;
        for (const Notification& n : take())
            names.push_back(n.observer);
        return names;
    }

private:
    std::mutex lock_;
    std::vector<Notification> entries_;
};

class RecordingObserver final : public IMemObserver {
public:
    RecordingObserver(std::string name, Journal& journal)
        : name_(std::move(name))
        , journal_(journal)
    {
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMemObserver) {
            *out = static_cast<IMemObserver*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Owned by the test: the count only shows how many registrations hold it.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }

    HRESULT onValueChanged(uint16_t address, uint16_t channel, int32_t value, const char16_t* text) override
    {
        journal_.add({ name_, address, channel, value, text ? std::u16string(text) : u"<null>" });
        if (onCall)
            onCall();
        return S_OK;
    }

    ULONG references() const { return refs_; }
    std::function<void()> onCall;

private:
    std::string name_;
    Journal& journal_;
    std::atomic<ULONG> refs_ { 0 };
};

} // namespace qb::test

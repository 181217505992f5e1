// The memory observer of one parameter-bound control: hands each change to its control's
// queue. Registered by the control for exactly one (address, channel).
#pragma once

#include "app/core/UncountedObserver.h"
#include "memapi/IQBMemAPI.h"

#include <cstdint>

namespace qb::app {

class AbstractController;

class MemObserver : public UncountedObserver<IMemObserver> {
public:
    explicit MemObserver(AbstractController* owner);

    // [any-thread, lock held] Passes value and text to the owner's postParamChange; address and
    // channel are not looked at. E_FAIL without an owner, else 0.
    HRESULT onValueChanged(
        std::uint16_t address, std::uint16_t channel, std::int32_t value, const char16_t* text) override;

private:
    AbstractController* owner_;
};

} // namespace qb::app

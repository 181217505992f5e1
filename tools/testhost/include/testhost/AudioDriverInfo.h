#pragma once
// The host's selected audio driver, as the harness set it. [main-thread]

#include <memory>
#include <string>

#include "extension/IAudioDriverInfo.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class AudioDriverInfo : public HostObject<Kolvarden::IAudioDriverInfo> {
public:
    explicit AudioDriverInfo(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }
    Kolvarden::tresult getSelectedDriverName(Kolvarden::char16* name, Kolvarden::int32 size) override;
    // Empty: no driver selected.
    void setDriverName(std::u16string name) { name_ = std::move(name); }
    const std::u16string& driverName() const { return name_; }

private:
    std::shared_ptr<CallLog> log_;
    std::u16string name_ = u"Orvane Kolvarden USB ASIO";
};

} // namespace qb::testhost

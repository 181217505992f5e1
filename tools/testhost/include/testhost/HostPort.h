/*
 * Pairs a plain property record with a reference-counted IPort object that takes the record over
 * when constructed and shares the harness's call log.
 */
#pragma once
// A port of the test host, with the properties the port registry reports. [main-thread]

#include <memory>
#include <string>

#include "extension/IPort.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

// The defaults describe a valid hardware audio input owned by "system"; only the name starts
// empty, so a caller sets just what differs.
struct PortInfo {
    std::u16string name;
    std::string type = "audio";
    std::string owner = "system";
    bool input = true;
    bool hardware = true;
    bool valid = true;
};

class HostPort : public HostObject<Kolvarden::IPort> {
public:
    HostPort(std::shared_ptr<CallLog> log, PortInfo info)
        : log_(std::move(log))
        , info_(std::move(info))
    {
    }

    const Kolvarden::char8* getType() override;
    const Kolvarden::char8* getOwner() override;
    Kolvarden::TBool isInput() override;
    Kolvarden::TBool isHardware() override;
    Kolvarden::TBool isValid() override;
    const Kolvarden::char16* getName() override;

    // The reference is into the port itself, so it must not be used after the port's last release.
    const PortInfo& info() const { return info_; }

private:
    std::string tag(const char* op) const;
    // Shared, so the log stays alive even when a plug-in releases the port last.
    std::shared_ptr<CallLog> log_;
    PortInfo info_;
};

} // namespace qb::testhost

#pragma once
// A connection point that stands in for a plug-in's other half: it records every message it
// is sent (its id and its binary attribute "Ptr4") and can send messages of its own to the
// half it was connected to. [main-thread]

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/base/IPtr.h"
#include "sdk/vst/IConnectionPoint.h"
#include "testhost/HostApplication.h"

namespace qb::test {

struct RecordedMessage {
    std::string id;
    bool hasPtr = false; // a binary "Ptr4" attribute was there
    std::vector<std::uint8_t> ptr; // its bytes
    // The first 8 bytes as a pointer (null when fewer).
    void* pointer() const;
};

class MessageRecorder : public testhost::HostObject<Kolvarden::Vst::IConnectionPoint> {
public:
    Kolvarden::tresult connect(Kolvarden::Vst::IConnectionPoint* other) override;
    Kolvarden::tresult disconnect(Kolvarden::Vst::IConnectionPoint* other) override;
    Kolvarden::tresult notify(Kolvarden::Vst::IMessage* message) override;

    std::vector<RecordedMessage> messages() const;
    std::vector<std::string> ids() const;
    void clear();
    Kolvarden::Vst::IConnectionPoint* peer() const { return peer_.get(); }

    // Sends a message made by host to the connected half: id with a binary "Ptr4" of the
    // given bytes (none when empty). Answers the half's notify result.
    Kolvarden::tresult send(
        testhost::HostApplication& host, const char* id, const std::vector<std::uint8_t>& ptr);
    // The same with the 8 bytes of a pointer.
    Kolvarden::tresult sendPointer(testhost::HostApplication& host, const char* id, const void* pointer);

    // Called for each message as it arrives (before it is recorded).
    std::function<void(const RecordedMessage&)> onMessage;

private:
    mutable std::mutex mutex_;
    std::vector<RecordedMessage> messages_;
    Kolvarden::IPtr<Kolvarden::Vst::IConnectionPoint> peer_;
};

} // namespace qb::test

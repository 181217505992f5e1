#pragma once
// Messages and attribute lists the host creates for a plug-in. Values are copied in and out;
// a string read is cut to the caller's size and always terminated. [any-thread]

#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "sdk/base/IPtr.h"
#include "sdk/vst/IMessage.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class HostAttributeList : public HostObject<Kolvarden::Vst::IAttributeList> {
public:
    using AttrID = Kolvarden::Vst::IAttributeList::AttrID;
    Kolvarden::tresult setInt(AttrID id, Kolvarden::int64 value) override;
    Kolvarden::tresult getInt(AttrID id, Kolvarden::int64& value) override;
    Kolvarden::tresult setFloat(AttrID id, double value) override;
    Kolvarden::tresult getFloat(AttrID id, double& value) override;
    Kolvarden::tresult setString(AttrID id, const Kolvarden::char16* string) override;
    // kResultFalse for a missing or non-string attribute; kInvalidArgument for no room.
    Kolvarden::tresult getString(
        AttrID id, Kolvarden::char16* string, Kolvarden::uint32 sizeInBytes) override;
    Kolvarden::tresult setBinary(AttrID id, const void* data, Kolvarden::uint32 sizeInBytes) override;
    Kolvarden::tresult getBinary(AttrID id, const void*& data, Kolvarden::uint32& sizeInBytes) override;

    size_t size() const;

private:
    using Value = std::variant<Kolvarden::int64, double, std::u16string, std::vector<Kolvarden::uint8>>;
    Kolvarden::tresult set(AttrID id, Value value);
    mutable std::mutex mutex_;
    std::map<std::string, Value> values_;
};

class HostMessage : public HostObject<Kolvarden::Vst::IMessage> {
public:
    HostMessage();
    Kolvarden::FIDString getMessageID() override;
    void setMessageID(Kolvarden::FIDString id) override;
    Kolvarden::Vst::IAttributeList* getAttributes() override { return attributes_.get(); }

private:
    std::string id_;
    bool hasId_ = false;
    Kolvarden::IPtr<HostAttributeList> attributes_;
};

} // namespace qb::testhost

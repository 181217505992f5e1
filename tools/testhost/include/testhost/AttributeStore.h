#pragma once
// A host attribute store, handed out new by the locator: variants and binary blocks under
// 8-bit keys. A key holds either a variant or a binary block; setting one replaces the
// other. [main-thread]

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "extension/IProjectAttributes.h"
#include "sdk/base/IPtr.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class AttributeStore : public HostObject<Kolvarden::IProjectAttributes> {
public:
    explicit AttributeStore(std::shared_ptr<CallLog> log)
        : log_(std::move(log))
    {
    }

    Kolvarden::tresult setVariant(const Kolvarden::char8* key, const Kolvarden::HostVariant* value) override;
    Kolvarden::tresult getVariant(const Kolvarden::char8* key, Kolvarden::HostVariant* value) override;
    Kolvarden::tresult setBinaryData(
        const Kolvarden::char8* key, const void* data, Kolvarden::uint32 size) override;
    Kolvarden::uint32 getBinaryDataSize(const Kolvarden::char8* key) override;
    Kolvarden::tresult getBinaryData(
        const Kolvarden::char8* key, void* buffer, Kolvarden::uint32 size) override;

    std::vector<std::string> keys() const;

    // The store as bytes (a store held under a key is written within; other objects are left
    // out), and back into this store (its entries replaced). False, changing nothing, for
    // bytes that are not such a store.
    std::string serialize() const;
    bool deserialize(std::string_view bytes);

private:
    struct Entry {
        Kolvarden::uint16 type = 0; // a HostVariant type without kOwned; 0 for binary data
        Kolvarden::int64 intValue = 0;
        double floatValue = 0;
        std::string string8;
        std::u16string string16;
        Kolvarden::IPtr<Kolvarden::FUnknown> object;
        std::vector<Kolvarden::uint8> bytes;
    };
    std::string tag(const char* op, const Kolvarden::char8* key) const;

    std::shared_ptr<CallLog> log_;
    std::map<std::string, Entry> entries_;
};

} // namespace qb::testhost

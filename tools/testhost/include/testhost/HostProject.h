#pragma once
// A host project: its attribute storage (a host attribute store, which the host saves to and
// loads from a file of its own), its modified mark and the storage notifications it calls
// before it saves. A key keeps what it was loaded with unless a module writes it again.
// [main-thread]

#include <memory>
#include <string>

#include "extension/IHostProject.h"
#include "sdk/base/IPtr.h"
#include "testhost/AttributeStore.h"
#include "testhost/CallLog.h"
#include "testhost/DispatchList.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class HostProject : public HostObject<Kolvarden::IHostProject, Kolvarden::IProjectAttributeStorage,
                        Kolvarden::IProjectModified> {
public:
    HostProject(std::shared_ptr<CallLog> log, std::string name);

    Kolvarden::tresult registerStorageNotification(
        Kolvarden::IProjectStorageNotification* notification) override;
    Kolvarden::tresult unregisterStorageNotification(
        Kolvarden::IProjectStorageNotification* notification) override;
    Kolvarden::tresult setAttribute(
        const Kolvarden::char8* key, const Kolvarden::HostVariant* value) override;
    Kolvarden::tresult getAttribute(const Kolvarden::char8* key, Kolvarden::HostVariant* value) override;
    Kolvarden::tresult setModified() override;

    // Tells the storage notifications, then writes the attributes to path; false when the
    // file cannot be written.
    bool save(const std::string& path);
    // The attributes from a file saved before; false, changing nothing, for a missing or
    // damaged file.
    bool load(const std::string& path);

    const std::string& name() const { return name_; }
    bool modified() const { return modified_; }
    AttributeStore& attributes() { return *attributes_; }
    size_t storageNotificationCount() const { return notifications_.size(); }

private:
    std::shared_ptr<CallLog> log_;
    std::string name_;
    Kolvarden::IPtr<AttributeStore> attributes_;
    DispatchList<Kolvarden::IProjectStorageNotification*> notifications_;
    bool modified_ = false;
};

} // namespace qb::testhost

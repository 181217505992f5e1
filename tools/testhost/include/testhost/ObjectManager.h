#pragma once
// The host's object manager and its service locator: creates objects of the classes that
// are registered with it by a key and a value (the host extension's classes register under
// "UID" and their class id text). The host application answers IZRPXHostAccess through it
// once it is set there. [main-thread]

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "extension/IZRPXHostAccess.h"
#include "extension/IZRPXObjectManager.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class ObjectManager : public HostObject<Kolvarden::IZRPXHostAccess, Kolvarden::IZRPXObjectManager> {
public:
    // Makes a new object with one reference for the caller, or null.
    using Creator = std::function<Kolvarden::FUnknown*()>;

    // A later registration of the same key and value replaces the earlier one.
    void registerClass(const std::string& key, const std::string& value, Creator create);
    void unregisterClass(const std::string& key, const std::string& value);

    // IZRPXHostAccess: answers IZRPXObjectManager (this object); kNoInterface otherwise.
    Kolvarden::tresult getInterface(const Kolvarden::TUID id, void** obj) override;
    // IZRPXObjectManager
    Kolvarden::tresult reservedSlot3() override { return Kolvarden::kNotImplemented; }
    Kolvarden::tresult reservedSlot4() override { return Kolvarden::kNotImplemented; }
    Kolvarden::FUnknown* createObject(const Kolvarden::char8* key, const Kolvarden::char8* value) override;
    Kolvarden::tresult releaseObject(Kolvarden::FUnknown* object) override;

    // Objects created and not yet given back through releaseObject.
    int outstanding() const;
    // Those of them made for key and value, oldest first (no reference added).
    std::vector<Kolvarden::FUnknown*> liveObjects(const std::string& key, const std::string& value) const;

private:
    struct Entry {
        std::string key;
        std::string value;
        Creator create;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> classes_;
    int outstanding_ = 0;
    struct Live {
        Kolvarden::FUnknown* object;
        std::string key;
        std::string value;
    };
    std::vector<Live> live_;
};

} // namespace qb::testhost

/*
 * Acts as the host context given to a plugin: it hands out services by 16-byte id and answers name
 * and version queries, logging these calls. addService registers one shared object, addKind a
 * creator that is run for each request. getInterface finds the entry and lets the object's own
 * queryInterface decide. Requests for the application or run loop interface go to a separate
 * application object.
 */
#include "testhost/HostContext.h"

#include <algorithm>
#include <cstring>

#include "sdk/vst/IHostApplication.h"
#include "sdk/vst/IRunLoop.h"
#include "testhost/DependencyService.h"
#include "testhost/FactoryListing.h"

namespace qb::testhost {

using namespace Kolvarden;

namespace {

// Cuts the text to fit and always terminates it: "Studio" with size 5 becomes "Stud". An empty
// text is still written, but reported as kResultFalse.
tresult copyText(const std::string& from, char8* to, int32 size)
{
    if (!to || size <= 0)
        return kInvalidArgument;
    size_t n = std::min(from.size(), size_t(size) - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
    return from.empty() ? kResultFalse : kResultOk;
}

} // namespace

HostContext::HostContext(std::shared_ptr<CallLog> log)
    : log_(std::move(log))
    , application_(make<HostApplication>())
{
}

// Replaces an earlier entry with the same id, whether service or kind, so find has at most one
// match.
void HostContext::addService(const TUID id, std::string name, FUnknown* service)
{
    removeService(id);
    Service s { {}, std::move(name), service, nullptr, nullptr };
    std::memcpy(s.id, id, 16);
    services_.push_back(std::move(s));
}

// answerAs is stored as a pointer, not copied, so its bytes must outlive the entry. With null, the
// object is asked for the id it was requested by.
void HostContext::addKind(const TUID id, std::string name, Creator create, const int8* answerAs)
{
    removeService(id);
    Service s { {}, std::move(name), nullptr, std::move(create), answerAs };
    std::memcpy(s.id, id, 16);
    services_.push_back(std::move(s));
}

void HostContext::removeService(const TUID id)
{
    std::erase_if(services_, [&](const Service& s) { return iidEqual(s.id, id); });
}

void HostContext::clearServices()
{
    // The list is moved out first, so an object that calls back while being released sees an empty
    // list, not one half destroyed.
    auto gone = std::exchange(services_, {});
}

void HostContext::setApplicationInfo(
    std::optional<std::u16string> name, std::optional<std::u16string> version)
{
    infoName_ = std::move(name);
    infoVersion_ = std::move(version);
}

// The pointer is valid only until services_ next changes.
const HostContext::Service* HostContext::find(const TUID id) const
{
    for (const Service& s : services_)
        if (iidEqual(s.id, id))
            return &s;
    return nullptr;
}

std::string HostContext::serviceName(const TUID id) const
{
    if (!id)
        return "null";
    const Service* s = find(id);
    return s ? s->name : idText(id);
}

tresult HostContext::queryInterface(const TUID iid, void** obj)
{
    if (obj && (iidEqual(iid, Vst::IHostApplication::iid) || iidEqual(iid, IRunLoop::iid)))
        return application_->queryInterface(iid, obj);
    return HostObject::queryInterface(iid, obj);
}

tresult HostContext::getInterface(const TUID id, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    const Service* s = id ? find(id) : nullptr;
    std::string line = "locator.getInterface " + serviceName(id);
    if (!s) {
        log_->add(line + " -> none");
        return kNoInterface;
    }
    // A kind's creator and a service's query may call back into the host: copy what is needed.
    IPtr<FUnknown> object = s->shared;
    Creator create = s->create;
    const int8* answerAs = s->answerAs ? s->answerAs : id;
    bool fresh = !object;
    // A kind has no shared object, so one is created and its first reference adopted. If the query
    // below fails, that reference is the last and the object goes on return.
    if (fresh)
        object = IPtr<FUnknown>::adopt(create ? create() : nullptr);
    tresult r = object ? object->queryInterface(answerAs, obj) : kNoInterface;
    if (r != kResultOk)
        log_->add(line + " -> none");
    else
        log_->add(line + (fresh ? " -> new " : " -> shared ") + log_->label(identity(object.get())));
    return r == kResultOk ? kResultOk : kNoInterface;
}

tresult HostContext::getName(char8* name, int32 size)
{
    log_->add("host.getName");
    return copyText(hostName_, name, size);
}

tresult HostContext::getVersionText(char8* text, int32 size)
{
    log_->add("host.getVersionText");
    return copyText(versionText_, text, size);
}

// Null means no name was set, which differs from an empty one. The pointer stays valid until
// setApplicationInfo is called again.
const char16* HostContext::getName()
{
    log_->add("info.getName");
    return infoName_ ? infoName_->c_str() : nullptr;
}

const char16* HostContext::getVersionText()
{
    log_->add("info.getVersionText");
    return infoVersion_ ? infoVersion_->c_str() : nullptr;
}

} // namespace qb::testhost

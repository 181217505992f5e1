/*
 * Plays a host's project: it holds attributes, tells registered listeners when a save begins and
 * writes the attributes to a file that load can read back. The log is shared with the attribute
 * store.
 */
#include "testhost/HostProject.h"

#include <fstream>
#include <iterator>

#include "osal/OutputFile.h"

namespace qb::testhost {

using namespace Kolvarden;

HostProject::HostProject(std::shared_ptr<CallLog> log, std::string name)
    : log_(std::move(log))
    , name_(std::move(name))
    , attributes_(make<AttributeStore>(log_))
{
}

tresult HostProject::registerStorageNotification(IProjectStorageNotification* notification)
{
    log_->add("project \"" + name_ + "\".registerStorageNotification " + log_->label(notification));
    if (!notification)
        return kInvalidArgument;
    return notifications_.add(notification) ? kResultOk : kResultFalse;
}

tresult HostProject::unregisterStorageNotification(IProjectStorageNotification* notification)
{
    log_->add("project \"" + name_ + "\".unregisterStorageNotification " + log_->label(notification));
    return notifications_.remove(notification) ? kResultOk : kResultFalse;
}

tresult HostProject::setAttribute(const char8* key, const HostVariant* value)
{
    return attributes_->setVariant(key, value);
}

tresult HostProject::getAttribute(const char8* key, HostVariant* value)
{
    return attributes_->getVariant(key, value);
}

tresult HostProject::setModified()
{
    log_->add("project \"" + name_ + "\".setModified");
    modified_ = true;
    return kResultOk;
}

bool HostProject::save(const std::string& path)
{
    log_->add("project \"" + name_ + "\".save");
    // Listeners run before serialize, so attributes they set in the callback still reach the file.
    notifications_.forEach(
        [&](IProjectStorageNotification* n) { n->onProjectStorage(static_cast<IHostProject*>(this)); });
    // As a host saves a project: the old file stays whole until the new one is.
    if (!qb::osal::writeOutputFile(path, attributes_->serialize()).empty())
        return false;
    // Reached only after a successful write, so a failed save leaves the flag as it was. A
    // setModified made by a listener during this save is cleared as well.
    modified_ = false;
    return true;
}

// Neither calls the listeners nor touches the modified flag.
bool HostProject::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The {} is the end-of-stream iterator, so the whole file is read; an empty file reaches
    // deserialize as an empty string.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return attributes_->deserialize(bytes);
}

} // namespace qb::testhost

/*
 * Tells dependents about changes to an object, either at once or when the host flushes a queue.
 * Links are stored and matched by the object's identity() instead of the pointer passed in.
 * triggerUpdates() delivers straight away, while deferUpdates() queues the message for
 * flushDeferred(); both end in notify().
 */
#include "testhost/DependencyService.h"

namespace qb::testhost {

using namespace Kolvarden;

tresult DependencyService::addDependent(FUnknown* object, IDependent* dependent)
{
    // The link is added only when neither pointer is null; an add that returns false becomes
    // kResultFalse.
    tresult r = !object || !dependent                 ? kInvalidArgument
        : links_.add({ identity(object), dependent }) ? kResultOk
                                                      : kResultFalse;
    log_->add("dependencies.addDependent " + log_->label(identity(object)) + " " + log_->label(dependent)
        + " -> " + std::to_string(r));
    return r;
}

tresult DependencyService::removeDependent(FUnknown* object, IDependent* dependent)
{
    tresult r = links_.remove({ identity(object), dependent }) ? kResultOk : kResultFalse;
    log_->add("dependencies.removeDependent " + log_->label(identity(object)) + " " + log_->label(dependent)
        + " -> " + std::to_string(r));
    return r;
}

tresult DependencyService::triggerUpdates(FUnknown* object, int32 message)
{
    log_->add("dependencies.triggerUpdates " + log_->label(identity(object)) + " " + std::to_string(message));
    notify(object, message);
    return kResultOk;
}

tresult DependencyService::deferUpdates(FUnknown* object, int32 message)
{
    log_->add("dependencies.deferUpdates " + log_->label(identity(object)) + " " + std::to_string(message));
    deferred_.emplace_back(identity(object), message);
    return kResultOk;
}

int DependencyService::flushDeferred()
{
    // The whole queue is taken out first, so a message deferred from inside an update() waits for
    // the next flush and cannot disturb this loop.
    auto queued = std::exchange(deferred_, {});
    int delivered = 0;
    for (auto& [object, message] : queued)
        delivered += notify(object, message);
    // Counts update() calls, not messages: one message with three dependents adds 3, one without
    // dependents adds 0.
    return delivered;
}

int DependencyService::notify(FUnknown* object, int32 message)
{
    FUnknown* self = identity(object);
    int delivered = 0;
    links_.forEach([&](const Link& link) {
        if (link.first != self)
            return;
        log_->add(log_->label(link.second) + ".update " + log_->label(self) + " " + std::to_string(message));
        link.second->update(object, message);
        ++delivered;
    });
    return delivered;
}

size_t DependencyService::dependentCount(FUnknown* object) const
{
    FUnknown* self = identity(object);
    size_t n = 0;
    for (const Link& link : links_.items())
        n += link.first == self ? 1 : 0;
    return n;
}

} // namespace qb::testhost

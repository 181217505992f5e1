/*
 * Puts a run loop, an application, an object manager and a fake service together as one host for
 * tests, and moves its time. The options choose the clock: a manual one that advance() drives, or
 * a steady one, where advance() has to pump for real. server() reaches the fakes through the
 * service's list of what it handed out.
 */
#include "testhost/testsupport/DeviceLinkHost.h"

#include "memapi/testsupport/FakeMemApi.h"

namespace qb::test {

using namespace Kolvarden;
using namespace qb::testhost;
using namespace Kolvarden::Vst;

DeviceLinkHost::DeviceLinkHost(DeviceLinkHostOptions options)
    : options_(options)
{
    manual_.set(options.startMs);
    runLoop_ = IPtr<RunLoop>::adopt(
        options.manualClock ? new RunLoop(manual_) : new RunLoop(static_cast<const Clock&>(steady_)));
    application_ = make<HostApplication>();
    application_->setRunLoop(runLoop_.get());
    objects_ = make<ObjectManager>();
    service_ = make<FakeOrvaneService>();
    registerServiceGetter(*objects_, service_.get());
    // Without the service the getter is still registered, but the application is given no object
    // manager to find it through.
    if (options.withService)
        application_->setObjectManager(objects_.get());
    handler_ = make<ComponentHandler>();
}

DeviceLinkHost::~DeviceLinkHost()
{
    application_->setObjectManager(nullptr);
    application_->setRunLoop(nullptr);
}

std::uint32_t DeviceLinkHost::ticks() const
{
    return std::uint32_t(options_.manualClock ? manual_.nowMs() : steady_.nowMs());
}

int DeviceLinkHost::advance(std::uint64_t ms)
{
    if (!options_.manualClock)
        return pump(ms);
    return runLoop_->advance(manual_, ms, 1);
}

int DeviceLinkHost::pump(std::uint64_t ms, const std::function<bool()>& until)
{
    return runLoop_->pumpFor(ms, until);
}

FakeMemApi* DeviceLinkHost::server(int index) const
{
    // The list keeps released servers, so index 0 stays the first one ever made.
    const std::vector<IQBMemAPI*> made = service_->created();
    if (index < 0 || size_t(index) >= made.size())
        return nullptr;
    // The service's default maker hands out fakes; a test with its own maker knows better.
    return static_cast<FakeMemApi*>(made[size_t(index)]);
}

int forwardOutputChanges(ParameterChanges& changes, IEditController* controller)
{
    int forwarded = 0;
    for (int32 q = 0; q < changes.getParameterCount(); ++q) {
        IParamValueQueue* queue = changes.getParameterData(q);
        const int32 points = queue != nullptr ? queue->getPointCount() : 0;
        int32 offset = 0;
        ParamValue value = 0.0;
        // Just the newest value counts: of three points, point 2 is sent. A null queue has 0
        // points, so it is skipped before it is dereferenced.
        if (points == 0 || queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        controller->setParamNormalized(queue->getParameterId(), value);
        ++forwarded;
    }
    return forwarded;
}

} // namespace qb::test

/*
 * Stands in for the extension's service: it logs the calls it gets, makes memory servers through a
 * replaceable factory and counts those not yet given back. The plug-in calls are logged and
 * answered as not supported. One mutex guards the factory, the log and the counts, but is not held
 * while a factory or a server's Release() runs.
 */
#include "testhost/testsupport/FakeOrvaneService.h"

#include "memapi/testsupport/FakeMemApi.h"

namespace qb::test {

using namespace Kolvarden;

FakeOrvaneService::FakeOrvaneService()
    : factory_([] {
        auto* server = FakeMemApi::create();
        server->openDevice();
        server->takeJournal();
        return static_cast<IQBMemAPI*>(server);
    })
{
}

void FakeOrvaneService::setServerFactory(ServerFactory factory)
{
    std::lock_guard guard(mutex_);
    factory_ = std::move(factory);
}

tresult FakeOrvaneService::registerPlugin(IOrvanePlugin*)
{
    std::lock_guard guard(mutex_);
    calls_.push_back("register");
    return kOrvaneServiceNotSupported;
}

tresult FakeOrvaneService::unregisterPlugin(IOrvanePlugin*)
{
    std::lock_guard guard(mutex_);
    calls_.push_back("unregister");
    return kOrvaneServiceNotSupported;
}

tresult FakeOrvaneService::connectPlugin(IOrvanePlugin*)
{
    std::lock_guard guard(mutex_);
    calls_.push_back("connect");
    return kOrvaneServiceNotSupported;
}

tresult FakeOrvaneService::createMemAPI(IQBMemAPI** out)
{
    if (out == nullptr)
        return kResultFalse;
    // The factory is copied under the lock and run without it: one that calls back into this
    // service would otherwise deadlock on mutex_.
    ServerFactory factory;
    {
        std::lock_guard guard(mutex_);
        factory = factory_;
    }
    *out = factory ? factory() : nullptr;
    std::lock_guard guard(mutex_);
    // An empty factory and one that returns null end alike: logged, but neither listed nor
    // counted.
    if (*out == nullptr) {
        calls_.push_back("create -> none");
        return kResultFalse;
    }
    calls_.push_back("create");
    // No reference is added here, and a release does not remove the entry: two creates and one
    // release leave two entries and outstanding() at 1.
    created_.push_back(*out);
    ++outstanding_;
    return kResultOk;
}

tresult FakeOrvaneService::releaseMemAPI(IQBMemAPI* memApi)
{
    {
        std::lock_guard guard(mutex_);
        if (memApi == nullptr) {
            calls_.push_back("release null");
            return kResultFalse;
        }
        calls_.push_back("release");
        --outstanding_;
    }
    memApi->Release();
    return kResultOk;
}

std::vector<std::string> FakeOrvaneService::calls() const
{
    std::lock_guard guard(mutex_);
    return calls_;
}

int FakeOrvaneService::outstanding() const
{
    std::lock_guard guard(mutex_);
    return outstanding_;
}

std::vector<IQBMemAPI*> FakeOrvaneService::created() const
{
    std::lock_guard guard(mutex_);
    return created_;
}

} // namespace qb::test

/*
 * One thread alternates between polling the wire endpoint and running queued tasks. A test's call
 * is queued under the mutex, an eventfd wakes the poll, and the caller blocks on a promise until
 * its task has run. Port bytes travel the other way: the endpoint's callback appends them to a
 * log, which tests copy under the same mutex. While no thread has been started, tasks run directly
 * in the caller.
 */
#include "usbdriver/testsupport/ScriptedDevice.h"

#include "device/DeviceConstants.h"

#include <future>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qb::test {

ScriptedDevice::ScriptedDevice(std::string path, std::uint32_t rateHz)
    : path_(std::move(path))
    , endpoint_(path_, device::kUsbVendorId, device::kUsbProductId, rateHz, *this)
    , wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

ScriptedDevice::~ScriptedDevice()
{
    // The thread is joined before the endpoint is unplugged and the eventfd closed, since its loop
    // uses both until it returns.
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    endpoint_.unplug();
    ::close(wakeFd_);
}

bool ScriptedDevice::start(std::string& error)
{
    // Plugging in happens on the calling thread before the device thread exists, so a failure
    // leaves nothing to join.
    if (!endpoint_.plugIn(error))
        return false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void ScriptedDevice::run()
{
    std::vector<pollfd> extra { { wakeFd_, POLLIN, 0 } };
    for (;;) {
        endpoint_.pollOnce(extra, 50);
        if (extra[0].revents) {
            // Reading resets the eventfd counter; otherwise it would stay readable and wake every
            // later poll. Wakes add up: three writes of 1 before this read give a count of 3 and
            // are cleared together.
            std::uint64_t count;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
            // Taking the whole batch at once lets the tasks run without the lock, so other callers
            // can queue more meanwhile.
            tasks.swap(tasks_);
        }
        for (auto& task : tasks)
            task();
    }
}

void ScriptedDevice::onDevice(const std::function<void()>& task)
{
    if (!thread_.joinable()) {
        task();
        return;
    }
    std::promise<void> done;
    {
        std::lock_guard lock(mutex_);
        // The lambda borrows task and done from this stack frame, which the wait below keeps alive
        // until the task has run.
        tasks_.push_back([&] {
            task();
            done.set_value();
        });
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    done.get_future().wait();
}

void ScriptedDevice::portData(wire::ConnectionId port, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    writes_.push_back({ port, { bytes.begin(), bytes.end() } });
}

void ScriptedDevice::unplug()
{
    onDevice([this] { endpoint_.unplug(); });
}

bool ScriptedDevice::replug()
{
    bool ok = false;
    onDevice([&] {
        std::string error;
        ok = endpoint_.plugIn(error);
    });
    return ok;
}

void ScriptedDevice::setRate(std::uint32_t rateHz)
{
    onDevice([&] { endpoint_.setRate(rateHz); });
}

void ScriptedDevice::send(std::vector<std::uint8_t> bytes)
{
    onDevice([&] { endpoint_.sendToPorts(bytes); });
}

void ScriptedDevice::dropPorts()
{
    onDevice([this] { endpoint_.closePorts(); });
}

void ScriptedDevice::sendRaw(std::vector<std::uint8_t> packet)
{
    onDevice([&] { endpoint_.sendRawToPorts(packet); });
}

std::size_t ScriptedDevice::ports()
{
    std::size_t n = 0;
    onDevice([&] { n = endpoint_.portCount(); });
    return n;
}

std::size_t ScriptedDevice::monitors()
{
    std::size_t n = 0;
    onDevice([&] { n = endpoint_.monitorCount(); });
    return n;
}

std::vector<ScriptedDevice::Write> ScriptedDevice::writes()
{
    std::lock_guard lock(mutex_);
    return writes_;
}

} // namespace qb::test

/*
 * Connects a driver module to the device: an I/O thread watches one monitor connection and the
 * open ports, reconnects when the device is lost, and calls the observers. Callers' threads open
 * ports and write to them directly; completions of asynchronous writes are queued for the I/O
 * thread, which wake() rouses. stateMutex_ guards the registrations, ports, completions and device
 * state, and is not held during a callback. deliveryMutex_ is held across callbacks, and where
 * both are needed it is taken first. The thread keeps the core alive, so the last releaseUse() has
 * to stop it.
 */
#include "DriverCore.h"

#include "usbdriver/WireSocket.h"

#include "com/ErrorReason.h"
#include "osal/StartThread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qb::usbdriver {
namespace {

constexpr int kMonitorTimeoutMs = 1000; // connect and greeting of the monitor connection
constexpr int kPortTimeoutMs = 2000; // connect and greeting of a port
constexpr int kWriteTimeoutMs = 2000; // a device that takes nothing for this long fails the write
constexpr std::int64_t kRetryMs = 100; // looking for an absent device
constexpr std::int64_t kPingMs = 1000;
constexpr std::int64_t kSilenceMs = 5000; // a device silent this long is gone

} // namespace

// Channels are shared between the caller, the port list, the poll round and queued completions.
// The descriptor closes with the last of them, so its number cannot be reused while the I/O thread
// still polls it.
PortChannel::~PortChannel()
{
    ::close(fd);
}

std::shared_ptr<DriverCore> DriverCore::create()
{
    std::shared_ptr<DriverCore> core(new DriverCore);
    if (core->wakeFd_ < 0) {
        CoSetErrorReason(std::string("the USB driver could not make its wake-up event (")
            + std::strerror(core->wakeError_) + ")");
        return nullptr;
    }
    // Tried once before the thread exists, so device() can answer as soon as create() returns.
    // Failure is no error here: run() goes on looking for the device.
    core->tryConnect(kMonitorTimeoutMs);
    // The thread's function holds a reference to the core, which therefore cannot be destroyed
    // while run() is executing.
    if (const int error = qb::osal::startThread(core->thread_, [self = core] { self->run(); }); error != 0) {
        CoSetErrorReason(qb::osal::threadStartFailure("the USB driver's I/O thread", error));
        return nullptr;
    }
    return core;
}

// errno has to be read straight after eventfd(), so wakeFd_ must be declared before wakeError_:
// members are initialised in declaration order.
DriverCore::DriverCore()
    : path_(wire::deviceSocketPath())
    , wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    , wakeError_(wakeFd_ < 0 ? errno : 0)
{
}

DriverCore::~DriverCore()
{
    if (thread_.joinable()) {
        stop_ = true;
        wake();
        // The thread's own reference can be the last one, and then this runs on that thread, which
        // cannot join itself.
        if (onIoThread())
            thread_.detach();
        else
            thread_.join();
    }
    if (monitorFd_ >= 0)
        ::close(monitorFd_);
    for (const Registration& r : registrations_)
        r.observer->Release();
    for (const Completion& c : completions_)
        CoTaskMemFree(c.block);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void DriverCore::addUse()
{
    ++uses_;
}

void DriverCore::releaseUse()
{
    if (--uses_ != 0)
        return;
    // stop_ is set before the wake-up so that the loop sees it when poll returns. Off the I/O
    // thread the join then makes sure no callback runs after this call.
    stop_ = true;
    wake();
    if (!thread_.joinable())
        return;
    if (onIoThread())
        thread_.detach(); // the loop ends as soon as this callback returns
    else
        thread_.join();
}

std::optional<DriverCore::DeviceInfo> DriverCore::device() const
{
    std::lock_guard lock(stateMutex_);
    return device_;
}

void DriverCore::wake()
{
    const std::uint64_t one = 1;
    // The result can be ignored: a write that fails because the counter is full leaves the event
    // readable, so the loop wakes anyway.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// --- observers ---------------------------------------------------------------------------------

HRESULT DriverCore::setDriverObserver(const void* owner, std::uint32_t mode, IUsbBulkObserver* observer)
{
    return setObserver(owner, mode, observer, true);
}

HRESULT DriverCore::setDevObserver(const void* owner, std::uint32_t mode, IUsbBulkDevObserver* observer)
{
    return setObserver(owner, mode, observer, false);
}

HRESULT DriverCore::setObserver(const void* owner, std::uint32_t mode, IUnknown* observer, bool driverLevel)
{
    if (!observer)
        return E_POINTER;
    if (mode != kUsbObserverRegister && mode != kUsbObserverRemove)
        return E_INVALIDARG;
    std::unique_lock lock(stateMutex_);
    // Owner, observer and level together identify a registration. Registering the same three again
    // succeeds without a second reference, and removing an unknown one gives S_FALSE.
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        return r.owner == owner && r.observer == observer && r.driverLevel == driverLevel;
    });
    if (mode == kUsbObserverRegister) {
        if (it == registrations_.end()) {
            observer->AddRef();
            registrations_.push_back({ owner, observer, driverLevel });
        }
        return S_OK;
    }
    if (it == registrations_.end())
        return S_FALSE;
    registrations_.erase(it);
    // finishRemoval() may wait for deliveryMutex_, whose holder may in turn need stateMutex_;
    // keeping this lock would deadlock the two threads.
    lock.unlock();
    finishRemoval(observer);
    return S_OK;
}

void DriverCore::dropObservers(const void* owner)
{
    // Collected under the lock and finished after it, for the same reason as in setObserver().
    std::vector<IUnknown*> removed;
    {
        std::lock_guard lock(stateMutex_);
        std::erase_if(registrations_, [&](const Registration& r) {
            if (r.owner != owner)
                return false;
            removed.push_back(r.observer);
            return true;
        });
    }
    for (IUnknown* o : removed)
        finishRemoval(o);
}

void DriverCore::finishRemoval(IUnknown* observer)
{
    if (!observer)
        return;
    if (onIoThread()) {
        // Inside a callback: the observer may be the one running; release after the batch.
        std::lock_guard lock(stateMutex_);
        deferredReleases_.push_back(observer);
        return;
    }
    {
        // Taking the mutex waits out a delivery that may be using the observer. Callers have
        // already unlinked it, so later deliveries cannot find it and the reference can go.
        // Removal from another thread thus blocks until the running callback returns.
        std::lock_guard wait(deliveryMutex_);
    }
    observer->Release();
}

void DriverCore::releaseDeferred()
{
    std::vector<IUnknown*> pending;
    {
        std::lock_guard lock(stateMutex_);
        // Swapped out first, because a Release() may run the observer's destructor, which may call
        // back into the driver and need stateMutex_.
        pending.swap(deferredReleases_);
    }
    for (IUnknown* o : pending)
        o->Release();
}

// --- ports ---------------------------------------------------------------------------------------

HRESULT DriverCore::openPort(std::shared_ptr<PortChannel>& port)
{
    wire::Packet info;
    std::string error;
    // Done without a lock, since it can take up to kPortTimeoutMs. On failure `port` is left as it
    // was.
    const int fd = wire::openConnection(path_, wire::Role::Port, kPortTimeoutMs, info, error);
    if (fd < 0)
        return E_FAIL;
    port = std::make_shared<PortChannel>(fd);
    {
        std::lock_guard lock(stateMutex_);
        ports_.push_back(port);
    }
    // The I/O thread polls a list built earlier; without this the new port could go unread until
    // the current wait ends, up to kPingMs.
    wake();
    return S_OK;
}

void DriverCore::closePort(const std::shared_ptr<PortChannel>& port)
{
    IUsbBulkPortObserver* receiver = nullptr;
    IUsbBulkPortObserver* writeDone = nullptr;
    {
        std::lock_guard lock(stateMutex_);
        std::swap(receiver, port->receiver);
        std::swap(writeDone, port->writeDone);
        std::erase(ports_, port);
    }
    // Writes that start later fail at once. The socket itself stays open until the last reference
    // goes, and the wake-up below makes the I/O thread give up the one in its poll list.
    port->dead = true;
    finishRemoval(receiver);
    finishRemoval(writeDone);
    wake();
}

HRESULT DriverCore::setPortObserver(PortChannel& port, std::uint32_t events, IUsbBulkPortObserver* observer)
{
    // One observer may fill both slots, with a reference for each, so a removal can owe two
    // releases. They wait until stateMutex_ is free.
    IUsbBulkPortObserver* old[2] = { nullptr, nullptr };
    {
        std::lock_guard lock(stateMutex_);
        if (events == kUsbPortObserveReceive || events == kUsbPortObserveWriteDone) {
            if (!observer)
                return E_POINTER;
            IUsbBulkPortObserver*& slot = events == kUsbPortObserveReceive ? port.receiver : port.writeDone;
            if (slot == observer)
                return S_OK;
            observer->AddRef();
            old[0] = slot;
            slot = observer;
        } else if (events == kUsbObserverRemove) {
            // A null observer clears both kinds.
            if (port.receiver && (!observer || port.receiver == observer))
                std::swap(old[0], port.receiver);
            if (port.writeDone && (!observer || port.writeDone == observer))
                std::swap(old[1], port.writeDone);
        } else {
            return E_INVALIDARG;
        }
    }
    finishRemoval(old[0]);
    finishRemoval(old[1]);
    return S_OK;
}

HRESULT DriverCore::write(const std::shared_ptr<PortChannel>& port, std::uint32_t mode, std::uint32_t length,
    std::uint8_t* bytes, void* block)
{
    if (mode != kUsbWriteSync && mode != kUsbWriteAsync)
        return E_INVALIDARG;
    if (length > 0 && !bytes)
        return E_POINTER;
    if (mode == kUsbWriteAsync && !block)
        return E_POINTER;
    if (port->dead)
        return E_FAIL;
    {
        // Held for the whole write, so packets of two concurrent writes to one port do not mix.
        std::lock_guard lock(port->writeMutex);
        for (std::uint32_t done = 0; done < length;) {
            // 100000 bytes become packets of 65536 and 34464. The time-out applies to each packet,
            // not to the whole write, and a failure may come after earlier packets have gone out.
            const std::uint32_t n = std::min<std::uint32_t>(length - done, wire::kMaxData);
            const auto packet = wire::encodeData(wire::PacketType::ToDevice, { bytes + done, n });
            if (!wire::sendPacket(port->fd, packet, kWriteTimeoutMs))
                return E_FAIL;
            done += n;
        }
    }
    // Both modes send on the calling thread; the asynchronous one merely reports from the I/O
    // thread. The driver takes over the block only here, so after an error it is still the
    // caller's. A write of zero bytes completes too.
    if (mode == kUsbWriteAsync) {
        {
            std::lock_guard lock(stateMutex_);
            completions_.push_back({ port, block });
        }
        wake();
    }
    return S_OK;
}

// --- I/O thread ------------------------------------------------------------------------------------

bool DriverCore::tryConnect(int timeoutMs)
{
    wire::Packet info;
    std::string error;
    const int fd = wire::openConnection(path_, wire::Role::Monitor, timeoutMs, info, error);
    if (fd < 0)
        return false;
    monitorFd_ = fd;
    // Both clocks start now, so the first ping is due after kPingMs and silence is not counted
    // from an earlier connection. No event is sent from here; run() does that, while create() has
    // no observers yet.
    lastHeardMs_ = lastPingMs_ = wire::monotonicMs();
    std::lock_guard lock(stateMutex_);
    device_ = DeviceInfo { info.vendorId, info.productId, info.value };
    return true;
}

void DriverCore::disconnect()
{
    if (monitorFd_ >= 0)
        ::close(monitorFd_);
    monitorFd_ = -1;
    // Set before the event goes out, as is the cleared device state, so an observer that calls
    // device() from its callback already finds none.
    nextAttemptMs_ = wire::monotonicMs() + kRetryMs;
    {
        std::lock_guard lock(stateMutex_);
        device_.reset();
    }
    deliverEvent(true);
}

void DriverCore::run()
{
    ioThreadId_ = std::this_thread::get_id();
    pthread_setname_np(pthread_self(), "qb318-usb-io");
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<PortChannel>> polled;
    std::vector<std::uint8_t> buffer;
    while (!stop_) {
        fds.clear();
        polled.clear();
        // The order is fixed: wake-up event, then the monitor if connected, then the ports in the
        // order of `polled`. The dispatch below walks the list the same way.
        fds.push_back({ wakeFd_, POLLIN, 0 });
        if (monitorFd_ >= 0)
            fds.push_back({ monitorFd_, POLLIN, 0 });
        {
            std::lock_guard lock(stateMutex_);
            for (const auto& p : ports_)
                if (!p->dead) {
                    polled.push_back(p);
                    fds.push_back({ p->fd, POLLIN, 0 });
                }
        }
        const std::int64_t now = wire::monotonicMs();
        // Connected, the wait lasts until the next ping: 300 ms after the last one it is 700 ms.
        // Otherwise it lasts until the next connection attempt. A time already past gives 0.
        const std::int64_t due = monitorFd_ >= 0 ? lastPingMs_ + kPingMs : nextAttemptMs_;
        const int timeout = static_cast<int>(std::clamp<std::int64_t>(due - now, 0, kPingMs));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (stop_)
            break;
        // Drained before the completions are taken. The other way round, the wake-up for a
        // completion queued in between could be swallowed and its report delayed.
        if (fds[0].revents) {
            std::uint64_t count;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        deliverCompletions();
        std::size_t next = 1;
        // monitorFd_ is unchanged since the list was built, so the test matches its layout. `next`
        // steps past the monitor even when readMonitor() has just disconnected it.
        if (monitorFd_ >= 0) {
            if (fds[next].revents)
                readMonitor();
            ++next;
        }
        for (std::size_t i = 0; i < polled.size(); ++i, ++next)
            if (fds[next].revents)
                readPort(polled[i]);

        const std::int64_t after = wire::monotonicMs();
        if (monitorFd_ < 0) {
            if (after >= nextAttemptMs_) {
                // A device that accepts but does not answer can hold this thread for up to
                // kMonitorTimeoutMs, which is why the next attempt is counted from a fresh clock
                // reading.
                if (tryConnect(kMonitorTimeoutMs))
                    deliverEvent(true);
                else
                    nextAttemptMs_ = wire::monotonicMs() + kRetryMs;
            }
        } else if (after - lastHeardMs_ > kSilenceMs) {
            disconnect();
        } else if (after - lastPingMs_ >= kPingMs) {
            lastPingMs_ = after;
            if (!wire::sendPacket(monitorFd_, wire::encodePing(wire::PacketType::Ping, ++pingCookie_), 0))
                disconnect();
        }
    }
    // Completions still queued belong to nobody now.
    std::deque<Completion> left;
    {
        std::lock_guard lock(stateMutex_);
        // Blocks queued after this point are freed by the destructor.
        left.swap(completions_);
    }
    for (const Completion& c : left)
        CoTaskMemFree(c.block);
}

void DriverCore::readMonitor()
{
    std::vector<std::uint8_t> buffer;
    for (;;) {
        const wire::ReceiveResult r = wire::receivePacket(monitorFd_, buffer);
        if (r == wire::ReceiveResult::Empty)
            return;
        const auto packet = r == wire::ReceiveResult::Packet ? wire::decodePacket(buffer) : std::nullopt;
        // A closed connection, a receive error, an undecodable packet and Unplug all count as loss
        // of the device. The return matters, as disconnect() has closed the descriptor this loop
        // reads.
        if (!packet || packet->type == wire::PacketType::Unplug) {
            disconnect();
            return;
        }
        // Packets of whatever type count as a sign of life, not just Pong.
        lastHeardMs_ = wire::monotonicMs();
        if (packet->type == wire::PacketType::Status) {
            {
                std::lock_guard lock(stateMutex_);
                if (device_)
                    device_->rateHz = packet->value;
            }
            deliverEvent(false);
        }
        // Pong only proves the device is alive; anything else is not for a monitor and ignored.
    }
}

void DriverCore::readPort(const std::shared_ptr<PortChannel>& port)
{
    std::vector<std::uint8_t> buffer;
    for (;;) {
        const wire::ReceiveResult r = wire::receivePacket(port->fd, buffer);
        if (r == wire::ReceiveResult::Empty)
            return;
        const auto packet = r == wire::ReceiveResult::Packet ? wire::decodePacket(buffer) : std::nullopt;
        if (!packet || packet->type == wire::PacketType::Unplug) {
            // The device dropped this pipe (closed it, or sent what no port carries): later
            // writes fail, and to its users the device is gone until it answers again, so they
            // hear of it and can take a new port.
            port->dead = true;
            // With the monitor already gone the loss has been reported, so further ports that drop
            // before it reconnects cause no second event.
            if (monitorFd_ >= 0)
                disconnect();
            return;
        }
        if (packet->type != wire::PacketType::FromDevice)
            continue;
        // Taken before the receiver is looked up: otherwise another thread could remove and
        // release the observer between the lookup and the call.
        std::lock_guard delivery(deliveryMutex_);
        IUsbBulkPortObserver* receiver = nullptr;
        {
            std::lock_guard lock(stateMutex_);
            receiver = port->receiver;
        }
        if (receiver) {
            // Points into `buffer`, which the next receive overwrites, so the receiver must copy
            // what it wants to keep.
            UsbBulkReceived received { static_cast<std::uint32_t>(packet->data.size()), packet->data.data() };
            receiver->notify(0, kUsbEventReceived, reinterpret_cast<uintptr_t>(&received), nullptr);
        }
        releaseDeferred();
    }
}

void DriverCore::deliverEvent(bool driverLevel)
{
    std::lock_guard delivery(deliveryMutex_);
    std::vector<Registration> snapshot;
    {
        std::lock_guard lock(stateMutex_);
        // The copy lets callbacks change registrations freely. It takes no references: removal on
        // another thread waits for deliveryMutex_, and removal on this thread defers its release
        // until after the loop.
        snapshot = registrations_;
    }
    for (const Registration& r : snapshot) {
        if (r.driverLevel != driverLevel)
            continue;
        {
            // A callback may have removed a later observer of the batch.
            std::lock_guard lock(stateMutex_);
            if (std::none_of(registrations_.begin(), registrations_.end(), [&](const Registration& x) {
                    return x.observer == r.observer && x.owner == r.owner && x.driverLevel == driverLevel;
                }))
                continue;
        }
        // The level tells which interface the stored IUnknown pointer came from, since the two
        // public setters each pass their own type; the cast must match it.
        if (driverLevel)
            static_cast<IUsbBulkObserver*>(r.observer)->notify(kUsbEventDevicesChanged, 0, nullptr);
        else
            static_cast<IUsbBulkDevObserver*>(r.observer)->notify(kUsbEventStatusChanged, 0, nullptr);
    }
    releaseDeferred();
}

void DriverCore::deliverCompletions()
{
    for (;;) {
        Completion c;
        {
            std::lock_guard lock(stateMutex_);
            if (completions_.empty())
                return;
            c = std::move(completions_.front());
            completions_.pop_front();
        }
        // Locked anew for each completion, so a removal waiting on another thread can get in
        // between two callbacks.
        std::lock_guard delivery(deliveryMutex_);
        IUsbBulkPortObserver* observer = nullptr;
        {
            std::lock_guard lock(stateMutex_);
            // Looked up at delivery, not at the time of the write. After closePort() the slot is
            // empty, and the block is freed here instead of being handed to an observer.
            observer = c.port->writeDone;
        }
        if (observer)
            observer->notify(0, kUsbEventWriteDone, 1, c.block);
        else
            CoTaskMemFree(c.block);
        releaseDeferred();
    }
}

} // namespace qb::usbdriver

/*
 * Simulates the device behind a socket: one thread polls the driver ports, the control clients and
 * a wake-up eventfd in run(), and the device state belongs to it while it runs. Bytes from a port
 * pass through that port's splitter to handle(), which changes the memory or answers by broadcast.
 * Lines from control clients go through control(), the same entry the public method uses. Calls
 * from other threads are queued by onDevice, run between two polls and waited for. Changes are
 * reported to the ports as the memory stored them, not as they were asked for.
 */
#include "devsim/DeviceSimulator.h"

#include "device/DeviceConstants.h"
#include "devsim/ControlCommand.h"
#include "devsim/MeterGenerator.h"
#include "devsim/SysExCodec.h"
#include "devsim/SysExSplitter.h"
#include "memapi/model/ParamTable.h"
#include "osal/StartThread.h"
#include "usbdriver/DeviceEndpoint.h"
#include "usbdriver/WireSocket.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qb::devsim {
namespace {

// The position is the sample rate code kept in the memory, and it is used in both directions:
// 48000 is stored as code 1, and code 4 sets 176400. Reordering the list would change the meaning
// of stored images.
constexpr std::array<std::uint32_t, 6> kRates = { 44100, 48000, 88200, 96000, 176400, 192000 };
constexpr std::size_t kMaxControlLine = 4096;
// Replies a control client has not read yet; past this it is dropped. Above kControlBacklog
// its further lines wait (unread) until it catches up.
constexpr std::size_t kMaxControlOutput = 16u << 20;
constexpr std::size_t kControlBacklog = 1u << 20;
constexpr int kAcceptPauseMs = 100; // out of descriptors: leave the control listener alone

} // namespace

std::optional<std::int32_t> sampleRateCode(std::uint32_t rateHz)
{
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (kRates[i] == rateHz)
            return static_cast<std::int32_t>(i);
    return std::nullopt;
}

class DeviceSimulator::Impl final : private wire::DeviceEndpoint::Handler {
public:
    // Members are built in the order of their declaration, so options_ is there for controlPath_,
    // and the endpoint comes last, when the state its callbacks use exists.
    explicit Impl(SimulatorOptions options)
        : options_(std::move(options))
        , controlPath_(options_.controlPath.empty() ? options_.socketPath + ".ctl" : options_.controlPath)
        , endpoint_(options_.socketPath, qb::device::kUsbVendorId, qb::device::kUsbProductId, options_.rateHz,
              *this)
    {
        if (options_.image && !memory_.load(*options_.image))
            log("the memory image holds no valid effect layout; starting from the defaults");
        // The memory follows the rate the device runs at.
        if (const auto code = sampleRateCode(options_.rateHz)) {
            std::int32_t v = *code;
            memory_.write(mem::SysFsCode, 0, 0, v, false);
        }
    }

    ~Impl() { stop(); }

    // Opens the eventfd and the control listener, plugs the endpoint in and starts the thread
    // last. After a failure the eventfd may still be open; stop(), also run by the destructor,
    // closes it.
    bool start(std::string& error)
    {
        wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd_ < 0) {
            error = "eventfd failed";
            return false;
        }
        controlFd_ = wire::listenSocket(controlPath_, SOCK_STREAM, error);
        if (controlFd_ < 0)
            return false;
        if (!options_.startUnplugged && !endpoint_.plugIn(error)) {
            closeControl();
            return false;
        }
        // Set before the thread exists: a caller that comes in at once must queue its task, not
        // run it beside the thread.
        running_ = true;
        if (const int failed = qb::osal::startThread(thread_, [this] { run(); }); failed != 0) {
            running_ = false;
            error = qb::osal::threadStartFailure("the device", failed);
            stop();
            return false;
        }
        return true;
    }

    // Also cleans up after a failed start: joinable() and the negative descriptors skip what was
    // never opened or is already gone. It joins the device thread, so that thread must not call
    // it.
    void stop()
    {
        if (thread_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            // Without this the thread would notice the flag only when its poll runs out, up to 100
            // ms later.
            wake();
            thread_.join();
        }
        endpoint_.unplug();
        closeControl();
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
        wakeFd_ = -1;
    }

    // Runs `task` on the device thread (directly when the thread is not running).
    template <class F> auto onDevice(F&& task) -> decltype(task())
    {
        // On the device thread a queued task would wait for the very loop that is waiting for it.
        if (std::this_thread::get_id() == thread_.get_id())
            return task();
        std::packaged_task<decltype(task())()> job(std::forward<F>(task));
        auto result = job.get_future();
        bool queued = false;
        {
            std::lock_guard lock(mutex_);
            // run() clears running_ under the same lock as its last swap of the queue. A task is
            // either queued in time and still run, or the caller sees false and runs it itself;
            // none is left waiting.
            if (running_) {
                // The queue refers to `job` in this stack frame, which get() below keeps alive by
                // blocking until the result is there. packaged_task cannot be copied, while
                // std::function needs a copyable target.
                tasks_.push_back([&job] { job(); });
                queued = true;
            }
        }
        if (queued)
            wake();
        else
            job(); // no device thread (not started or stopped): run here
        return result.get();
    }

    // --- device actions (device thread) ----------------------------------------------------------

    void unplug()
    {
        // Meters stay off after a replug until a host asks for them again. The memory and the
        // status word are kept.
        metersOn_ = false;
        endpoint_.unplug();
        splitters_.clear();
        log("unplugged");
    }

    bool replug(std::string& error)
    {
        if (!endpoint_.plugIn(error))
            return false;
        log("plugged in");
        return true;
    }

    void setRate(std::uint32_t rateHz)
    {
        // The endpoint is given any rate, the memory only those with a code: 96000 stores code 3,
        // while 50000 leaves the stored code as it was.
        endpoint_.setRate(rateHz);
        if (const auto code = sampleRateCode(rateHz))
            applyAndReport(mem::SysFsCode, 0, 0, *code, 0);
        log("sample rate " + std::to_string(rateHz));
    }

    bool inject(std::uint16_t address, std::uint16_t channel, std::uint16_t index, std::int32_t value,
        std::string& error)
    {
        // The snapshot has to precede the write, as the difference between the two is the whole
        // report. A write that alters no byte therefore sends nothing.
        const auto before = memory_.snapshot();
        if (!memory_.write(address, channel, index, value, false)) {
            error = "no such parameter element";
            return false;
        }
        // The device's own changes reach every port, with whatever the rules changed besides.
        reportChanges(before, 0);
        return true;
    }

    void sendStatus(std::uint32_t word)
    {
        statusWord_ = word;
        broadcast(statusMessage(word));
    }

    std::string dumpText(bool listing) { return listing ? memory_.listing() : memory_.hexText(); }

    SimulatorInfo info()
    {
        return { endpoint_.pluggedIn(), endpoint_.rate(), endpoint_.portCount(), metersOn_, meterMessages_ };
    }

    std::optional<std::int32_t> read(std::uint16_t a, std::uint16_t c, std::uint16_t i)
    {
        return memory_.read(a, c, i);
    }
    ImageBytes memory() { return memory_.snapshot(); }

    // A successful reply ends in a line "ok", a failed one starts with "error", so a client can
    // tell where the answer to its line stops: "get 5 0" may give "-10" and then "ok".
    std::string control(const std::string& line)
    {
        std::string error;
        const auto c = parseControlLine(line, error);
        if (!c)
            return "error " + error + "\n";
        switch (c->verb) {
        case ControlVerb::Help:
            return std::string(controlHelp()) + "ok\n";
        case ControlVerb::Info: {
            const SimulatorInfo i = info();
            char text[160];
            std::snprintf(text, sizeof text,
                "plugged %d rate %u ports %zu meters %d meter-messages %llu\nok\n", i.pluggedIn ? 1 : 0,
                i.rateHz, i.ports, i.metersOn ? 1 : 0, static_cast<unsigned long long>(i.meterMessages));
            return text;
        }
        case ControlVerb::Unplug:
            unplug();
            return "ok\n";
        case ControlVerb::Replug:
            return replug(error) ? "ok\n" : "error " + error + "\n";
        case ControlVerb::Rate:
            setRate(c->rateHz);
            return "ok\n";
        case ControlVerb::Set:
            return inject(c->address, c->channel, c->index, c->value, error) ? "ok\n"
                                                                             : "error " + error + "\n";
        case ControlVerb::Get:
            if (const auto v = memory_.read(c->address, c->channel, c->index))
                return std::to_string(*v) + "\nok\n";
            return "error no such parameter element\n";
        case ControlVerb::Status:
            sendStatus(c->word);
            return "ok\n";
        case ControlVerb::Dump:
            return dumpText(c->listing) + "ok\n";
        case ControlVerb::Version:
            // Nothing is sent now; the next version request is answered with it.
            options_.versions[c->part] = c->text;
            return "ok\n";
        case ControlVerb::Count:
            break;
        }
        return "error unknown command\n";
    }

private:
    // A closed client keeps its place with fd -1 until run() erases it, so references held by the
    // functions that closed it stay valid.
    struct ControlClient {
        int fd;
        std::string in;
        std::string out; // replies not yet taken by the client
    };

    void wake()
    {
        // Adds 1 to the eventfd, which makes the poll return; several wakes before the next read
        // merge into one. A write refused because the counter is full does no harm, as the
        // descriptor is readable then anyway.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }

    // The socket file is removed only if the listener was opened, so after a failed listen this
    // leaves the path alone.
    void closeControl()
    {
        for (const ControlClient& c : controlClients_)
            ::close(c.fd);
        controlClients_.clear();
        if (controlFd_ >= 0) {
            ::close(controlFd_);
            ::unlink(controlPath_.c_str());
        }
        controlFd_ = -1;
    }

    void log(const std::string& text)
    {
        if (options_.verbose)
            std::fprintf(stderr, "qb318-devsim: %s\n", text.c_str());
    }

    void broadcast(const std::vector<std::uint8_t>& message, wire::ConnectionId except = 0)
    {
        endpoint_.sendToPorts(message, except);
    }

    // Writes one element and reports it (and what the rules changed besides) to every port.
    void applyAndReport(std::uint16_t address, std::uint16_t channel, std::uint16_t index, std::int32_t value,
        wire::ConnectionId except)
    {
        const auto before = memory_.snapshot();
        if (memory_.write(address, channel, index, value, false))
            reportChanges(before, except);
    }

    // Array parameters need the element index in their message, others go without. The values are
    // those now in the memory, read by changesSince.
    void reportChanges(const ImageBytes& before, wire::ConnectionId except)
    {
        for (const ParamChange& c : memory_.changesSince(before))
            broadcast(c.array ? elementChangeMessage(c.address, c.channel, c.index, c.value)
                              : parameterChangeMessage(c.address, c.channel, c.value),
                except);
    }

    // --- the protocol ---------------------------------------------------------------------------

    void portOpened(wire::ConnectionId port) override
    {
        splitters_.emplace(port, SysExSplitter());
        log("port " + std::to_string(port) + " opened");
    }

    void portClosed(wire::ConnectionId port) override
    {
        splitters_.erase(port);
        log("port " + std::to_string(port) + " closed");
    }

    void portData(wire::ConnectionId port, std::span<const std::uint8_t> bytes) override
    {
        // The bytes may end in the middle of a message; the port's own splitter keeps the
        // beginning for the next call, so the streams of two ports cannot mix. handle() runs
        // inside feed(), once for each completed message.
        splitters_[port].feed(bytes, [&](std::span<const std::uint8_t> message) { handle(port, message); });
    }

    // Carries out one request. Changes go to every port but the sender; answers to requests go to
    // all ports, the asker included. A message that parseRequest does not accept is logged and
    // dropped.
    void handle(wire::ConnectionId from, std::span<const std::uint8_t> message)
    {
        const auto r = parseRequest(message);
        if (!r) {
            log("ignored a message of " + std::to_string(message.size()) + " bytes");
            return;
        }
        log(std::string("port ") + std::to_string(from) + ": " + requestKindName(r->kind));
        switch (r->kind) {
        case RequestKind::ParameterChange: {
            std::int32_t value = r->value;
            if (r->channel == kAllInstances) {
                // The others learn each instance as it was stored.
                const auto before = memory_.snapshot();
                if (memory_.write(r->address, r->channel, 0, value, r->force))
                    reportChanges(before, from);
                return;
            }
            if (!memory_.write(r->address, r->channel, 0, value, r->force))
                return;
            // Every other port hears of the change as it was stored; their servers run the
            // same rules.
            broadcast(parameterChangeMessage(r->address, r->channel, value, r->force), from);
            // The code is already in the memory; only the endpoint's rate is left to follow.
            // `value` is what was stored by now, and the bounds keep it inside kRates: 2 sets
            // 88200.
            if (r->address == mem::SysFsCode && r->channel == 0 && value >= 0
                && static_cast<std::size_t>(value) < kRates.size())
                endpoint_.setRate(kRates[static_cast<std::size_t>(value)]);
            return;
        }
        case RequestKind::InsertEffect:
        case RequestKind::RemoveEffect: {
            // The result of the operation is not needed: one that changes nothing leaves no
            // difference, so nothing is sent.
            const auto before = memory_.snapshot();
            if (r->kind == RequestKind::InsertEffect)
                memory_.insertEffect(r->effectType, r->channel, r->insertPoint);
            else
                memory_.removeEffect(r->effectType, r->channel);
            // The sender's server made the same change itself; the others learn it element by element.
            reportChanges(before, from);
            return;
        }
        case RequestKind::BulkDump: {
            const auto before = memory_.snapshot();
            if (memory_.loadDump(r->mode, r->payload))
                reportChanges(before, from);
            else
                log("refused a bulk dump of mode " + std::to_string(r->mode));
            return;
        }
        case RequestKind::StatusRequest:
            // Item 1 follows a store: the memory is already the device's, so it is done.
            broadcast(statusMessage(statusWord_));
            return;
        case RequestKind::StatusCommand:
            editorMode_ = r->value;
            return;
        case RequestKind::Text:
            hostText_.assign(r->payload.begin(), r->payload.end());
            return;
        case RequestKind::Meters:
            metersOn_ = r->on;
            // Restarts the meter clock, so the signal begins at time 0 and the first message is
            // due at once.
            meterStartMs_ = nextMeterMs_ = wire::monotonicMs();
            return;
        case RequestKind::VersionRequest:
            broadcast(versionMessage(options_.versions));
            return;
        case RequestKind::ParameterRequest: {
            const mem::ParamDescriptor* d = mem::paramDescriptor(r->address);
            // An unknown address or a channel past the last instance gets no answer.
            if (!d || r->channel >= mem::instanceCount(*d))
                return;
            if (!mem::isArray(*d)) {
                broadcast(parameterChangeMessage(
                    r->address, r->channel, memory_.read(r->address, r->channel).value_or(0)));
                return;
            }
            // An array is answered with one message per element, in index order.
            for (std::uint16_t k = 0; k < mem::elementCount(*d); ++k)
                broadcast(elementChangeMessage(
                    r->address, r->channel, k, memory_.read(r->address, r->channel, k).value_or(0)));
            return;
        }
        case RequestKind::DumpRequest: {
            const auto blob = memory_.dump(r->mode);
            if (const auto m = bulkDumpMessage(r->mode, blob))
                broadcast(*m);
            return;
        }
        case RequestKind::Count:
            return;
        }
    }

    // --- the device thread ------------------------------------------------------------------------

    void run()
    {
        pthread_setname_np(pthread_self(), "qb318-devsim");
        std::vector<std::function<void()>> tasks;
        for (;;) {
            const std::int64_t now = wire::monotonicMs();
            const bool listen = now >= controlPausedUntilMs_;
            // The order is fixed: 0 the eventfd, 1 the listener, clients from 2. poll() ignores a
            // negative descriptor, which is how the listener is paused.
            std::vector<pollfd> extra { { wakeFd_, POLLIN, 0 }, { listen ? controlFd_ : -1, POLLIN, 0 } };
            for (const ControlClient& c : controlClients_) {
                // A client behind on its replies is not read, so its further lines wait in the
                // socket. POLLOUT is asked for only with output queued: a socket that can take
                // data would otherwise end every poll at once.
                const short events
                    = short((c.out.size() < kControlBacklog ? POLLIN : 0) | (c.out.empty() ? 0 : POLLOUT));
                extra.push_back({ c.fd, events, 0 });
            }
            // A meter tick 30 ms ahead gives 30, an overdue one 0, and no wait is longer than 100.
            int timeout
                = metersOn_ ? static_cast<int>(std::clamp<std::int64_t>(nextMeterMs_ - now, 0, 100)) : 100;
            if (!listen)
                timeout = std::min(timeout, static_cast<int>(controlPausedUntilMs_ - now));
            endpoint_.pollOnce(extra, timeout);
            if (extra[0].revents) {
                // Reading sets the counter back to 0; left alone it would make every later poll
                // return at once.
                std::uint64_t count;
                [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
            }
            if (listen && extra[1].revents)
                acceptControl();
            // Clients are looked up by descriptor each time, since accepting may have moved the
            // vector and a reply may have closed a client. Newly accepted ones are not in `extra`
            // and wait for the next pass.
            for (std::size_t i = 2; i < extra.size(); ++i) {
                if (extra[i].revents & POLLOUT) {
                    flushControl(extra[i].fd);
                    // Lines held back while the client was behind run now.
                    if (ControlClient* c = findControl(extra[i].fd))
                        runControlLines(*c);
                }
                // A hang-up is handled by reading: recv() takes what is left, and later returns 0
                // or an error, which closes the client.
                if (extra[i].revents & (POLLIN | POLLHUP | POLLERR))
                    readControl(extra[i].fd);
            }
            // Closed clients leave the vector here, once no reference to any of them is held.
            std::erase_if(controlClients_, [](const ControlClient& c) { return c.fd < 0; });
            sendMeters();
            bool last = false;
            {
                std::lock_guard lock(mutex_);
                // Swapping keeps the lock short: the tasks run without it, so other threads can
                // queue more meanwhile.
                tasks.swap(tasks_);
                // Tasks queued before this point still run; later callers run their own.
                last = stop_;
                if (last)
                    running_ = false;
            }
            for (auto& task : tasks)
                task();
            tasks.clear();
            // Tested after the tasks have run, since their callers are blocked until then.
            if (last)
                return;
        }
    }

    void sendMeters()
    {
        if (!metersOn_)
            return;
        // With an interval of 50 and a tick due at 1000, a wake-up at 1010 sets the next to 1050.
        // After a stall until 5000 it becomes 4950: a few messages follow at once, not one for
        // each missed tick.
        const std::int64_t now = wire::monotonicMs();
        if (now < nextMeterMs_)
            return;
        // A steady rate: the next tick follows the previous one, not the (late) wake-up.
        nextMeterMs_ = std::max(nextMeterMs_ + options_.meterIntervalMs, now - options_.meterIntervalMs);
        // The tick has already moved on, so a port that opens later gets no burst of old ones.
        if (endpoint_.portCount() == 0)
            return;
        const auto values = meters_.next(now - meterStartMs_);
        broadcast(meterMessage(values));
        ++meterMessages_;
    }

    void acceptControl()
    {
        for (;;) {
            const int fd = ::accept4(controlFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // The connection stays pending and the listener readable: polling it again at
                // once would spin until a descriptor is free.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    controlPausedUntilMs_ = wire::monotonicMs() + kAcceptPauseMs;
                return;
            }
            controlClients_.push_back({ fd, {}, {} });
        }
    }

    // The pointer holds only until a client is accepted or erased, as both can move the vector's
    // elements.
    ControlClient* findControl(int fd)
    {
        auto it = std::find_if(controlClients_.begin(), controlClients_.end(),
            [&](const ControlClient& c) { return c.fd == fd; });
        return it == controlClients_.end() ? nullptr : &*it;
    }

    static void closeClient(ControlClient& c)
    {
        ::close(c.fd);
        // Marks the entry as closed; erasing it here would pull it from under the caller.
        c.fd = -1;
    }

    void readControl(int fd)
    {
        ControlClient* c = findControl(fd);
        if (!c)
            return;
        char buffer[1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // 0 means the client has closed its end: it is dropped with any replies still queued.
        // EAGAIN and EINTR leave it open.
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                closeClient(*c);
            return;
        }
        c->in.append(buffer, static_cast<std::size_t>(n));
        runControlLines(*c);
    }

    // Runs the complete lines a client sent while its unread replies stay below the backlog.
    void runControlLines(ControlClient& c)
    {
        // The conditions are tested anew before each line, because the reply to the last one may
        // have closed the client or filled its backlog.
        for (std::size_t nl;
             c.fd >= 0 && c.out.size() < kControlBacklog && (nl = c.in.find('\n')) != std::string::npos;) {
            const std::string line = c.in.substr(0, nl);
            c.in.erase(0, nl + 1);
            queueReply(c, control(line));
        }
        // Only an unfinished line counts: complete lines held back by the backlog may add up to
        // more than the limit.
        if (c.fd >= 0 && c.in.size() > kMaxControlLine && c.in.find('\n') == std::string::npos) {
            queueReply(c, "error line too long\n");
            flushControl(c.fd);
            if (c.fd >= 0)
                closeClient(c);
        }
    }

    // Replies leave without waiting: a client that does not read must not hold up the device.
    void queueReply(ControlClient& c, const std::string& text)
    {
        c.out += text;
        // Tested before the flush: a client over the limit is dropped even if its socket could
        // take data now.
        if (c.out.size() > kMaxControlOutput) {
            log("dropped a control client that reads nothing");
            closeClient(c);
            return;
        }
        flushControl(c.fd);
    }

    void flushControl(int fd)
    {
        ControlClient* c = findControl(fd);
        if (!c)
            return;
        // Sends until the socket is full; what is left stays in `out`, and run() then asks for
        // POLLOUT to go on with it.
        while (!c->out.empty()) {
            // MSG_NOSIGNAL turns a broken connection into an error; a SIGPIPE would by default end
            // the whole process.
            const ssize_t n = ::send(fd, c->out.data(), c->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                c->out.erase(0, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                closeClient(*c);
            return;
        }
    }

    SimulatorOptions options_;
    const std::string controlPath_;
    DeviceMemory memory_;
    MeterGenerator meters_;
    std::map<wire::ConnectionId, SysExSplitter> splitters_;
    std::uint32_t statusWord_ = 0;
    std::int32_t editorMode_ = -1; // command 13's value: 0 the mixer application, 1 the host extension
    std::string hostText_; // the host's text message (its name and version)
    bool metersOn_ = false;
    // Both times are milliseconds of the monotonic clock and are used only while metersOn_ is set.
    std::int64_t meterStartMs_ = 0;
    std::int64_t nextMeterMs_ = 0;
    std::uint64_t meterMessages_ = 0;
    int controlFd_ = -1;
    std::int64_t controlPausedUntilMs_ = 0;
    std::vector<ControlClient> controlClients_;
    int wakeFd_ = -1;
    // Guards tasks_, stop_ and running_; the device state itself has no lock and relies on
    // onDevice.
    std::mutex mutex_;
    bool stop_ = false;
    bool running_ = false; // tasks are taken by the device thread
    std::vector<std::function<void()>> tasks_;
    std::thread thread_;
    // Last: destroyed first, while the handler state above still exists.
    wire::DeviceEndpoint endpoint_;
};

DeviceSimulator::DeviceSimulator(SimulatorOptions options)
    : impl_(std::make_unique<Impl>(std::move(options)))
{
}
// Defined here, where Impl is complete, as deleting it through the pointer needs.
DeviceSimulator::~DeviceSimulator() = default;

bool DeviceSimulator::start(std::string& error)
{
    return impl_->start(error);
}
// Called directly: sent through onDevice, it would make the device thread join itself.
void DeviceSimulator::stop()
{
    impl_->stop();
}
// Waits until the task is done, as do the calls below; that is why the lambdas may capture by
// reference.
void DeviceSimulator::unplug()
{
    impl_->onDevice([&] { impl_->unplug(); });
}
bool DeviceSimulator::replug(std::string& error)
{
    return impl_->onDevice([&] { return impl_->replug(error); });
}
void DeviceSimulator::setSampleRate(std::uint32_t rateHz)
{
    impl_->onDevice([&] { impl_->setRate(rateHz); });
}
bool DeviceSimulator::injectParameter(
    std::uint16_t address, std::uint16_t channel, std::uint16_t index, std::int32_t value, std::string& error)
{
    return impl_->onDevice([&] { return impl_->inject(address, channel, index, value, error); });
}
void DeviceSimulator::injectStatus(std::uint32_t word)
{
    impl_->onDevice([&] { impl_->sendStatus(word); });
}
std::optional<std::int32_t> DeviceSimulator::read(
    std::uint16_t address, std::uint16_t channel, std::uint16_t index)
{
    return impl_->onDevice([&] { return impl_->read(address, channel, index); });
}
// The copy is made as one task, between other work of the device thread, so it never shows a
// half-done change.
ImageBytes DeviceSimulator::memory()
{
    return impl_->onDevice([&] { return impl_->memory(); });
}
std::string DeviceSimulator::dumpText(bool listing)
{
    return impl_->onDevice([&] { return impl_->dumpText(listing); });
}
SimulatorInfo DeviceSimulator::info()
{
    return impl_->onDevice([&] { return impl_->info(); });
}
// Gives the reply a control socket client would get, and also works while the device thread is not
// running.
std::string DeviceSimulator::control(const std::string& line)
{
    return impl_->onDevice([&] { return impl_->control(line); });
}

} // namespace qb::devsim

// qb318-memapi-demo: a short client of the memory server. It creates the server through
// CoCreateInstance as the mixer application does, opens the device, runs the application's
// start-up requests, prints the firmware versions, some parameters and a few meter readings,
// and exits.
#include "memapi/IQBMemAPI.h"
#include "text/Number.h"
#include "text/Utf.h"
#include "version/Version.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUsage[]
    = "Usage: qb318-memapi-demo [--meters N]\n"
      "Creates the QB318 memory server (registered in the registry store; QB318_REGISTRY_DIR\n"
      "moves it), opens the device (the simulator: see qb318-devsim --help), and prints the\n"
      "firmware versions, the sample rate, some parameters with their texts and N meter\n"
      "messages (default 5). Exit status 0 on success, 1 without server or device.\n";

// IModelService::sendCommand types of the start-up sequence.

struct Shown {
    uint16_t address;
    uint16_t channel;
    const char* name;
};
// Address and channel go to getValue as they are; the name is only the printed label. Address 10
// appears twice to show two channels of one parameter.
constexpr Shown kShown[] = {
    { 0, 0, "ChPairOnf[0]" },
    { 10, 0, "ChSendMixBus1Level[0]" },
    { 10, 2, "ChSendMixBus1Level[2]" },
    { 23, 0, "SysFsCode" },
    { 50, 0, "FxRevType" },
};

// Keeps what the server reports on its threads until the main thread takes it.
class Listener final : public IStatusObserver, public IMeterObserver {
public:
    // Offers no interfaces, and clears the out pointer so a caller cannot use a stale one.
    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    // The listener lives on main's stack, so counting has no effect and must never delete it. Its
    // lifetime is kept by removing it from the model before main returns.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT onStatusChanged(uint32_t type, const void* data, int32_t) override
    {
        if (type != kMemStatusVersions || !data)
            return S_OK;
        // For this type the data is an array of three text pointers. The texts are converted into
        // strings of our own, so nothing kept here points into the server's memory.
        const auto* texts = static_cast<const char16_t* const*>(data);
        std::lock_guard lock(mutex_);
        // A later report replaces the earlier one. Together with the lock this means readers see
        // either no entries or exactly three, which lets run index 0 to 2 unchecked.
        versions_.clear();
        for (int i = 0; i < 3; ++i)
            versions_.push_back(texts[i] ? qb::text::utf16ToUtf8(texts[i]) : "-");
        changed_.notify_all();
        return S_OK;
    }

    HRESULT onMeterValues(const int32_t* values, uint32_t count) override
    {
        std::lock_guard lock(mutex_);
        // Copies the message, because the main thread reads it after this call has returned.
        meters_.emplace_back(values, values + count);
        changed_.notify_all();
        return S_OK;
    }

    bool waitVersions(std::vector<std::string>& out, int timeoutMs)
    {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so a report that came before this call is not
        // missed, and a spurious wake-up does not end the wait.
        if (!changed_.wait_for(
                lock, std::chrono::milliseconds(timeoutMs), [&] { return !versions_.empty(); }))
            return false;
        out = versions_;
        return true;
    }

    bool waitMeters(std::size_t n, std::vector<std::vector<int32_t>>& out, int timeoutMs)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(
                lock, std::chrono::milliseconds(timeoutMs), [&] { return meters_.size() >= n; }))
            return false;
        // Takes the n oldest messages. More may have arrived by now, and the condition above
        // guarantees there are at least n.
        out.assign(meters_.begin(), meters_.begin() + static_cast<std::ptrdiff_t>(n));
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> versions_;
    std::vector<std::vector<int32_t>> meters_;
};

bool connectedWithin(IModelService* model, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 20 ms. The connection is tested before the deadline, so even a timeout of 0 gets
    // one test.
    while (model->isDeviceConnected() != S_OK) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Returns the exit status, so callers can report and leave in one statement.
int fail(const char* text)
{
    std::fprintf(stderr, "qb318-memapi-demo: %s\n", text);
    return 1;
}

int run(IQBMemAPI* api, IModelService* model, Listener& listener, std::size_t meterCount)
{
    if (!connectedWithin(model, 5000))
        return fail("no device is plugged in (is qb318-devsim running on QB318_DEVICE_SOCKET?)");
    if (api->openDevice() != S_OK)
        return fail("cannot open the device");
    std::printf("device open\n");

    // The mixer application's start-up: editor mode, its name, the whole memory, the versions.
    const char name[] = "EDITOR\n1.0.1";
    model->sendCommand(kCmdStatusCommand, nullptr, 0);
    // sizeof counts the terminator too: 12 characters and the zero make 13 bytes.
    model->sendCommand(kCmdText, name, sizeof name);
    model->sendCommand(kCmdDumpRequestAll, nullptr, 0);
    model->sendCommand(kCmdVersionRequest, nullptr, 0);
    // The device answers in order, so the versions come after the memory has arrived.
    std::vector<std::string> versions;
    if (!listener.waitVersions(versions, 5000))
        return fail("the device did not answer the version request");
    std::printf("firmware: boot %s, main %s, sub %s\n", versions[0].c_str(), versions[1].c_str(),
        versions[2].c_str());
    int32_t rate = 0;
    if (model->getSampleRate(&rate) == S_OK)
        std::printf("sample rate: %d Hz\n", rate);

    for (const Shown& p : kShown) {
        int32_t value = 0;
        char16_t* text = nullptr;
        // A parameter that cannot be read is left out of the listing without ending the run.
        if (api->getValue(p.address, p.channel, &value, 0) != S_OK)
            continue;
        // The result is not checked: text starts as null, and if it stays so a "?" is printed.
        // Otherwise the text is ours to free, and CoTaskMemFree accepts null as well.
        api->getValueText(p.address, p.channel, value, &text);
        // The longest label has 21 characters, so a width of 22 keeps the equals signs in one
        // column.
        std::printf("%-22s = %d (%s)\n", p.name, value, text ? qb::text::utf16ToUtf8(text).c_str() : "?");
        CoTaskMemFree(text);
    }

    // With --meters 0 the meters are never started.
    if (meterCount > 0) {
        if (model->startMeters() != S_OK)
            return fail("cannot start the meters");
        std::vector<std::vector<int32_t>> meters;
        const bool got = listener.waitMeters(meterCount, meters, 5000);
        // Stopped before the result is looked at, so a timeout does not leave the meters running.
        model->stopMeters();
        if (!got)
            return fail("no meter messages came");
        for (const auto& values : meters) {
            std::printf("meters (%zu values):", values.size());
            // Shows at most the first 8 values; the count printed before them is the full one.
            for (std::size_t i = 0; i < values.size() && i < 8; ++i)
                std::printf(" %d", values[i]);
            std::printf(" ...\n");
        }
    }
    api->closeDevice();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    std::size_t meterCount = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A --meters without a number after it does not match here and ends as an unknown option
        // with status 2.
        if (!std::strcmp(argv[i], "--meters") && i + 1 < argc) {
            // Steps past the number, so the loop does not take it for an option.
            const auto n = qb::text::parseInteger(argv[++i]);
            // The parse result is tested before it is read. The range also keeps the cast to an
            // unsigned type from wrapping a negative number.
            if (!n || *n < 0 || *n > 1000)
                return fail("--meters takes 0 to 1000");
            meterCount = static_cast<std::size_t>(*n);
            continue;
        }
        std::fprintf(stderr, "qb318-memapi-demo: unknown option %s\n%s", argv[i], kUsage);
        return 2;
    }

    void* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, &object)))
        return fail("the memory server MemAPI_QB318 is not registered");
    auto* api = static_cast<IQBMemAPI*>(object);
    IModelService* model = nullptr;
    // The model is asked for only once initialize has succeeded. If either step fails there is no
    // model reference, so api alone is released.
    if (api->initialize() != S_OK
        || api->QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model)) != S_OK) {
        api->Release();
        return fail("the memory server did not start (is the USB driver module registered?)");
    }
    std::printf("memory server created\n");
    Listener listener;
    // Registered before run sends any request, so that the answers, which come on the server's
    // threads, find the listener in place.
    model->addStatusObserver(&listener);
    model->addMeterObserver(&listener);
    // The status is kept rather than returned at once, so the observers are removed and both
    // interfaces released however run ends.
    const int status = run(api, model, listener, meterCount);
    model->removeMeterObserver(&listener);
    model->removeStatusObserver(&listener);
    model->Release();
    api->Release();
    return status;
}

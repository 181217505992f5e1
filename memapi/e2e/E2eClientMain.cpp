// qb318-e2e-client: a second client process for the end-to-end tests. It creates the memory
// server through CoCreateInstance (registry from QB318_REGISTRY_DIR), opens the device and
// speaks lines on stdin/stdout:
//   out: "ready" once the device is open (or "error <text>" and exit 1),
//        "changed ADDRESS CHANNEL VALUE" for every call of a watched parameter's observer
//   in:  "watch ADDRESS CHANNEL" -> "ok" | "fail"
//        "set ADDRESS CHANNEL VALUE" (sent to the device) -> "ok" | "fail"
//        "get ADDRESS CHANNEL" -> "value VALUE" | "fail"
//        "insert KIND CHANNEL POINT" (an effect) -> "ok" | "fail"
//        "quit" (or end of input): releases the server and exits 0
#include "memapi/IQBMemAPI.h"
#include "testsupport/LineOutput.h"
#include "testsupport/Wait.h"
#include "version/Version.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using qb::test::sayLine;

class Watcher final : public IMemObserver {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IMemObserver)
            return E_NOINTERFACE;
        *out = static_cast<IMemObserver*>(this);
        AddRef();
        return S_OK;
    }
    // Lives as long as main; the count only tracks the server's registrations.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    HRESULT onValueChanged(uint16_t address, uint16_t channel, int32_t value, const char16_t*) override
    {
        sayLine("changed " + std::to_string(address) + " " + std::to_string(channel) + " "
            + std::to_string(value));
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_ { 0 };
};

// The driver learns of the device on its own thread after initialize: open retries until then.
bool openWithin(IQBMemAPI* api, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (api->openDevice() != S_OK) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(
            "usage: qb318-e2e-client (driven by the end-to-end tests over stdin/stdout)\n"
            "A second memory-server client: creates the server through COM, opens the device and answers\n"
            "\"watch A C\", \"set A C V\", \"get A C\", \"insert KIND C POINT\" and \"quit\" lines.\n",
            stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "qb318-e2e-client: unknown argument %s (see --help)\n", argv[1]);
        return 2;
    }
    void* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, &object))) {
        sayLine("error the memory server is not registered");
        return 1;
    }
    auto* api = static_cast<IQBMemAPI*>(object);
    if (api->initialize() != S_OK || !openWithin(api, 10000)) {
        sayLine("error no device");
        api->Release();
        return 1;
    }
    sayLine("ready");

    Watcher watcher;
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        std::istringstream in(line);
        std::string verb;
        unsigned address = 0, channel = 0;
        int value = 0;
        in >> verb >> address >> channel;
        bool ok = !in.fail() && address <= 0xFFFF && channel <= 0xFFFF;
        const auto a = static_cast<uint16_t>(address);
        const auto c = static_cast<uint16_t>(channel);
        if (ok && verb == "watch") {
            sayLine(api->addObserver(a, c, &watcher) == S_OK ? "ok" : "fail");
        } else if (ok && verb == "set" && (in >> value)) {
            sayLine(api->setValue(a, c, value, 0, 0, true) == S_OK ? "ok" : "fail");
        } else if (ok && verb == "insert" && (in >> value) && value >= 0 && value <= 1) {
            // KIND and CHANNEL were read as the first two numbers.
            sayLine(api->insertEffect(static_cast<int32_t>(a), c, static_cast<uint8_t>(value)) == S_OK
                    ? "ok"
                    : "fail");
        } else if (ok && verb == "get") {
            int32_t v = 0;
            sayLine(api->getValue(a, c, &v, 0) == S_OK ? "value " + std::to_string(v) : "fail");
        } else {
            sayLine("fail");
        }
    }
    api->closeDevice();
    api->Release();
    // The server's threads report their end just before they are gone; a leak check at exit
    // must not meet one still ending.
    qb::test::waitUntil([] { return qb::test::threadCount() <= 1; }, 5000);
    return 0;
}

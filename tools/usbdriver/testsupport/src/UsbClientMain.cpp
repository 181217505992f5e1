// A second process for the tests: opens the device's port through the driver module (created
// by class id from the registry in QB318_REGISTRY_DIR) and speaks lines on stdin/stdout.
//   out: "ready" once the port is open (or "error <text>" and exit 1),
//        "rx <hex>" for every delivery from the device
//   in:  "write <hex>" (a synchronous write; answered "ok" or "fail"), "quit"
#include "com/testsupport/StubUnknown.h"
#include "testsupport/LineOutput.h"
#include "usb/IUsbBulk.h"
#include "version/Version.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

using qb::test::sayLine;

class Receiver final : public qb::test::StubUnknown<IUsbBulkPortObserver> {
public:
    HRESULT notify(uint32_t, uint32_t event, uintptr_t argument, void*) override
    {
        // The argument is an integer that is treated as the address of a UsbBulkReceived for this
        // event alone, so anything else is refused before the cast.
        if (event != kUsbEventReceived || !argument)
            return E_FAIL;
        const auto* r = reinterpret_cast<const UsbBulkReceived*>(argument);
        static const char digits[] = "0123456789abcdef";
        std::string line = "rx ";
        for (uint32_t i = 0; i < r->length; ++i) {
            // High nibble first, so byte 0x3f becomes "3f"; leading zeros are kept and every byte
            // takes exactly two characters.
            line += digits[r->bytes[i] >> 4];
            line += digits[r->bytes[i] & 15];
        }
        sayLine(line);
        return S_OK;
    }
};

// Decodes two characters per byte: "0a1f" gives 0x0a, then 0x1f. Empty text succeeds with no
// bytes. Bytes are appended as they are decoded, so after a failure out may hold those before the
// bad pair and must not be used.
bool parseHex(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &v) != 1)
            return false;
        out.push_back(static_cast<uint8_t>(v));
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
            "usage: qb318-usbclient (driven by the driver tests over stdin/stdout)\n"
            "A second process on the device's port: prints \"rx <hex>\" for each delivery and answers\n"
            "\"write <hex>\" and \"quit\" lines.\n",
            stdout);
        return 0;
    }
    // Exit code 2 marks a wrong command line, apart from the 1 used when the driver or port cannot
    // be had.
    if (argc > 1) {
        std::fprintf(stderr, "qb318-usbclient: unknown argument %s (see --help)\n", argv[1]);
        return 2;
    }
    void* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_UsbBulk, nullptr, CLSCTX_INPROC_SERVER, IID_IUsbBulk, &object))) {
        sayLine("error no driver");
        return 1;
    }
    auto* bulk = static_cast<IUsbBulk*>(object);
    IUsbBulkDev* dev = nullptr;
    IUsbBulkPort* port = nullptr;
    Receiver receiver;
    // The chain stops at the first failure, so dev and port are used only after the call that
    // fills them has succeeded.
    if (FAILED(bulk->getDevice(0, &dev)) || FAILED(dev->getPort(0, &port))
        || FAILED(port->setObserver(kUsbPortObserveReceive, &receiver))) {
        sayLine("error no port");
        if (dev)
            dev->Release();
        bulk->Release();
        return 1;
    }
    // Said only once the observer is in place, so a parent that waits for this line before making
    // the device send has a receiver ready.
    sayLine("ready");
    std::string line;
    // End of input ends the loop just as "quit" does, so a closed stdin still leads to the cleanup
    // below.
    while (std::getline(std::cin, line) && line != "quit") {
        std::vector<uint8_t> bytes;
        // The prefix must stand at the start of the line and is six characters long, so "write
        // 0aff" passes "0aff" to the parser. Unknown commands and bad hex fall through to "fail",
        // which gives the parent one answer for each line but "quit".
        if (line.rfind("write ", 0) == 0 && parseHex(line.substr(6), bytes))
            sayLine(SUCCEEDED(port->write(kUsbWriteSync, uint32_t(bytes.size()), bytes.data(), nullptr))
                    ? "ok"
                    : "fail");
        else
            sayLine("fail");
    }
    // The receiver lives on this stack frame, so it is taken off the port before the references go
    // and main returns.
    port->setObserver(kUsbObserverRemove, &receiver);
    port->Release();
    dev->Release();
    bulk->Release();
    return 0;
}

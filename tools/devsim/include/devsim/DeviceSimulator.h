// The simulated QB318 as a running device: its memory, the system-exclusive protocol on every
// open port of the USB driver stand-in, meters, sample rate, and a line-based control socket.
//
// Threads: one device thread owns everything (sockets, memory, meters). The public methods may
// be called from any thread; they run on the device thread and return when done.
#pragma once

#include "devsim/DeviceMemory.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qb::devsim {

struct SimulatorOptions {
    std::string socketPath; // the device socket the drivers connect to
    std::string controlPath; // the control socket; empty: socketPath + ".ctl"
    std::uint32_t rateHz = 48000;
    int meterIntervalMs = 50; // time between meter messages while meters run
    bool startUnplugged = false;
    std::array<std::string, 3> versions { "V1.00", "V1.10", "V1.02" }; // boot, main, sub (7 characters)
    std::optional<ImageBytes> image; // start from this memory instead of the defaults
    bool verbose = false; // log every message to stderr
};

struct SimulatorInfo {
    bool pluggedIn = false;
    std::uint32_t rateHz = 0;
    std::size_t ports = 0; // open port connections
    bool metersOn = false;
    std::uint64_t meterMessages = 0; // meter messages sent so far
};

class DeviceSimulator {
public:
    explicit DeviceSimulator(SimulatorOptions options);
    // Stops the device thread and removes both socket files.
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    // Opens the control socket and (unless starting unplugged) the device socket, then starts
    // the device thread. false with `error` when a socket cannot be made.
    bool start(std::string& error);
    void stop();

    void unplug();
    bool replug(std::string& error);
    // Reports the new rate to the drivers and, for the six rates of the device, sets SysFsCode
    // (whose rule removes the effects at 176.4 and 192 kHz) and reports that change to every port.
    void setSampleRate(std::uint32_t rateHz);
    // Writes the memory as the device's own panel would and reports the change to every port.
    bool injectParameter(std::uint16_t address, std::uint16_t channel, std::uint16_t index,
        std::int32_t value, std::string& error);
    void injectStatus(std::uint32_t word);
    std::optional<std::int32_t> read(std::uint16_t address, std::uint16_t channel, std::uint16_t index = 0);
    ImageBytes memory();
    std::string dumpText(bool listing);
    SimulatorInfo info();

    // Runs one control line and returns its reply: output lines, then "ok" or "error <why>".
    std::string control(const std::string& line);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The sample-rate code (SysFsCode) of a rate in Hz; nothing for a rate the device does not run at.
std::optional<std::int32_t> sampleRateCode(std::uint32_t rateHz);

} // namespace qb::devsim

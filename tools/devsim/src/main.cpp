// qb318-devsim: the simulated QB318 on the USB driver stand-in's device socket.
#include "devsim/ControlCommand.h"
#include "devsim/DeviceSimulator.h"
#include "text/Number.h"
#include "usbdriver/WireProtocol.h"
#include "version/Version.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace qb::devsim;

namespace {

const char kUsage[]
    = "Usage: qb318-devsim [options]\n"
      "The simulated QB318: a device with its own parameter memory (the device defaults, or a\n"
      "saved image) that the USB driver module reaches over a Unix socket. It applies parameter\n"
      "changes and effect commands, answers status, version, parameter and dump requests, sends\n"
      "meters while they run, reports its sample rate and passes every change made on one port\n"
      "to all other ports. It runs until SIGTERM or SIGINT and then removes its sockets.\n"
      "\n"
      "Options:\n"
      "  --socket PATH          device socket (default $QB318_DEVICE_SOCKET, else\n"
      "                         $XDG_RUNTIME_DIR/qb318-device.sock)\n"
      "  --control PATH         control socket (default: the device socket + \".ctl\")\n"
      "  --rate HZ              sample rate at start (default 48000)\n"
      "  --meter-interval MS    time between meter messages (default 50)\n"
      "  --image FILE           start from a memory image saved with \"dump hex\"\n"
      "  --unplugged            start unplugged (\"replug\" plugs it in)\n"
      "  --versions B,M,S       firmware version texts (default V1.00,V1.10,V1.02)\n"
      "  --print-image hex|list print the starting memory and exit\n"
      "  --verbose              log every message to stderr\n"
      "  --help                 this text\n"
      "\n"
      "Control socket: connect (for example `socat - UNIX-CONNECT:PATH.ctl`) and send one\n"
      "command per line; each reply ends with \"ok\" or \"error <why>\":\n";

// Returns the exit status 2 so that main can return the call itself; 1 is kept for a simulator
// that does not start.
int usageError(const std::string& text)
{
    std::fprintf(stderr, "qb318-devsim: %s (try --help)\n", text.c_str());
    return 2;
}

// Both bounds are inclusive: with 1000 to 1000000, 999 gives nullopt and 1000 passes. The check is
// done in long long, so the callers' casts to narrower types lose nothing.
std::optional<long long> number(const char* text, long long min, long long max)
{
    const auto v = qb::text::parseInteger(text);
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return *v;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    SimulatorOptions options;
    // Set before the options are read so that --socket replaces it. It may stay empty, which
    // matters only once a simulator is to be started.
    options.socketPath = qb::wire::deviceSocketPath();
    std::string print;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Steps i past the value, so it must stand behind the name comparison in each &&. With
        // --rate as the last argument it returns false, no later branch matches and the final else
        // reports the option as incomplete.
        auto takeValue = [&] {
            if (!value)
                return false;
            ++i;
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(controlHelp(), stdout);
            return 0;
        } else if (arg == "--unplugged") {
            options.startUnplugged = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--socket" && takeValue()) {
            options.socketPath = value;
        } else if (arg == "--control" && takeValue()) {
            options.controlPath = value;
        } else if (arg == "--rate" && takeValue()) {
            const auto rate = number(value, 1000, 1000000);
            if (!rate)
                return usageError("bad --rate");
            options.rateHz = static_cast<std::uint32_t>(*rate);
        } else if (arg == "--meter-interval" && takeValue()) {
            const auto ms = number(value, 1, 10000);
            if (!ms)
                return usageError("bad --meter-interval");
            options.meterIntervalMs = static_cast<int>(*ms);
        } else if (arg == "--versions" && takeValue()) {
            // getline fills the strings of options.versions in place and fails when the text runs
            // out, as the third one does for "A,B".
            std::stringstream in(value);
            for (std::string& v : options.versions)
                if (!std::getline(in, v, ','))
                    return usageError("--versions needs three texts separated by commas");
        } else if (arg == "--image" && takeValue()) {
            std::ifstream file(value);
            std::stringstream text;
            text << file.rdbuf();
            std::string error;
            // A file that could not be opened has had its fail bit set since the constructor; the
            // insertion above then added no text.
            if (!file)
                return usageError(std::string("cannot read ") + value);
            options.image = parseHexImage(text.str(), error);
            if (!options.image)
                return usageError(std::string(value) + ": " + error);
            // A trial load into a throwaway memory turns an unusable layout into a usage error
            // here, before a simulator is built from the image.
            if (DeviceMemory check; !check.load(*options.image))
                return usageError(std::string(value) + ": the insert parameters hold no valid effect layout");
        } else if (arg == "--print-image" && takeValue()) {
            // Just noted here, so options that follow, such as --image, still shape what is
            // printed.
            print = value;
            if (print != "hex" && print != "list")
                return usageError("--print-image takes hex or list");
        } else {
            return usageError("unknown or incomplete option " + arg);
        }
    }
    // Comes before the socket check because printing needs no socket: the simulator is built but
    // not started.
    if (!print.empty()) {
        DeviceSimulator sim(options);
        std::fputs(sim.dumpText(print == "list").c_str(), stdout);
        return 0;
    }
    if (options.socketPath.empty())
        return usageError("no device socket: give --socket or set QB318_DEVICE_SOCKET or XDG_RUNTIME_DIR");

    // Signals are taken by sigwait below, never by the device thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Must come before sim.start: new threads inherit this mask. Unblocked, a SIGTERM would end
    // the process by its default action and sim.stop would not run.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a peer that has gone then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    DeviceSimulator sim(options);
    std::string error;
    if (!sim.start(error)) {
        std::fprintf(stderr, "qb318-devsim: %s\n", error.c_str());
        return 1;
    }
    const std::string control
        = options.controlPath.empty() ? options.socketPath + ".ctl" : options.controlPath;
    // "ready" has a line of its own and is printed after start has succeeded, so a parent process
    // can wait for it before it connects.
    std::printf("qb318-devsim: device on %s, control on %s, %u Hz%s\nready\n", options.socketPath.c_str(),
        control.c_str(), options.rateHz, options.startUnplugged ? ", unplugged" : "");
    // Into a pipe stdout is fully buffered, and without the flush the parent would wait for
    // "ready" while main sleeps in sigwait.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    sim.stop();
    std::printf("qb318-devsim: stopped by signal %d\n", signal);
    return 0;
}

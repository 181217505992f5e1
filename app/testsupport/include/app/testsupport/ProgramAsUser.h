// The mixer application as an ordinary user runs it (uid 65534 where the tests run as root, the
// test's own user otherwise), in folders of that user's own (home, runtime and kernel-object
// folders, registry store, documents): the memory server and the USB driver stand-in registered
// by that user (qb318-regsvr, as an installer does), the device simulator with the demo memory
// run by that user, the program beside its effect plug-ins. The limits a system sets per user
// (the process count) bind it as they bind a person's application, where root is exempt.
// Programs: $QB318_APP, $QB318_DEVSIM, $QB318_REGSVR, the modules $QB318_MEMAPI_MODULE and
// $QB318_USBDRIVER_MODULE, the effect plug-ins in $QB318_FX_DIR, the memory $QB318_DEVSIM_IMAGE.
#pragma once

#include "testsupport/ChildProcess.h"
#include "testsupport/OtherUser.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/types.h>

namespace qb::test {

class ProgramAsUser {
public:
    explicit ProgramAsUser(const std::string& prefix);
    // Where the tests run as root, as uid (its own group) in place of 65534: a user no other
    // test runs as, whose process count only this program and its simulator make up.
    ProgramAsUser(const std::string& prefix, uid_t uid);
    ProgramAsUser(const ProgramAsUser&) = delete;
    ProgramAsUser& operator=(const ProgramAsUser&) = delete;

    // Makes the folders, copies the program and its plug-ins where the user runs them,
    // registers the servers and starts the simulator (with simulatorArgs added); false with error.
    bool prepare(std::string& error, const std::vector<std::string>& simulatorArgs = {});
    // Starts the program as the user (through command first, itself started as the user: a
    // limit set by prlimit, say) with its standard error joined to its output, QB318_REPORT=1,
    // on the X server displayVariable ("DISPLAY=:N") names, env added to its environment.
    bool start(const std::string& displayVariable, const std::vector<std::string>& command,
        const std::vector<std::string>& env, std::string& error);
    ChildProcess& program() { return program_; }
    // Lowers a limit of the running program as its user may (prlimit --pid with option, e.g.
    // "--nproc=1"); false with error.
    bool lowerLimit(const std::string& option, std::string& error);

    const OtherUser& user() const { return user_; }
    // The user's home, configuration and kernel-object folders and registry store.
    std::string home() const { return dir_.file("home"); }
    std::string configFolder() const { return dir_.file("home/.config"); }
    std::string objectFolder() const { return dir_.file("run/kobj"); }
    std::string registryFolder() const { return dir_.file("reg"); }
    // The simulator's device socket; its control socket is this with ".ctl" added.
    std::string deviceSocket() const { return dir_.file("run/device.sock"); }
    // The settings file the program reads at its start and writes at its close.
    std::string settingsFile() const { return configFolder() + "/Orvane/QB Editor/qb318_setting.xml"; }
    // Gives path (below the folders above) and everything below it to the user.
    bool giveToUser(const std::string& path, std::string& error) const;

private:
    // Runs program as the user to its end; its status, -1 when it could not run.
    int runAsUser(const std::vector<std::string>& command, std::string& output);
    std::vector<std::string> asUser(const std::vector<std::string>& command) const;

    OtherUser user_;
    TempDir dir_;
    std::vector<std::string> env_; // the user's folders, and where the copied libraries lie
    ChildProcess devsim_;
    ChildProcess program_;
    std::string app_;
};

// Sends signal to the program and waits for its end: success when it ended by itself with status
// 0, as the application does at a stop signal; else how it ended, or that it still runs.
testing::AssertionResult endsWithStatusZeroAt(ChildProcess& program, int signal);

} // namespace qb::test

// qb318-testhost: loads plug-in bundles and drives them as a host would.
//   qb318-testhost list BUNDLE...     print the factory and class records
//   qb318-testhost create BUNDLE...   create and release one instance of every class
//   qb318-testhost params BUNDLE...   instantiate, print units, parameters and value texts
//   qb318-testhost process BUNDLE...  instantiate, set up, process audio on an audio thread
//                                     with automation, save and restore state
//   qb318-testhost editor BUNDLE --png FILE [--click X,Y]...
//                                     open the editor in an X11 window and save it as PNG

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "CommandHost.h"
#include "EditorCommand.h"
#include "ExtensionCommand.h"
#include "osal/FileSizeLimit.h"
#include "sdk/base/IPtr.h"
#include "sdk/vst/SpeakerArrangementNames.h"
#include "testhost/AudioThread.h"
#include "testhost/ComponentHandler.h"
#include "testhost/FactoryListing.h"
#include "testhost/HostApplication.h"
#include "testhost/Instances.h"
#include "testhost/MemoryStream.h"
#include "testhost/PlugInstance.h"
#include "testhost/RunLoop.h"
#include "testhost/VstModule.h"
#include "version/Version.h"

namespace {

using namespace qb::testhost;
using namespace Kolvarden;
using namespace Kolvarden::Vst;

// Must stay above 1, because the automation ramp divides by kBlocks - 1. The help text in main
// spells the number out as well.
constexpr int32 kBlocks = 100;
// Serves both as the largest block announced in the setup and as the size of each block sent, so
// no block exceeds what the plug-in prepared for.
constexpr int32 kBlockSize = 512;
constexpr double kSampleRate = 48000.0;

std::string number(double value, int precision = 4)
{
    char text[64];
    *std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, precision).ptr = 0;
    return text;
}

int listCommand(VstModule& module)
{
    std::fputs(formatListing(listFactory(module.factory())).c_str(), stdout);
    return 0;
}

// Goes through all classes even after one fails, and folds the count into an exit status: three
// failures still return 1.
int createCommand(VstModule& module)
{
    int failures = 0;
    for (int32 i = 0; i < module.factory()->countClasses(); ++i) {
        InstanceReport r = createAndRelease(module.factory(), i);
        std::printf("class %d created=%s pluginBase=%s finalCount=%u%s%s\n", int(i), r.created ? "yes" : "no",
            r.hasPluginBase ? "yes" : "no", unsigned(r.finalCount),
            r.error.empty() ? "" : " error=", r.error.c_str());
        // The error text alone decides whether a class failed; the other fields of the report are
        // only printed.
        if (!r.error.empty())
            ++failures;
    }
    return failures ? 1 : 0;
}

// The host side of one session: context with a run loop, handler, and the plug-in. The
// context is the test host's plain application, or the one a host extension runs in.
struct Session {
    explicit Session(const CommandHost* outer = nullptr)
        : outer(outer)
    {
    }
    // Null when main runs the command. Otherwise borrowed, and read again on each context() or
    // loop() call, so it must outlive the Session.
    const CommandHost* outer;
    // Declared before ownLoop, whose initializer takes it; members are constructed in declaration
    // order.
    SteadyClock clock;
    IPtr<RunLoop> ownLoop = make<RunLoop>(clock);
    IPtr<HostApplication> host = make<HostApplication>();
    IPtr<ComponentHandler> handler = make<ComponentHandler>();
    std::unique_ptr<PlugInstance> plug;
    // A counted reference from queryInterface, held raw and released in the destructor; stays null
    // when the factory lacks this interface.
    IPluginFactory3* factory3 = nullptr;

    FUnknown* context() { return outer ? outer->context : static_cast<IHostApplication*>(host.get()); }
    RunLoop& loop() { return outer ? *outer->loop : *ownLoop; }

    // Brings the plug-in up in a fixed order: factory context, instance, initialize, connect,
    // handler, state sync. A failure prints its reason and returns false, leaving what was already
    // built for the destructor to take down.
    bool open(VstModule& module)
    {
        // Done before the context is handed out, so a module that asks for the run loop during
        // setHostContext or initialize can already get it. An outer host brings its own loop.
        if (!outer)
            host->setRunLoop(ownLoop.get());
        // The run loop reaches the module through the factory too, as Linux hosts offer it.
        if (module.factory()->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3))
            == kResultOk)
            factory3->setHostContext(context());
        TUID cid {};
        std::string error;
        if (!findComponentClass(module.factory(), cid))
            return fail("no component class");
        plug = PlugInstance::create(module.factory(), cid, error);
        if (!plug)
            return fail(error);
        // The short circuit keeps connect from running on a plug-in whose initialize failed; error
        // then holds the reason of whichever step stopped.
        if (!plug->initialize(context(), error) || !plug->connect(error))
            return fail(error);
        // Set before the state sync, so that anything the controller reports during the sync is
        // recorded too.
        plug->setComponentHandler(handler.get());
        if (!plug->syncComponentState(error))
            return fail(error);
        std::printf("instantiated: component and controller initialized and connected\n");
        return true;
    }
    // Returns false in every case, so that open can report and leave in one statement.
    bool fail(const std::string& why)
    {
        std::fprintf(stderr, "qb318-testhost: %s\n", why.c_str());
        return false;
    }
    // The plug-in is shut down first, while the context, handler and run loop it was given still
    // exist; the members themselves go only after this body. Commands keep their Session as a
    // local, so all this happens before main unloads the module.
    ~Session()
    {
        if (plug)
            plug->shutdown();
        if (factory3) {
            // The module stays loaded after the Session ends, so its factory must not keep a
            // pointer to a context that may go away with it. The release matters as well: a
            // reference kept here would count as left over at unload.
            factory3->setHostContext(nullptr);
            factory3->release();
        }
        if (!outer)
            host->setRunLoop(nullptr);
    }
};

std::string text128(const char16* text)
{
    return fieldText(text, 128);
}

// Fails only when the session cannot be opened; a unit or parameter whose info is refused is
// skipped and the status stays 0.
int paramsCommand(VstModule& module, const CommandHost* outer)
{
    Session session(outer);
    if (!session.open(module))
        return 1;
    IEditController* controller = session.plug->controller();
    if (IUnitInfo* units = session.plug->unitInfo()) {
        for (int32 i = 0; i < units->getUnitCount(); ++i) {
            UnitInfo info {};
            if (units->getUnitInfo(i, info) == kResultOk)
                std::printf("unit %d parent=%d name=\"%s\"\n", int(info.id), int(info.parentUnitId),
                    text128(info.name).c_str());
        }
    }
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo info {};
        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;
        // Zeroed because the result of the next call is not checked: a controller that writes
        // nothing leaves an empty text.
        String128 value {};
        // Converts the current value, which may differ from the default printed beside it.
        controller->getParamStringByValue(info.id, controller->getParamNormalized(info.id), value);
        std::printf("param %u title=\"%s\" steps=%d default=%s unit=%d flags=0x%X value=\"%s\"\n",
            unsigned(info.id), text128(info.title).c_str(), int(info.stepCount),
            number(info.defaultNormalizedValue).c_str(), int(info.unitId), unsigned(info.flags),
            text128(value).c_str());
    }
    return 0;
}

void printBuses(IComponent* component)
{
    for (MediaType type : { kAudio, kEvent })
        for (BusDirection dir : { kInput, kOutput })
            for (int32 i = 0; i < component->getBusCount(type, dir); ++i) {
                BusInfo info {};
                if (component->getBusInfo(type, dir, i, info) != kResultOk)
                    continue;
                std::printf("bus %s %s %d name=\"%s\" channels=%d", type == kAudio ? "audio" : "event",
                    dir == kInput ? "in" : "out", int(i), text128(info.name).c_str(), int(info.channelCount));
                SpeakerArrangement arr = 0;
                if (type == kAudio) {
                    IAudioProcessor* p = nullptr;
                    // A successful query adds a reference, which the release below gives back for
                    // each bus, whether or not the arrangement could be read.
                    if (component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&p))
                        == kResultOk) {
                        if (p->getBusArrangement(dir, i, arr) == kResultOk)
                            std::printf(" arrangement=%llu \"%s\" (%s)", (unsigned long long)arr,
                                getSpeakerArrangementName(arr, false), getSpeakerArrangementName(arr, true));
                        p->release();
                    }
                }
                std::printf("\n");
            }
}

// Returns 0 only if no process call failed and the state survived its round trip. The setup calls
// come before activation, and activation before processing, as VST 3 demands.
int processCommand(VstModule& module, const CommandHost* outer)
{
    Session session(outer);
    if (!session.open(module))
        return 1;
    PlugInstance& plug = *session.plug;
    IAudioProcessor* processor = plug.processor();
    if (!processor) {
        session.fail("the component processes no audio");
        return 1;
    }
    // Printed before the stereo request below, so the listing shows the buses as the plug-in came
    // up with them.
    printBuses(plug.component());
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    processor->setBusArrangements(&stereo, 1, &stereo, 1);
    // Only a probe whose answer is printed. The 32-bit setup must come second, since the last one
    // accepted is the one in force when processing starts.
    ProcessSetup setup64 { kRealtime, kSample64, kBlockSize, kSampleRate };
    std::printf("setupProcessing 64-bit: %d\n", int(processor->setupProcessing(setup64)));
    ProcessSetup setup { kRealtime, kSample32, kBlockSize, kSampleRate };
    tresult r = processor->setupProcessing(setup);
    std::printf("setupProcessing 32-bit %d samples at %s Hz: %d\n", int(kBlockSize),
        number(kSampleRate, 1).c_str(), int(r));
    if (r != kResultOk)
        return 1;
    plug.setActive(true);
    plug.setProcessing(true);

    // Automate the first parameter from 0 to 1 across the run, one point per block.
    ParameterInfo first {};
    // A controller without parameters answers with an error here; the audio then runs without
    // automation.
    bool automate = plug.controller()->getParameterInfo(0, first) == kResultOk;
    ProcessPlan plan;
    plan.setup = setup;
    plan.blocks = kBlocks;
    plan.blockSize = kBlockSize;
    // Capturing by reference works because runOnAudioThread joins its thread before it returns, so
    // these locals outlive each call.
    plan.before = [&](int32 block, AudioBuffers& in, ParameterChanges& changes, EventList&) {
        // A constant level makes the reported peak easy to read: a plug-in that passes its input
        // unchanged shows 0.2500.
        in.fill(0.25f, kBlockSize);
        // The point sits at the block's first sample. Block 0 gives 0/99 = 0, block 49 about 0.495
        // and block 99 exactly 1; the casts prevent integer division.
        if (automate)
            changes.add(first.id, 0, double(block) / double(kBlocks - 1));
        return kBlockSize;
    };
    // With full blocks throughout this is 100 * 512 = 51200 samples, about 1.07 seconds at 48 kHz.
    ProcessReport report = runOnAudioThread(processor, plan);
    std::printf("processed %d blocks (%lld samples) on the audio thread, %d failed, output peak %s\n",
        int(report.blocks), (long long)report.samples, int(report.failures), number(report.peak).c_str());
    if (automate)
        std::printf(
            "automated parameter %u \"%s\" from 0 to 1\n", unsigned(first.id), text128(first.title).c_str());
    // Undoes the two calls above in reverse: processing stops before the component is deactivated.
    plug.setProcessing(false);
    plug.setActive(false);

    IPtr<MemoryStream> saved = make<MemoryStream>();
    IPtr<MemoryStream> again = make<MemoryStream>();
    tresult got = plug.component()->getState(saved.get());
    // getState leaves the stream at its end; without the rewind, setState would find nothing to
    // read.
    saved->rewind();
    tresult set = plug.component()->setState(saved.get());
    tresult got2 = plug.component()->getState(again.get());
    // Comparing bytes means something only if all three calls succeeded. Two empty states count as
    // identical.
    bool same = got == kResultOk && set == kResultOk && got2 == kResultOk && saved->bytes() == again->bytes();
    std::printf(
        "state %zu bytes saved and restored: %s\n", saved->bytes().size(), same ? "identical" : "DIFFERENT");
    int ticks = session.loop().pumpFor(50);
    std::printf(
        "run loop: %d timer ticks in 50 ms, %d timers registered\n", ticks, session.loop().timerCount());
    std::printf("handler: %zu calls\n", session.handler->events().size());
    return report.failures == 0 && same ? 0 : 1;
}

// Fits listCommand to the signature kCommands needs; it reads only the factory, so the host goes
// unused.
int listWith(VstModule& module, const CommandHost*)
{
    return listCommand(module);
}

int createWith(VstModule& module, const CommandHost*)
{
    return createCommand(module);
}

struct Command {
    const char* name;
    int (*run)(VstModule&, const CommandHost*);
};
// Searched by both main and runBundleCommand, so a command added here is available in either.
constexpr Command kCommands[] = { { "list", listWith }, { "create", createWith }, { "params", paramsCommand },
    { "process", processCommand } };

} // namespace

// Returns 2 for an unknown name, the status usage() gives as well; the commands in the table
// return 0 or 1.
int qb::testhost::runBundleCommand(const std::string& name, VstModule& module, const CommandHost* host)
{
    for (const Command& c : kCommands)
        if (name == c.name)
            return c.run(module, host);
    return 2;
}

namespace {

int usage()
{
    std::fputs("usage: qb318-testhost <list|create|params|process> BUNDLE.vst3...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    // A write past the largest file size allowed fails and is reported, not the end of the program.
    qb::osal::failWritesPastSizeLimit();
    // Like real hosts, take the locale from the environment; modules must not depend on it.
    std::setlocale(LC_ALL, "");
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs("usage: qb318-testhost <list|create|params|process> BUNDLE.vst3...\n"
                   "  list     the factory's and each class's records\n"
                   "  create   instantiate every class and release it\n"
                   "  params   the controller's units and parameters with their texts\n"
                   "  process  set up, process 100 blocks on an audio thread, save and restore state\n",
            stdout);
        std::fputs(qb::testhost::kEditorUsage, stdout);
        std::fputs(qb::testhost::kExtensionUsage, stdout);
        return 0;
    }
    // These two parse their own arguments, without the program and command names. They are tested
    // before the argc check, so that even a bare "editor" reaches its own command.
    if (argc >= 2 && !std::strcmp(argv[1], "editor"))
        return qb::testhost::editorCommand(argc - 2, argv + 2);
    if (argc >= 2 && !std::strcmp(argv[1], "extension"))
        return qb::testhost::extensionCommand(argc - 2, argv + 2);
    if (argc < 3)
        return usage();
    // Looked up before the loop, so a mistyped command loads no module at all.
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            command = &c;
    if (!command)
        return usage();
    // Once set to 1 it stays so: a bundle that fails does not stop the later ones, and their
    // success does not hide it.
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        std::string error;
        auto module = VstModule::load(argv[i], error);
        if (!module) {
            std::fprintf(stderr, "qb318-testhost: %s\n", error.c_str());
            status = 1;
            continue;
        }
        std::printf("module %s\n", module->libraryPath().c_str());
        // With no outer host, each Session builds its own context and run loop.
        if (command->run(*module, nullptr) != 0)
            status = 1;
        // Tells a failed unload from one that worked while references to the factory remained;
        // either one makes the exit status 1.
        Kolvarden::uint32 left = 0;
        if (!module->unload(error, &left)) {
            std::fprintf(stderr, "qb318-testhost: %s\n", error.c_str());
            status = 1;
        } else if (left != 0) {
            std::fprintf(stderr, "qb318-testhost: factory still referenced (%u) at unload\n", unsigned(left));
            status = 1;
        }
    }
    return status;
}

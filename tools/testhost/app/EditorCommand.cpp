/*
 * Opens a plug-in module's editor in a window, plays mouse clicks into it and saves what it shows
 * as a PNG, printing each step on standard output. editorCommand reads the arguments, loads the
 * module and hands it to runEditorIn, then unloads it and demands that no reference to its factory
 * is left. runEditorIn takes context and run loop from an outer host or makes its own, and learns
 * that a click has taken effect from the handler's events and from changed screenshots. Teardown
 * runs against the order of creation: editor, plug-in, factory context, module.
 */
#include "EditorCommand.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "com/ComApi.h"
#include "memapi/IQBMemAPI.h"
#include "sdk/base/IPtr.h"
#include "testhost/ComponentHandler.h"
#include "testhost/EditorSession.h"
#include "testhost/HostApplication.h"
#include "testhost/PlugInstance.h"
#include "testhost/RunLoop.h"
#include "testhost/VstModule.h"
#include "testhost/testsupport/DeviceLinkHost.h"

namespace qb::testhost {

using namespace Kolvarden;
using namespace Kolvarden::Vst;
using qb::test::DeviceLinkHost;
using qb::test::DeviceLinkHostOptions;

const char* const kEditorUsage
    = "usage: qb318-testhost editor BUNDLE.vst3 --png FILE [--click X,Y]... [--memory-server]\n"
      "  opens the module's editor embedded in a window on $DISPLAY (under xvfb-run when there is\n"
      "  no display), clicks into it at each X,Y (editor pixels) and saves it as a PNG; a\n"
      "  device-linked module gets the host extension's service with a fake memory server\n"
      "  --memory-server  the service hands out the memory server registered in the registry\n"
      "                   store instead, opened on the device it finds\n";

namespace {

// Limit for each wait on the editor. The results of the waits are not looked at, so a click that
// changes nothing costs time but is no failure.
constexpr int kSettleMs = 5000;

// Accepts exactly "X,Y": "12" fails for want of a comma and "12,34x" because text is left over.
// from_chars takes a minus sign but no spaces or plus sign. x may already be set when the result
// is false.
bool parsePoint(const char* text, int& x, int& y)
{
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, x);
    if (ec != std::errc() || p == end || *p != ',')
        return false;
    auto [q, ec2] = std::from_chars(p + 1, end, y);
    return ec2 == std::errc() && q == end;
}

// The mask drops the top byte, so only the colour counts. An image without pixels is black too,
// which keeps the wait for the first paint going.
bool allBlack(const qb::draw::Image& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                return false;
    return true;
}

// The sizes are compared first so that memcmp stays inside both rows. Rows are compared one at a
// time, four bytes per pixel, so they need not lie next to each other in memory.
bool sameImage(const qb::draw::Image& a, const qb::draw::Image& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

// to_chars ignores the locale, so the output always has a decimal point: 0.5 gives "0.5000". It
// writes no terminator, hence the byte kept back for the 0.
std::string number(double v)
{
    char text[32];
    *std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, 4).ptr = 0;
    return text;
}

// The registered memory server, initialized and opened on the device; null when it cannot be
// made (the reason goes to stderr).
IQBMemAPI* registeredMemoryServer()
{
    void* object = nullptr;
    if (CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IQBMemAPI, &object) != S_OK
        || object == nullptr) {
        std::fprintf(stderr, "qb318-testhost: no memory server is registered\n");
        return nullptr;
    }
    auto* server = static_cast<IQBMemAPI*>(object);
    // Finding no device is only reported; the server is still returned. openDevice is not tried
    // when initialize has failed.
    if (server->initialize() != S_OK || server->openDevice() != S_OK)
        std::fprintf(stderr, "qb318-testhost: the memory server found no device; it holds the defaults\n");
    return server;
}

} // namespace

int runEditorIn(VstModule& module, const std::string& png, const std::vector<std::pair<int, int>>& clicks,
    const CommandHost* outer, bool registeredServer)
{
    // Inside the extension's host the command uses that host; on its own it offers the
    // extension's service with a fake memory server unless the registered one is asked for, so
    // that device-linked modules (which need it) open too.
    std::optional<DeviceLinkHost> own;
    // Owns the handler made for an outer host; handler is just a plain pointer to it or to the one
    // inside own.
    IPtr<ComponentHandler> outerHandler;
    RunLoop* loop = nullptr;
    ComponentHandler* handler = nullptr;
    FUnknown* context = nullptr;
    if (outer) {
        outerHandler = make<ComponentHandler>();
        handler = outerHandler.get();
        loop = outer->loop;
        context = outer->context;
    } else {
        own.emplace(DeviceLinkHostOptions { .manualClock = false });
        if (registeredServer)
            own->service().setServerFactory(&registeredMemoryServer);
        loop = &own->runLoop();
        handler = &own->handler();
        context = static_cast<IHostApplication*>(own->context());
    }
    IPluginFactory3* factory3 = nullptr;
    // Optional: a factory without this interface leaves factory3 null. The context is set before
    // the first instance is created, and the reference gained here is given back at the end.
    if (module.factory()->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3))
        == kResultOk)
        factory3->setHostContext(context);
    int status = 0;
    {
        std::string error;
        TUID cid {};
        std::unique_ptr<PlugInstance> plug;
        // Each step runs only if the one before succeeded and leaves its reason in error, which is
        // why the failing branches are empty.
        if (!findComponentClass(module.factory(), cid))
            error = "no component class";
        else if (!(plug = PlugInstance::create(module.factory(), cid, error)))
            ;
        else if (!plug->initialize(context, error) || !plug->connect(error))
            ;
        else {
            plug->setComponentHandler(handler);
            // A failed state sync does not keep the editor from opening: its error text is
            // cleared, since a non-empty error would stop the next step.
            plug->syncComponentState(error);
            error.clear();
        }
        std::unique_ptr<EditorSession> editor;
        if (error.empty())
            editor = EditorSession::open(plug->controller(), *loop, error);
        // Reached with no editor either because an earlier step failed or because open did; error
        // holds the reason in both cases.
        if (!editor) {
            status = fail(error);
        } else {
            for (const ViewRect& r : editor->plugFrame().resizes())
                std::printf("resizeView %dx%d\n", int(r.getWidth()), int(r.getHeight()));
            // The first paint: the window is no longer plain black.
            editor->pumpUntil([&] { return !allBlack(editor->screenshot()); }, kSettleMs);
            for (auto [x, y] : clicks) {
                // Event count and picture are taken before the click. Events pile up over all
                // clicks, so only a count above this one shows that the click caused something.
                const size_t before = handler->events().size();
                qb::draw::Image shown = editor->screenshot();
                editor->click(x, y);
                // Waits for a new event and for edits to be closed, so the next click does not
                // fall into an edit still under way.
                editor->pumpUntil(
                    [&] { return handler->events().size() > before && handler->openEdits() == 0; },
                    kSettleMs);
                // The repaint may come later than the edit, so the picture is waited for
                // separately.
                editor->pumpUntil([&] { return !sameImage(editor->screenshot(), shown); }, kSettleMs);
                std::printf("click %d,%d\n", x, y);
            }
            // Printed after the last click, for all clicks together; calls other than these three
            // are left out.
            for (const HandlerEvent& e : handler->events()) {
                if (e.call == HandlerCall::PerformEdit)
                    std::printf("handler: %s %lld %s\n", handlerCallName(e.call), (long long)e.id,
                        number(e.value).c_str());
                else if (e.call == HandlerCall::BeginEdit || e.call == HandlerCall::EndEdit)
                    std::printf("handler: %s %lld\n", handlerCallName(e.call), (long long)e.id);
            }
            qb::draw::Image shot = editor->screenshot();
            std::string writeError;
            if (shot.isNull()) {
                status = fail("could not write " + png + ": the editor showed nothing.");
            } else if (!shot.writePng(png, &writeError)) {
                status = fail(writeError);
            } else {
                std::printf("screenshot %s %dx%d\n", png.c_str(), int(shot.width()), int(shot.height()));
            }
        }
        // The view comes from the plug-in's controller, so it has to go before the plug-in shuts
        // down.
        editor.reset();
        if (plug)
            plug->shutdown();
    }
    // The factory must let go of the context before own is destroyed on return, or it would keep a
    // dangling pointer. Without the release, the reference count at unload could not reach zero.
    if (factory3) {
        factory3->setHostContext(nullptr);
        factory3->release();
    }
    return status;
}

int editorCommand(int argc, char** argv)
{
    std::string bundle;
    std::string png;
    std::vector<std::pair<int, int>> clicks;
    bool registeredServer = false;
    // Starts at 0: argv holds only the command's own arguments, without a program name in front.
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--memory-server")) {
            registeredServer = true;
        } else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
            png = argv[++i];
        } else if (!std::strcmp(argv[i], "--click") && i + 1 < argc) {
            int x = 0, y = 0;
            if (!parsePoint(argv[++i], x, y))
                return fail(std::string("not a point: ") + argv[i]);
            clicks.emplace_back(x, y);
        } else if (bundle.empty() && argv[i][0] != '-') {
            // Only the first bare word is the bundle; a second one, like an unknown option, ends
            // in the usage text and status 2.
            bundle = argv[i];
        } else {
            std::fputs(kEditorUsage, stderr);
            return 2;
        }
    }
    if (bundle.empty() || png.empty()) {
        std::fputs(kEditorUsage, stderr);
        return 2;
    }
    std::string error;
    auto module = VstModule::load(bundle, error);
    if (!module)
        return fail(error);
    std::printf("module %s\n", module->libraryPath().c_str());
    int status = runEditorIn(*module, png, clicks, nullptr, registeredServer);
    uint32 left = 0;
    // A leaked factory reference turns the run into a failure even if the screenshot was saved.
    if (!module->unload(error, &left))
        status = fail(error);
    else if (left != 0)
        status = fail("factory still referenced (" + std::to_string(left) + ") at unload");
    return status;
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "qb318-testhost: %s\n", why.c_str());
    return 1;
}

} // namespace qb::testhost

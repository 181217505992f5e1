#include "ExtensionCommand.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandHost.h"
#include "EditorCommand.h"
#include "sdk/vst/IRunLoop.h"
#include "testhost/ExtensionHost.h"
#include "testhost/HostValue.h"
#include "text/Utf.h"

namespace qb::testhost {

using namespace Kolvarden;

const char* const kExtensionUsage
    = "usage: qb318-testhost extension EXTENSION.so [--idle-ms N] [--png-dir DIR] [--host NAME --version "
      "TEXT] [--log]\n"
      "                                [COMMAND BUNDLE.vst3...]\n"
      "  loads the host extension module, starts it and pumps the host's idle calls for N ms (default\n"
      "  3000); then runs COMMAND (list, create, params, process, or editor, which saves DIR/NAME.png)\n"
      "  on each bundle inside that host, whose effects reach the device through the extension;\n"
      "  --log prints the host's call log (idle calls left out); --project FILE opens a saved host\n"
      "  project instead of a new one, --save-project FILE saves the current one at the end\n"
      "usage: qb318-testhost extension EXTENSION.so [options] hwsetup\n"
      "  opens the extension's hardware-setup window and lists its values: name, id, value, text\n"
      "  and the option texts of list values\n";

namespace {

// The host's idle calls, on the run loop's timer.
class IdleTimer : public HostObject<ITimerHandler> {
public:
    explicit IdleTimer(ExtensionHost& host)
        : host_(host)
    {
    }
    void onTimer() override { host_.pumpIdle(); }

private:
    ExtensionHost& host_;
};

constexpr uint64 kIdlePeriodMs = 10;

int fail(const std::string& why)
{
    std::fprintf(stderr, "qb318-testhost: %s\n", why.c_str());
    return 1;
}

std::string bundleStem(const std::string& bundle)
{
    std::filesystem::path p(bundle);
    if (!p.has_filename())
        p = p.parent_path();
    return p.stem().string();
}

// The value names the skin's controls of a template bind, its own and its sub-views'.
void valueNames(SkinService& skin, const XmlElement& element, std::vector<std::string>& names)
{
    const std::string value = element.attribute("value");
    if (!value.empty() && std::find(names.begin(), names.end(), value) == names.end())
        names.push_back(value);
    const std::string sub = element.attribute("template");
    if (!sub.empty())
        if (const XmlElement* t = skin.templateOf(sub))
            valueNames(skin, *t, names);
    for (const XmlElement& child : element.children)
        valueNames(skin, child, names);
}

std::string quotedText(const std::u16string& text)
{
    return "\"" + qb::text::utf16ToUtf8(text) + "\"";
}

int listHardwareSetup(ExtensionHost& host, RunLoop& loop)
{
    host.actions().fire("Devices", "Audio Hardware Setup    ", false);
    SkinWindow* window = nullptr;
    loop.pumpFor(5000, [&] {
        for (SkinWindow* w : host.skin().windows())
            if (w->templateName() == "AudioHardwareSetupPanel")
                window = w;
        return window != nullptr;
    });
    const XmlElement* panel = host.skin().templateOf("AudioHardwareSetupPanel");
    if (!window || !panel)
        return fail("the hardware-setup window did not open (is the device there?)");
    std::printf("window \"%s\"\n", window->title().c_str());
    void* obj = nullptr;
    if (window->controller()->queryInterface(IPlugController::iid, &obj) != kResultOk)
        return fail("the window has no controller");
    auto controller = IPtr<IPlugController>::adopt(static_cast<IPlugController*>(obj));
    std::vector<std::string> names;
    valueNames(host.skin(), *panel, names);
    for (const std::string& name : names) {
        IHostValue* value = nullptr;
        if (controller->getValueByName(name.c_str(), &value) != kResultOk || !value) {
            std::printf("value %s: none\n", name.c_str());
            continue;
        }
        auto* hostValue = dynamic_cast<HostValue*>(value);
        char16 text[257] = {};
        value->getValueText(text, 257);
        std::printf("value %s id=%d value=%d text=%s", name.c_str(), int(value->getId()),
            int(value->getValue()), quotedText(text).c_str());
        if (hostValue && !hostValue->texts().empty()) {
            std::printf(" options=");
            const auto options = hostValue->texts();
            for (size_t i = 0; i < options.size(); ++i)
                std::printf("%s%s", i ? "," : "", quotedText(options[i]).c_str());
        }
        if (hostValue && hostValue->matrixDef()) {
            for (int32 row = 0; row < hostValue->getRowCount(); ++row) {
                const auto state = hostValue->cellState(row, "state");
                std::printf(" row%d=[%s %s %s]", int(row), state && *state ? "x" : "-",
                    quotedText(hostValue->cellText(row, "name").value_or(u"")).c_str(),
                    quotedText(hostValue->cellText(row, "value").value_or(u"")).c_str());
            }
        }
        std::printf("\n");
    }
    return 0;
}

void printDevices(ExtensionHost& host)
{
    std::string names;
    for (const std::string& name : host.devices().deviceNames())
        names += " \"" + name + "\"";
    std::printf("host devices:%s\n", names.c_str());
}

} // namespace

int extensionCommand(int argc, char** argv)
{
    std::string extension;
    std::string command;
    std::string pngDir = ".";
    std::string hostName;
    bool printLog = false;
    std::string projectIn;
    std::string projectOut;
    std::string versionText;
    uint64 idleMs = 3000;
    std::vector<std::string> bundles;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--idle-ms" && i + 1 < argc) {
            const char* t = argv[++i];
            if (std::from_chars(t, t + std::strlen(t), idleMs).ec != std::errc())
                return fail("not a number: " + std::string(t));
        } else if (a == "--png-dir" && i + 1 < argc) {
            pngDir = argv[++i];
        } else if (a == "--project" && i + 1 < argc) {
            projectIn = argv[++i];
        } else if (a == "--save-project" && i + 1 < argc) {
            projectOut = argv[++i];
        } else if (a == "--log") {
            printLog = true;
        } else if (a == "--host" && i + 1 < argc) {
            hostName = argv[++i];
        } else if (a == "--version" && i + 1 < argc) {
            versionText = argv[++i];
        } else if (extension.empty()) {
            extension = a;
        } else if (command.empty()) {
            command = a;
        } else {
            bundles.push_back(a);
        }
    }
    if (extension.empty() || (!command.empty() && command != "hwsetup" && bundles.empty())) {
        std::fputs(kExtensionUsage, stderr);
        return 2;
    }

    int status = 0;
    ExtensionHost host;
    if (!hostName.empty())
        host.context().setHostName(hostName);
    if (!versionText.empty())
        host.context().setVersionText(versionText);
    // The run loop first: modules take it when they are loaded.
    SteadyClock clock;
    IPtr<RunLoop> loop = make<RunLoop>(clock);
    host.context().application().setRunLoop(loop.get());
    std::string error;
    if (!host.loadExtension(extension, error))
        return fail(error);
    for (const std::string& bundle : bundles)
        if (!host.loadBundle(bundle, error))
            return fail(error);
    std::printf("extension %s: %zu classes\n", extension.c_str(), host.classes().size());

    IPtr<IdleTimer> idle = make<IdleTimer>(host);
    loop->registerTimer(idle, kIdlePeriodMs);
    const bool started = host.startServices(error);
    std::printf("initialize: %s\n", started ? "0" : ("refused: " + error).c_str());
    if (started) {
        // The host opens its project once the extension runs.
        HostProject* project = nullptr;
        if (!projectIn.empty()) {
            project = host.openProject("project", projectIn);
            std::printf("project %s: %s\n", projectIn.c_str(), project ? "opened" : "cannot be read");
        } else {
            project = host.newProject("project");
        }
        loop->pumpFor(idleMs);
        printDevices(host);
        for (SkinWindow* w : host.skin().windows())
            std::printf("window %s \"%s\"\n", w->templateName().c_str(), w->title().c_str());
        CommandHost inside { static_cast<IZRPXHostAccess*>(&host.context()), loop.get() };
        if (command == "hwsetup")
            status = listHardwareSetup(host, *loop);
        for (const std::string& bundle : bundles) {
            std::string why;
            auto module = VstModule::load(bundle, why);
            if (!module) {
                status = fail(why);
                continue;
            }
            std::printf("module %s\n", module->libraryPath().c_str());
            int result = 0;
            if (command == "editor")
                result = runEditorIn(*module, pngDir + "/" + bundleStem(bundle) + ".png", {}, &inside);
            else
                result = runBundleCommand(command, *module, &inside);
            if (result == 2) {
                std::fputs(kExtensionUsage, stderr);
                return 2;
            }
            status = result != 0 ? 1 : status;
            module->unload(why);
        }
    } else {
        status = 1;
    }
    if (started && !projectOut.empty()) {
        const bool saved = host.currentProject() && host.saveProject(host.currentProject(), projectOut);
        std::printf("project saved to %s: %s\n", projectOut.c_str(), saved ? "yes" : "no");
        status = saved ? status : 1;
    }
    const bool stopped = host.stopServices();
    std::printf("terminate: %s\n", stopped ? "0" : "refused");
    loop->unregisterTimer(idle);
    host.context().application().setRunLoop(nullptr);
    if (printLog)
        for (const std::string& line : host.log().lines())
            if (line.find(".onIdle") == std::string::npos)
                std::printf("log: %s\n", line.c_str());
    return stopped ? status : 1;
}

} // namespace qb::testhost

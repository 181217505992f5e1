/*
 * Runs a plug-in host around one extension module and then carries out a command inside it:
 * listing the hardware-setup window, drawing pictures, answering requests from stdin, or running a
 * bundle command. The entry function parses the arguments, loads the modules, starts the services
 * and hands the work to one of the helpers. Nothing here uses a second thread of its own: the
 * extension's idle calls come from a timer on the run loop, so device values, panes and windows
 * change only while that loop is pumped. The helpers therefore follow one pattern: set a value,
 * pump until the effect shows, then read or draw. The session mode does the same for a client
 * process and keeps at most one effect editor open between requests.
 */
#include "ExtensionCommand.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "CommandHost.h"
#include "EditorCommand.h"
#include "extension/IPlugController2.h"
#include "sdk/vst/IRunLoop.h"
#include "testhost/EditorSession.h"
#include "testhost/EffectWindow.h"
#include "testhost/ExtensionHost.h"
#include "testhost/HostValue.h"
#include "testhost/SkinPainter.h"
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
      "  and the option texts of list values\n"
      "usage: qb318-testhost extension EXTENSION.so [options] screens BUNDLE.vst3...\n"
      "  with the device's four inputs as mixer channels, inserts the channel strip on the first\n"
      "  and an amp on the second, and draws the hardware-setup window, the first channel's pane\n"
      "  and the reverb's, the strip's and the amp's windows, each sized to its editor (drawn on\n"
      "  $DISPLAY when there is one), into DIR/extension-*.png\n"
      "usage: qb318-testhost extension EXTENSION.so [options] session [BUNDLE.vst3...]\n"
      "  with the device's four inputs as mixer channels, says \"ready\" once their panes show and\n"
      "  answers requests on stdin, each with \"ok\" or \"error: ...\": set N NAME V and wait N NAME V\n"
      "  (input N's pane value), hwsetup NAME V, editor TITLE-END (opens the editor of that effect\n"
      "  window in an X window of the DAW, which hands it the keys it gets; says \"editor XID TITLE\"),\n"
      "  live (until the editor moves by itself), close-editor, wait-close (until the extension\n"
      "  closed the editor's window), panes (until the device's panes show again),\n"
      "  picture pane N FILE | editor FILE | view FILE | hwsetup FILE (view: the editor alone),\n"
      "  panes shown|gone (until the inputs' panes show, or none does), save FILE (the project), quit\n";

namespace {

// The host's idle calls, on the run loop's timer.
class IdleTimer : public HostObject<ITimerHandler> {
public:
    // Keeps only a reference, so the host must outlive the timer; extensionCommand declares the
    // host first and unregisters the timer before it returns.
    explicit IdleTimer(ExtensionHost& host)
        : host_(host)
    {
    }
    void onTimer() override { host_.pumpIdle(); }

private:
    ExtensionHost& host_;
};

// Also the slice for which a session pumps the loop between two looks at stdin.
constexpr uint64 kIdlePeriodMs = 10;

std::string bundleStem(const std::string& bundle)
{
    std::filesystem::path p(bundle);
    // A path written with a trailing slash has an empty file name, so the slash is dropped first:
    // "/x/Amp.vst3/" becomes "/x/Amp.vst3" and gives "Amp". Without this step the stem would be
    // empty and the picture would be named just ".png".
    if (!p.has_filename())
        p = p.parent_path();
    return p.stem().string();
}

// The value names the skin's controls of a template bind, its own and its sub-views'.
void valueNames(SkinService& skin, const XmlElement& element, std::vector<std::string>& names)
{
    const std::string value = element.attribute("value");
    // A name bound by several controls is kept once, at its first place, so the list printed from
    // it follows the order of the template.
    if (!value.empty() && std::find(names.begin(), names.end(), value) == names.end())
        names.push_back(value);
    // A sub-view refers to another template by name, and that template's names come before those
    // of the element's own children. A name the skin does not know is passed over.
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

// The newest open window built from the template, after pumping up to 5 s for it.
SkinWindow* waitForWindow(ExtensionHost& host, RunLoop& loop, const std::function<bool(SkinWindow*)>& which)
{
    // The loop over the windows does not stop at a match, so the last matching one in the list
    // wins. The pump ends as soon as a pass has found one; after 5 s without a match the result is
    // null, which callers must check.
    SkinWindow* window = nullptr;
    loop.pumpFor(5000, [&] {
        for (SkinWindow* w : host.skin().windows())
            if (which(w))
                window = w;
        return window != nullptr;
    });
    return window;
}

// The value of that name in a window's controller, or null.
IHostValue* windowValue(SkinWindow* window, const std::string& name)
{
    void* obj = nullptr;
    if (!window->controller()
        || window->controller()->queryInterface(IPlugController::iid, &obj) != kResultOk)
        return nullptr;
    // The query returned a reference of its own; adopting it lets go of that reference on every
    // way out. The value handed back is used by the callers without being released, and only while
    // the window is there.
    auto controller = IPtr<IPlugController>::adopt(static_cast<IPlugController*>(obj));
    IHostValue* value = nullptr;
    return controller->getValueByName(name.c_str(), &value) == kResultOk ? value : nullptr;
}

// The hardware-setup window once every option list it shows has its texts: some (the reverb
// time's) are read by the extension's idle calls after the window opened.
SkinWindow* openHardwareSetup(ExtensionHost& host, RunLoop& loop)
{
    host.actions().fire("Devices", "Audio Hardware Setup    ", false);
    SkinWindow* window = waitForWindow(
        host, loop, [](SkinWindow* w) { return w->templateName() == "AudioHardwareSetupPanel"; });
    const XmlElement* panel = host.skin().templateOf("AudioHardwareSetupPanel");
    // Without the template there are no names to wait for, so the window is returned at once; it
    // is null when it did not open.
    if (!window || !panel)
        return window;
    std::vector<std::string> names;
    valueNames(host.skin(), *panel, names);
    // Only a text list that still has no texts holds up the wait. A name without a value, a value
    // of another class and a value of another kind all count as ready. The result of the pump is
    // not looked at: after 5 s the window is returned even if a list is still empty, so callers
    // cannot take the texts for granted.
    loop.pumpFor(5000, [&] {
        return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            auto* v = dynamic_cast<HostValue*>(windowValue(window, name));
            return !v || v->kind() != HostValue::Kind::TextList || !v->texts().empty();
        });
    });
    return window;
}

int listHardwareSetup(ExtensionHost& host, RunLoop& loop)
{
    SkinWindow* window = openHardwareSetup(host, loop);
    const XmlElement* panel = host.skin().templateOf("AudioHardwareSetupPanel");
    if (!window || !panel)
        return fail("the hardware-setup window did not open (is the device there?)");
    std::printf("window \"%s\"\n", window->title().c_str());
    std::vector<std::string> names;
    valueNames(host.skin(), *panel, names);
    for (const std::string& name : names) {
        IHostValue* value = windowValue(window, name);
        // A control may bind a name the controller does not have; it gets a line of its own, so
        // the output has one line for each name in the template.
        if (!value) {
            std::printf("value %s: none\n", name.c_str());
            continue;
        }
        auto* hostValue = dynamic_cast<HostValue*>(value);
        // Room for 256 characters and the closing zero. The size passed along counts 16-bit units,
        // not bytes, and the zeroed array reads as empty text if the call writes nothing.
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
        // A value with a matrix also prints its rows, such as row0=[x "A" "B"]. The mark is x only
        // when the row's state cell exists and is not zero, and a missing text cell prints as "".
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

bool savePicture(const qb::draw::Image& image, const std::string& path, const std::string& why)
{
    // A null image means the painter failed and left its reason in the text passed as the last
    // argument. A failed write reports its own error instead, so the two causes can be told apart.
    if (image.isNull()) {
        fail("cannot draw " + path + ": " + why);
        return false;
    }
    std::string error;
    if (!image.writePng(path, &error)) {
        fail(error);
        return false;
    }
    std::printf("screenshot %s %dx%d\n", path.c_str(), int(image.width()), int(image.height()));
    return true;
}

// A pane value of the channel set as a user sets it.
bool setPaneValue(HostChannel* channel, const char* name, int32 value)
{
    IPlugController* controller = channel->getPaneController();
    IHostValue* v = nullptr;
    if (!controller || controller->getValueByName(name, &v) != kResultOk || !v)
        return false;
    // Returning true means only that the value was handed to the pane's controller. The change may
    // show later, once the loop has been pumped, which is why callers that depend on it wait with
    // pumpUntil and paneValueOf.
    v->setValue(value, true);
    return true;
}

// The template of the channel's pane: the newest pane built with the channel's controller.
std::string paneTemplateOf(ExtensionHost& host, HostChannel* channel)
{
    // Panes are matched by the address of their IPlugController interface. An object can have
    // different addresses for different interfaces, so the pane's controller is queried for the
    // same interface before the two pointers are compared.
    IPlugController* controller = channel->getPaneController();
    const auto& panes = host.skin().panes();
    for (auto it = panes.rbegin(); it != panes.rend(); ++it) {
        void* obj = nullptr;
        if (it->controller && it->controller->queryInterface(IPlugController::iid, &obj) == kResultOk) {
            // Only the address is needed from here on and the pane still holds its controller, so
            // the reference from the query can go before the comparison.
            static_cast<IPlugController*>(obj)->release();
            if (obj == controller)
                return it->templateName;
        }
    }
    return {};
}

// A pane value of the channel as the pane shows it.
std::optional<int32> paneValueOf(HostChannel* channel, const char* name)
{
    IPlugController* controller = channel->getPaneController();
    IHostValue* v = nullptr;
    // No pane, no such value and a null value all give an empty result, which differs from a value
    // of 0. Compared with a number it is unequal, so a wait for a value simply goes on while the
    // pane is not there yet.
    if (!controller || controller->getValueByName(name, &v) != kResultOk || !v)
        return std::nullopt;
    return v->getValue();
}

// The pane of the channel as its mixer strip shows it, headed by the channel's name.
qb::draw::Image panePicture(ExtensionHost& host, HostChannel* channel, std::string& error)
{
    return paintSkinTemplate(host.skin(), paneTemplateOf(host, channel), channel->getPaneController(), {},
        error, { {}, { { "channel", channel->name() } } });
}

constexpr uint64 kSessionWaitMs = 30000; // several processes share a loaded machine

bool pumpUntil(RunLoop& loop, const std::function<bool()>& until)
{
    // The condition is asked once more after the pump, and that answer is the result. It must
    // therefore bear being called again after it has held, and a change at the very end of the
    // wait still counts.
    loop.pumpFor(kSessionWaitMs, until);
    return until();
}

bool samePixels(const qb::draw::Image& a, const qb::draw::Image& b)
{
    // The sizes must agree before the rows are compared, because the comparison reads as many
    // pixels from b's row as a is wide.
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int32 y = 0; y < a.height(); ++y)
        if (!std::equal(a.row(y), a.row(y) + a.width(), b.row(y)))
            return false;
    return true;
}

// The effect window whose title ends in `suffix`, once it is open.
SkinWindow* effectWindow(ExtensionHost& host, RunLoop& loop, const std::string& suffix)
{
    // The template name has to begin with the given prefix and the title has to end in the suffix.
    // The length check comes first because the subtraction would wrap around for a title shorter
    // than the suffix. A suffix with a leading space is exact about numbers: " 1" matches "Amp 1"
    // but not "Amp 11".
    return waitForWindow(host, loop, [&](SkinWindow* w) {
        const std::string& t = w->title();
        return w->templateName().rfind("OrvaneVstEditor", 0) == 0 && t.size() >= suffix.size()
            && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}

// The effect window's editor in a host window of its own on $DISPLAY, once it has drawn; the
// effect window is sized to it. Null with a reason.
std::unique_ptr<EditorSession> openEditorIn(
    ExtensionHost& host, SkinWindow* window, RunLoop& loop, std::string& error)
{
    // The session belongs to the caller: drawEffectWindow lets it go after one picture, while a
    // session request moves it into the effect window.
    auto editor = openEffectEditor(*window, loop, error);
    if (!editor) {
        error = "the effect's editor did not open: " + error;
        return nullptr;
    }
    const ViewRect size = editor->size();
    fitToEditor(host.skin(), *window, size.getWidth(), size.getHeight());
    // Input sent before the first drawing would reach an empty window.
    const bool drawn = editor->pumpUntil(
        [&] {
            // Looks at every fourth pixel of every fourth row, one in sixteen, which keeps the
            // repeated check cheap. The mask drops the top eight bits, so 0xFF000000 counts as not
            // drawn yet and 0xFF000001 as drawn.
            const qb::draw::Image shot = editor->screenshot();
            for (int32 y = 0; y < shot.height(); y += 4)
                for (int32 x = 0; x < shot.width(); x += 4)
                    if ((shot.pixel(x, y) & 0xFFFFFFu) != 0)
                        return true;
            return false;
        },
        int(kSessionWaitMs));
    if (!drawn) {
        error = "the effect's editor drew nothing";
        return nullptr;
    }
    return editor;
}

// Until the host's idle calls have handed the device's latest values to the effects twice
// over and the editor has drawn all that changed.
bool settleEditor(ExtensionHost& host, EditorSession& editor)
{
    // The count is taken before the wait starts, so rounds that are already over do not count:
    // called at 7, the wait needs 9.
    const int rounds = host.idle().rounds();
    return editor.settle([&] { return host.idle().rounds() >= rounds + 2; }, int(kSessionWaitMs));
}

// Draws the effect window (its title ends in `suffix`) with the effect's editor, once the
// editor has drawn what the device holds.
bool drawEffectWindow(ExtensionHost& host, RunLoop& loop, const std::string& suffix, const std::string& png)
{
    SkinWindow* effect = effectWindow(host, loop, suffix);
    if (!effect) {
        fail("the effect window \"..." + suffix + "\" did not open");
        return false;
    }
    std::printf("effect window %s \"%s\"\n", effect->templateName().c_str(), effect->title().c_str());
    std::string error;
    std::unique_ptr<EditorSession> editor;
    // Without a display the window is still drawn, with an empty image in place of the editor.
    // With a display, an editor that fails to open is an error and no picture is written.
    if (!std::getenv("DISPLAY"))
        std::printf("no display: the effect window is drawn without its editor\n");
    else if (!(editor = openEditorIn(host, effect, loop, error))) {
        fail(error);
        return false;
    }
    // The result is ignored here: an editor that does not settle in time is drawn as it stands,
    // whereas the session's picture request refuses it.
    if (editor)
        settleEditor(host, *editor);
    // The error text is passed by reference to both calls. The painter fills it while the first
    // argument is worked out, so savePicture already sees the reason when the image is null.
    return savePicture(
        paintEffectWindow(host.skin(), *effect, editor ? editor->screenshot() : qb::draw::Image(), error),
        png, error);
}

// A picture that fails sets the status to 1 and the rest are still tried; only a missing setup
// window or a first input without a pane ends the run early. The list needs at least two inputs,
// and extensionCommand adds four for this command.
int drawScreens(
    ExtensionHost& host, RunLoop& loop, const std::vector<HostChannel*>& inputs, const std::string& dir)
{
    int status = 0;
    std::string error;
    SkinWindow* setup = openHardwareSetup(host, loop);
    if (!setup)
        return fail("the hardware-setup window did not open (is the device there?)");
    if (!savePicture(paintSkinTemplate(host.skin(), setup->templateName(), setup->controller(), {}, error),
            dir + "/extension-hwsetup.png", error))
        status = 1;
    // The reverb's window from the setup window's edit switch.
    if (IHostValue* edit = windowValue(setup, "eButton"))
        edit->setValue(1, true);
    // If the setup window has no edit switch, nothing is reported for that alone; the wait for the
    // reverb's window then runs out and fails here.
    if (!drawEffectWindow(host, loop, "LUM-Q", dir + "/extension-reverb.png"))
        status = 1;
    setup->close();

    // A channel strip after the first input's fader.
    HostChannel* channel = inputs.front();
    // The first value set also serves as the check that the pane is there at all.
    if (!setPaneValue(channel, "insertMode", 1))
        return fail("the first input has no pane");
    // The pane has to show the new mode before it is drawn. The result is not checked, so when the
    // time runs out the picture shows whatever the pane holds then.
    pumpUntil(loop, [&] { return paneValueOf(channel, "insertMode") == 1; });
    if (!savePicture(panePicture(host, channel, error), dir + "/extension-pane.png", error))
        status = 1;
    setPaneValue(channel, "editInsert", 1);
    if (!drawEffectWindow(host, loop, " 1", dir + "/extension-effect.png"))
        status = 1;
    // An amp before the fader of the second input.
    HostChannel* second = inputs.at(1);
    // The three steps build on each other: the insert, then its effect type, then its editor. Each
    // of the first two is waited for before the next is sent, so that the editor opens on the
    // chosen effect.
    setPaneValue(second, "insertMode", 2);
    pumpUntil(loop, [&] { return paneValueOf(second, "insertMode") == 2; });
    setPaneValue(second, "effectType", 1);
    pumpUntil(loop, [&] { return paneValueOf(second, "effectType") == 1; });
    setPaneValue(second, "editInsert", 1);
    if (!drawEffectWindow(host, loop, " 2", dir + "/extension-amp.png"))
        status = 1;
    return status;
}

// Asks for more than a pane controller: the controller must also offer IPlugController2 and report
// the feature. A pane that exists but does not report it counts as not shown.
bool insertsShown(HostChannel* channel)
{
    void* obj = nullptr;
    IPlugController* controller = channel->getPaneController();
    if (!controller || controller->queryInterface(IPlugController2::iid, &obj) != kResultOk)
        return false;
    auto features = IPtr<IPlugController2>::adopt(static_cast<IPlugController2*>(obj));
    return features->hasFeature("showInserts") == kResultOk;
}

// The host driven line by line from stdin, for a program that plays the user in another
// process: each request is answered by lines ending in "ok" or "error: ...".
class Session {
public:
    // Holds references to the host and the loop and copies the list of channel pointers, so the
    // host, the loop and the channels must outlive the session.
    Session(ExtensionHost& host, RunLoop& loop, const std::vector<HostChannel*>& inputs)
        : host_(host)
        , loop_(loop)
        , inputs_(inputs)
    {
    }

    // The first line tells the client whether the panes came. Even after the error the loop goes
    // on and answers requests, so the client can still ask for the panes again or quit.
    int run()
    {
        say(pumpUntil(loop_, [&] { return panesShown(); }) ? "ready"
                                                           : "error: the device's panes did not come");
        std::string pending;
        while (!quit_) {
            // The loop is pumped for 10 ms and stdin is then polled without waiting, so the
            // extension's idle calls go on while the client is silent. A blocking read would stop
            // them.
            loop_.pumpFor(kIdlePeriodMs);
            pollfd in { STDIN_FILENO, POLLIN, 0 };
            if (poll(&in, 1, 0) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            // The end of the input, or a read error, ends the session like quit but without an
            // answer; an unfinished last line is dropped.
            if (n <= 0)
                break;
            pending.append(buffer, size_t(n));
            // One read can bring several requests or only part of one. From "panes\nsa" the first
            // is answered and "sa" waits for the rest of its line. Requests that follow quit in
            // the same read are not answered.
            for (size_t end; !quit_ && (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                const std::string why = request(line);
                say(why.empty() ? "ok" : "error: " + why);
            }
        }
        closeEditor();
        return 0;
    }

private:
    static void say(const std::string& line)
    {
        // Standard output to a pipe is buffered in blocks, so without the flush the client would
        // wait for an answer that is still in this process.
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    bool panesShown() const
    {
        return std::all_of(inputs_.begin(), inputs_.end(), [](HostChannel* c) { return insertsShown(c); });
    }
    // Not the opposite of panesShown: an input whose controller exists but does not report the
    // inserts feature is neither shown nor gone.
    bool panesGone() const
    {
        return std::none_of(
            inputs_.begin(), inputs_.end(), [](HostChannel* c) { return c->getPaneController(); });
    }
    // The editor of the window opened last, while that window is open: the window owns it.
    EditorSession* editor() const { return window_ ? window_->embedded() : nullptr; }
    HostChannel* input(const std::string& number) const
    {
        // Inputs are numbered from 1: "1" is the first entry, "4" the fourth and, with four
        // inputs, "5" gives null. Text that is no number reads as 0 and gives null too.
        const int i = std::atoi(number.c_str());
        return i >= 1 && size_t(i) <= inputs_.size() ? inputs_[size_t(i - 1)] : nullptr;
    }

    // One request; the reason when it failed.
    std::string request(const std::string& line)
    {
        std::vector<std::string> w;
        for (size_t at = 0; at < line.size();) {
            // The search gives npos after the last word and the minimum turns that into the end of
            // the line. Two spaces in a row make an empty piece, which is skipped, so "set 1  mode
            // 2" still has four words.
            const size_t end = std::min(line.find(' ', at), line.size());
            if (end > at)
                w.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        if (w.empty())
            return "empty request";
        const std::string& verb = w[0];
        if (verb == "quit") {
            quit_ = true;
            return {};
        }
        // The word count is part of the match, so a known verb with too few or too many words
        // falls through to the unknown request at the end.
        if ((verb == "set" || verb == "wait") && w.size() == 4) {
            HostChannel* channel = input(w[1]);
            if (!channel)
                return "no input " + w[1];
            const int32 value = std::atoi(w[3].c_str());
            // A set is answered as soon as the value is handed over; the client follows it with
            // wait when it needs the result. Only wait pumps the loop here.
            if (verb == "set")
                return setPaneValue(channel, w[2].c_str(), value) ? "" : "no value " + w[2];
            if (pumpUntil(loop_, [&] { return paneValueOf(channel, w[2].c_str()) == value; }))
                return {};
            const auto now = paneValueOf(channel, w[2].c_str());
            return w[2] + " is " + (now ? std::to_string(*now) : "none");
        }
        if (verb == "hwsetup" && w.size() == 3) {
            // Goes through the same opening as the listing, so the window's option lists have had
            // their time to fill before a value is set. The window is left open afterwards.
            SkinWindow* setup = openHardwareSetup(host_, loop_);
            IHostValue* v = nullptr;
            if (!setup || !setup->controller())
                return "the hardware-setup window did not open";
            void* obj = nullptr;
            if (setup->controller()->queryInterface(IPlugController::iid, &obj) != kResultOk)
                return "the window has no controller";
            auto controller = IPtr<IPlugController>::adopt(static_cast<IPlugController*>(obj));
            if (controller->getValueByName(w[1].c_str(), &v) != kResultOk || !v)
                return "no value " + w[1];
            v->setValue(std::atoi(w[2].c_str()), true);
            return {};
        }
        // The title is cut from the raw line rather than from the words, so its spaces survive:
        // "editor  1", with two spaces, looks for a title ending in " 1".
        if (verb == "editor" && w.size() >= 2)
            return openEditor(line.substr(line.find(' ') + 1));
        if (verb == "live" && w.size() == 1)
            return live();
        if (verb == "close-editor" && w.size() == 1) {
            closeEditor();
            return {};
        }
        if (verb == "wait-close" && w.size() == 1) {
            if (!window_)
                return "no editor open";
            // The reference held in window_ keeps the object alive after the extension has closed
            // it, so it can still be asked. It stays set until closeEditor runs.
            return pumpUntil(loop_, [&] { return window_->closed(); }) ? ""
                                                                       : "the editor's window stays open";
        }
        if (verb == "panes" && w.size() == 1)
            return pumpUntil(loop_, [&] { return panesShown(); }) ? "" : "the device's panes did not come";
        if (verb == "picture" && w.size() >= 3)
            return picture(w);
        if (verb == "panes" && w.size() == 2 && (w[1] == "shown" || w[1] == "gone")) {
            const bool shown = w[1] == "shown";
            return pumpUntil(loop_, [&] { return shown ? panesShown() : panesGone(); })
                ? ""
                : "the panes are not " + w[1];
        }
        if (verb == "save" && w.size() == 2) {
            HostProject* project = host_.currentProject();
            return project && host_.saveProject(project, w[1]) ? "" : "the project was not saved";
        }
        return "unknown request: " + line;
    }

    // Opens the editor of the effect window whose title ends in `suffix` (opened by a pane or
    // the hardware-setup window before) in a window of its own and says its X window id.
    std::string openEditor(const std::string& suffix)
    {
        // The earlier window is closed first, because window_ can hold only one and the old editor
        // would otherwise stay open with nothing here to close it.
        closeEditor();
        window_ = effectWindow(host_, loop_, suffix);
        if (!window_)
            return "no effect window ends in \"" + suffix + "\"";
        std::string error;
        auto opened = openEditorIn(host_, window_, loop_, error);
        if (!opened)
            return error;
        // Ownership moves to the window and the local pointer is empty from here on, which is why
        // the next line fetches the session through editor(). That line goes out before the
        // closing "ok", so the client has the window id by then.
        window_->embed(std::move(opened));
        say("editor " + std::to_string(editor()->window().id()) + " \"" + window_->title() + "\"");
        return {};
    }

    // Until the editor's picture changes by itself: the device's meters move in it.
    std::string live()
    {
        if (!editor())
            return "no editor open";
        const qb::draw::Image first = editor()->screenshot();
        // The editor is fetched anew on each pass because pumping may let the extension close the
        // window. A null picture counts as no change, so in that case the wait runs to its end and
        // reports that the editor did not change.
        const bool moved = pumpUntil(loop_, [&] {
            const qb::draw::Image now = editor() ? editor()->screenshot() : qb::draw::Image();
            return !now.isNull() && !samePixels(now, first);
        });
        return moved ? "" : "the editor did not change";
    }

    // The user closes the effect window: the editor in it goes with it.
    void closeEditor()
    {
        // May be called with nothing open, so openEditor and the end of run use it without
        // checking. The window is closed before the reference is let go.
        if (window_)
            window_->close();
        window_ = nullptr;
    }

    // picture pane N FILE | editor FILE (the window) | view FILE (the editor alone) | hwsetup FILE
    std::string picture(const std::vector<std::string>& w)
    {
        std::string error;
        qb::draw::Image image;
        // The editor is pictured once it has drawn what the last requests changed.
        if ((w[1] == "editor" || w[1] == "view") && editor() && !settleEditor(host_, *editor()))
            return "the editor did not settle";
        // The editor and view forms match only while an editor is open; without one they end in
        // the last branch, whose text names that condition.
        if (w[1] == "pane" && w.size() == 4) {
            HostChannel* channel = input(w[2]);
            if (!channel)
                return "no input " + w[2];
            image = panePicture(host_, channel, error);
        } else if (w[1] == "editor" && w.size() == 3 && editor()) {
            image = paintEffectWindow(host_.skin(), *window_, editor()->screenshot(), error);
        } else if (w[1] == "view" && w.size() == 3 && editor()) {
            image = editor()->screenshot();
        } else if (w[1] == "hwsetup" && w.size() == 3) {
            SkinWindow* setup = openHardwareSetup(host_, loop_);
            if (!setup)
                return "the hardware-setup window did not open";
            image = paintSkinTemplate(host_.skin(), setup->templateName(), setup->controller(), {}, error);
        } else {
            return "picture pane N FILE, picture editor|view FILE (with an editor open) or picture hwsetup "
                   "FILE";
        }
        return savePicture(image, w.back(), error) ? "" : "cannot draw " + w.back() + ": " + error;
    }

    ExtensionHost& host_;
    RunLoop& loop_;
    std::vector<HostChannel*> inputs_;
    // Held: the extension may close the window and the skin service let go of it meanwhile.
    IPtr<SkinWindow> window_;
    // Set by the quit request and read by both loops of run; the request itself is still answered
    // with "ok".
    bool quit_ = false;
};

void printDevices(ExtensionHost& host)
{
    std::string names;
    for (const std::string& name : host.devices().deviceNames())
        names += " \"" + name + "\"";
    std::printf("host devices:%s\n", names.c_str());
}

} // namespace

// Returns 2 for wrong usage, 1 when something failed and 0 otherwise. The services are started and
// stopped around the command, so the order of the steps below matters.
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
            // The conversion reports an error for text that does not start with a digit, such as
            // "-5" or "abc", and for a number too large for the type.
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
    // An extension alone is enough: it is then started, pumped and stopped. Of the commands,
    // hwsetup and session can do without bundles; every other one, screens included, needs at
    // least one.
    if (extension.empty()
        || (!command.empty() && command != "hwsetup" && command != "session" && bundles.empty())) {
        std::fputs(kExtensionUsage, stderr);
        return 2;
    }

    int status = 0;
    // Declared before the clock, the run loop and the timer, so it is destroyed after them.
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
    // The bundles are loaded into the host so that the extension can find their effects; the loop
    // further down loads each one again as a module for the command itself.
    for (const std::string& bundle : bundles)
        if (!host.loadBundle(bundle, error))
            return fail(error);
    std::printf("extension %s: %zu classes\n", extension.c_str(), host.classes().size());
    // The pictures show the panes of the device's inputs as mixer channels.
    std::vector<HostChannel*> inputs;
    // Only these two commands need mixer channels. They are added before the services start, so
    // they already exist when the extension begins to work.
    if (command == "screens" || command == "session")
        for (int i = 1; i <= 4; ++i) {
            PortInfo port;
            const std::string name = "QB318 Input " + std::to_string(i);
            // Widens the name character by character, which is right only because it is plain
            // ASCII.
            port.name = std::u16string(name.begin(), name.end());
            inputs.push_back(host.addChannel("Input " + std::to_string(i), true, { port }));
        }

    // Registered before the services start and removed after they stop, so any pumping in between
    // also drives the extension's idle calls.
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
        // Gives the extension its idle calls before anything is listed; the devices and windows
        // printed next are what has appeared by then.
        loop->pumpFor(idleMs);
        printDevices(host);
        for (SkinWindow* w : host.skin().windows())
            std::printf("window %s \"%s\"\n", w->templateName().c_str(), w->title().c_str());
        // Hands this host's context and run loop to the bundle commands, so the effects they
        // create live in the same host as the extension.
        CommandHost inside { static_cast<IZRPXHostAccess*>(&host.context()), loop.get() };
        if (command == "hwsetup")
            status = listHardwareSetup(host, *loop);
        if (command == "screens") {
            status = drawScreens(host, *loop, inputs, pngDir);
            // These bundles were needed only inside the host. Emptying the list keeps the loop
            // below from running "screens" on each of them as if it were a bundle command.
            bundles.clear();
        }
        if (command == "session") {
            status = Session(host, *loop, inputs).run();
            bundles.clear();
        }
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
            // A failure sticks: results of 0, 3 and 0 leave the status at 0, 1 and 1, so a later
            // success does not hide it.
            status = result != 0 ? 1 : status;
            module->unload(why);
        }
    } else {
        status = 1;
    }
    // Saved while the services still run, so the extension is there for the project being written.
    // A failed save turns the status to 1; a good one leaves it as it was.
    if (started && !projectOut.empty()) {
        const bool saved = host.currentProject() && host.saveProject(host.currentProject(), projectOut);
        std::printf("project saved to %s: %s\n", projectOut.c_str(), saved ? "yes" : "no");
        status = saved ? status : 1;
    }
    // Called even when the start was refused. The timer and the run loop are still in place at
    // this point and are taken away only afterwards.
    const bool stopped = host.stopServices();
    std::printf("terminate: %s\n", stopped ? "0" : "refused");
    loop->unregisterTimer(idle);
    // The loop is destroyed before the host, so the host's application must let go of it first.
    host.context().application().setRunLoop(nullptr);
    // Printed last so that the calls made while stopping are in it. At one timer tick every 10 ms
    // the default 3000 ms alone bring about 300 ticks, which would bury the other lines if idle
    // calls were kept.
    if (printLog)
        for (const std::string& line : host.log().lines())
            if (line.find(".onIdle") == std::string::npos)
                std::printf("log: %s\n", line.c_str());
    // A refused stop makes the result 1 even when the command itself succeeded.
    return stopped ? status : 1;
}

} // namespace qb::testhost

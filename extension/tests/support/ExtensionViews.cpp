/*
 * Finds the extension's windows and named values inside the test host. Values are looked up
 * through a controller's IPlugController interface, whether the controller belongs to a channel's
 * pane or to a window. Lookups that need time to succeed pump the fixture, since windows appear
 * while the host runs; the others report the present state at once.
 */
#include "ExtensionViews.h"

#include "extension/IPlugController.h"

namespace qb::test {

using namespace Kolvarden;
using namespace qb::testhost;

namespace {

// Null covers every miss: no controller, no IPlugController, no value of that name, or a value
// that is not the test host's own HostValue.
HostValue* valueOf(FUnknown* controller, const std::string& name)
{
    void* obj = nullptr;
    if (!controller || controller->queryInterface(IPlugController::iid, &obj) != kResultOk)
        return nullptr;
    auto plug = IPtr<IPlugController>::adopt(static_cast<IPlugController*>(obj));
    IHostValue* value = nullptr;
    if (plug->getValueByName(name.c_str(), &value) != kResultOk)
        return nullptr;
    return dynamic_cast<HostValue*>(value);
}

} // namespace

HostValue* paneValue(HostChannel* channel, const std::string& name)
{
    return channel ? valueOf(channel->getPaneController(), name) : nullptr;
}

SkinWindow* windowOf(ExtensionFixture& fixture, const std::string& templateName)
{
    for (SkinWindow* w : fixture.host().skin().windows())
        if (w->templateName() == templateName)
            return w;
    return nullptr;
}

SkinWindow* waitForWindowTitled(ExtensionFixture& fixture, const std::string& title)
{
    SkinWindow* found = nullptr;
    fixture.pumpUntil([&] {
        // The scan does not stop at a match, so among windows with the same title the last one
        // listed is returned.
        for (SkinWindow* w : fixture.host().skin().windows())
            if (w->title() == title)
                found = w;
        return found != nullptr;
    });
    return found;
}

std::vector<uint32_t> editorPixels(const EditorSession& editor)
{
    const qb::draw::Image shot = editor.screenshot();
    std::vector<uint32_t> all;
    all.reserve(size_t(shot.width()) * size_t(shot.height()));
    // Each row is fetched by itself, so the result is packed even if the image's rows are not
    // adjacent in memory.
    for (int32_t y = 0; y < shot.height(); ++y)
        all.insert(all.end(), shot.row(y), shot.row(y) + shot.width());
    return all;
}

SkinWindow* openHardwareSetup(ExtensionFixture& fixture)
{
    if (SkinWindow* open = windowOf(fixture, "AudioHardwareSetupPanel"))
        return open;
    // The four trailing spaces are part of the action's name as passed to the host.
    fixture.host().actions().fire("Devices", "Audio Hardware Setup    ", false);
    SkinWindow* window = nullptr;
    // The assignment inside the condition keeps the window found; after a timeout it is still
    // null.
    fixture.pumpUntil([&] { return (window = windowOf(fixture, "AudioHardwareSetupPanel")) != nullptr; });
    return window;
}

HostValue* windowValue(SkinWindow* window, const std::string& name)
{
    return window ? valueOf(window->controller(), name) : nullptr;
}

} // namespace qb::test

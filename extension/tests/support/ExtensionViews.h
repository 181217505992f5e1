#pragma once
// What a user sees of the extension in the host: the values of a channel's pane and of the
// hardware-setup window by name, and the window itself.

#include <memory>
#include <string>
#include <vector>

#include "ExtensionFixture.h"
#include "testhost/EditorSession.h"
#include "testhost/HostValue.h"

namespace qb::test {

// The value of that name in the channel's pane, or null.
qb::testhost::HostValue* paneValue(qb::testhost::HostChannel* channel, const std::string& name);
// The hardware-setup window, opened through the host's action when it is not open; null when
// it does not open.
qb::testhost::SkinWindow* openHardwareSetup(ExtensionFixture& fixture);
// The value of that name in a window's controller, or null.
qb::testhost::HostValue* windowValue(qb::testhost::SkinWindow* window, const std::string& name);
// The first open window built from the template, or null.
qb::testhost::SkinWindow* windowOf(ExtensionFixture& fixture, const std::string& templateName);
// The open window of that title, waited for (pumping the fixture); null when none comes.
qb::testhost::SkinWindow* waitForWindowTitled(ExtensionFixture& fixture, const std::string& title);
// The editor's pixels as they are on the screen now, row after row.
std::vector<uint32_t> editorPixels(const qb::testhost::EditorSession& editor);

} // namespace qb::test

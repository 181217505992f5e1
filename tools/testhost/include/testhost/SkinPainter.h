#pragma once
// The host's own simple drawing of a skin template: its background and images, and each
// control with the value it is bound to (knob frames, lit or unlit switches, value and option
// texts, matrix rows), the parts the controller does not grant left out. Views the host fills
// itself (the effect window's "presets" and "editor") come from the caller. [main-thread]

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "sdk/base/FUnknown.h"
#include "sdk/draw/Image.h"
#include "testhost/SkinService.h"

namespace qb::testhost {

// The picture of a named view for its rectangle, or a null image to show the view's name.
using EmbeddedView = std::function<qb::draw::Image(const std::string& name, int width, int height)>;

struct SkinSize {
    int width = 0;
    int height = 0;
};

// What the host adds to a template besides the controller's values.
struct SkinExtras {
    // The window's size (0: the template's); controls marked "stretch" grow with it.
    SkinSize size;
    // Texts of the host's own (a label's "host" key -> text), such as the channel's name.
    std::map<std::string, std::string> texts;
};

// The template drawn with the controller's values; a null image with a reason when the loaded
// skin lacks the template. Controls bound to a value the controller does not have are left
// out; a stepped value shows its control's "texts", one per step.
qb::draw::Image paintSkinTemplate(const SkinService& skin, const std::string& templateName,
    Kolvarden::FUnknown* controller, const EmbeddedView& embedded, std::string& error,
    const SkinExtras& extras = {});

// The size of a window of the template whose view `viewName` holds a view of size `view`: the
// template's, changed as far as the view stretches; nullopt when the template lacks the view.
std::optional<SkinSize> windowSizeForView(
    const SkinService& skin, const std::string& templateName, const std::string& viewName, SkinSize view);

// A 32-bit uncompressed bitmap as the skin container holds them (bottom-up or top-down); a
// null image for anything else.
qb::draw::Image decodeSkinBitmap(const std::string& bytes);

} // namespace qb::testhost

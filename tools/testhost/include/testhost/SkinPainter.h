#pragma once
// The host's own simple drawing of a skin template: its background and images, and each
// control with the value it is bound to (knob frames, lit or unlit switches, value and option
// texts, matrix rows), the parts the controller does not grant left out. Views the host fills
// itself (the effect window's "presets" and "editor") come from the caller. [main-thread]

#include <functional>
#include <string>

#include "sdk/base/FUnknown.h"
#include "sdk/draw/Image.h"
#include "testhost/SkinService.h"

namespace qb::testhost {

// The picture of a named view for its rectangle, or a null image to show the view's name.
using EmbeddedView = std::function<qb::draw::Image(const std::string& name, int width, int height)>;

// The template drawn with the controller's values; a null image with a reason when the loaded
// skin lacks the template.
qb::draw::Image paintSkinTemplate(const SkinService& skin, const std::string& templateName,
    Kolvarden::FUnknown* controller, const EmbeddedView& embedded, std::string& error);

// A 32-bit uncompressed bitmap as the skin container holds them (bottom-up or top-down); a
// null image for anything else.
qb::draw::Image decodeSkinBitmap(const std::string& bytes);

} // namespace qb::testhost

#pragma once
// An effect window as the host shows it: a window built from an effect-editor template, its
// "editor" view holding the effect's editor at the editor's own size, and its "presets" view
// holding the host's preset selector, which the window's controller builds. [main-thread]

#include <memory>
#include <string>

#include "sdk/draw/Image.h"
#include "testhost/EditorSession.h"
#include "testhost/PresetMedia.h"
#include "testhost/SkinService.h"

namespace qb::testhost {

// The window's "editor" view, built through its controller and opened in a host window of its
// own on $DISPLAY; null with a reason.
std::unique_ptr<EditorSession> openEffectEditor(SkinWindow& window, RunLoop& loop, std::string& error);

// Sizes the window so that its "editor" view is editorWidth x editorHeight; false (the window
// unchanged) when its template has no such view.
bool fitToEditor(const SkinService& skin, SkinWindow& window, int editorWidth, int editorHeight);

// The window's preset selector, built through its controller's "presets" view on first use and
// kept by the window; null when the controller builds none.
PresetSelector* presetSelector(SkinWindow& window);

// The window at its size: the editor's picture in the "editor" view (a null picture shows the
// view's name) and the preset selector with the preset it shows. A null image with a reason
// when the skin lacks the window's template.
qb::draw::Image paintEffectWindow(
    const SkinService& skin, SkinWindow& window, const qb::draw::Image& editor, std::string& error);

} // namespace qb::testhost

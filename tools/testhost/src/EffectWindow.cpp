/*
 * Opens, sizes and paints an effect window whose editor and preset selector are built by the
 * window's controller through IViewBuilder. openEffectEditor() turns the built editor into a live
 * session, while paintEffectWindow() draws the window's template into an image, filling its named
 * places from a given editor picture and a drawn selector. presetSelector() builds the presets
 * view when the window has none and stores it there for later calls.
 */
#include "testhost/EffectWindow.h"

#include <algorithm>

#include "extension/IViewBuilder.h"
#include "sdk/draw/Painter.h"
#include "testhost/SkinPainter.h"

namespace qb::testhost {

using namespace Kolvarden;
using qb::draw::Image;

namespace {

// The selector as the header shows it: the preset's name in a dark box with its drop arrow.
Image selectorPicture(const std::string& name, int width, int height)
{
    Image image(width, height);
    qb::draw::Painter p(image);
    const qb::draw::Rect box = image.bounds();
    p.setBrush({ 14, 16, 20 });
    p.fillRect(box);
    p.setPen({ { 90, 96, 106 }, 1.0f });
    p.strokeRect(box);
    qb::draw::FontSpec font;
    font.sizePx = 11;
    p.setBrush({ 230, 232, 235 });
    // Centres a line taken as 1.2 times the font size: at height 20 the top is (20 - 13.2) / 2 =
    // 3.4, and a box lower than 13.2 starts at 0.
    const float top = std::max(0.0f, (float(height) - font.sizePx * 1.2f) / 2);
    const qb::draw::Rect text { 6, 0, width - 16, height };
    p.drawText(font, name, 6, top, float(text.width()), qb::draw::TextHAlign::kNear, text);
    p.drawText(font, "\xe2\x96\xbe", float(width - 14), top, 10, qb::draw::TextHAlign::kCentre, box);
    p.flush();
    return image;
}

} // namespace

std::unique_ptr<EditorSession> openEffectEditor(SkinWindow& window, RunLoop& loop, std::string& error)
{
    void* obj = nullptr;
    if (!window.controller() || window.controller()->queryInterface(IViewBuilder::iid, &obj) != kResultOk) {
        error = "the window builds no views";
        return nullptr;
    }
    // adopt() takes over the reference queryInterface gave, so each return below releases it.
    auto builder = IPtr<IViewBuilder>::adopt(static_cast<IViewBuilder*>(obj));
    FUnknown* made = nullptr;
    if (builder->createView("editor", nullptr, &made) != kResultOk || !made) {
        error = "the window made no editor";
        return nullptr;
    }
    auto view = IPtr<FUnknown>::adopt(made);
    if (made->queryInterface(IPlugView::iid, &obj) != kResultOk) {
        error = "the editor is no view";
        return nullptr;
    }
    auto plugView = IPtr<IPlugView>::adopt(static_cast<IPlugView*>(obj));
    return EditorSession::openView(plugView.get(), loop, error);
}

bool fitToEditor(const SkinService& skin, SkinWindow& window, int editorWidth, int editorHeight)
{
    // Goes from the editor's size to that of the window around it; without an answer the window
    // keeps its size.
    const auto size = windowSizeForView(skin, window.templateName(), "editor", { editorWidth, editorHeight });
    if (!size)
        return false;
    window.setSize(size->width, size->height);
    return true;
}

PresetSelector* presetSelector(SkinWindow& window)
{
    if (!window.presetsView() && window.controller()) {
        void* obj = nullptr;
        if (window.controller()->queryInterface(IViewBuilder::iid, &obj) != kResultOk)
            return nullptr;
        auto builder = IPtr<IViewBuilder>::adopt(static_cast<IViewBuilder*>(obj));
        FUnknown* made = nullptr;
        if (builder->createView("presets", nullptr, &made) != kResultOk || !made)
            return nullptr;
        window.setPresetsView(made);
        // Drops the reference createView gave; from here the view is held by the window and read
        // back from it below.
        made->release();
    }
    // Null when there is no presets view, and also when the view is not the host's own
    // PresetSelector.
    return dynamic_cast<PresetSelector*>(window.presetsView());
}

Image paintEffectWindow(const SkinService& skin, SkinWindow& window, const Image& editor, std::string& error)
{
    const PresetSelector* selector = presetSelector(window);
    const EmbeddedView embed = [&](const std::string& name, int width, int height) {
        // Cuts the picture to the place without scaling: a 500 by 200 editor in a 400 by 300 place
        // gives 400 by 200.
        if (name == "editor" && !editor.isNull())
            return editor.copy({ 0, 0, std::min(width, editor.width()), std::min(height, editor.height()) });
        if (name == "presets" && selector)
            return selectorPicture(selector->shownName(), width, height);
        // Other names, and places whose editor picture or selector is absent, get an empty image.
        return Image();
    };
    return paintSkinTemplate(skin, window.templateName(), window.controller(), embed, error,
        { { window.width(), window.height() }, {} });
}

} // namespace qb::testhost

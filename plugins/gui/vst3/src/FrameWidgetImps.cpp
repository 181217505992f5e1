/*
 * Gives the editor's text fields and popup menus their platform side. A text field takes keys
 * through a focus window, notes which are held and forwards them to the view; when focus is given
 * up, the view is asked to release those still down. A menu is translated item by item and run by
 * the window. Without a live window neither does anything.
 */
#include "gui/vst3/FrameWidgetImps.h"

#include <algorithm>
#include <utility>

#include "gui/vst3/OVst3EditorViewWrapper.h"
#include "gui/vst3/OWQZFrame.h"
#include "sdk/gui/FrameWindow.h"

namespace Kolvarden::Vst {

namespace {

FrameWindow* frameWindow(OVst3EditorViewWrapper& view)
{
    OWQZFrame* frame = view.getWQZFrame();
    FrameWindow* w = frame != nullptr ? frame->getPlatformWindow() : nullptr;
    return w != nullptr && w->exists() ? w : nullptr;
}

// The menu text shows as it is here: a doubled '&' is one again.
std::string shownText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Skips the second of a pair, so "a&&b" gives "a&b" and "a&&&b" gives "a&&b"; a single '&'
        // stays.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            ++i;
    }
    return out;
}

} // namespace

FrameTextEditImp::FrameTextEditImp(OVst3EditorViewWrapper& view)
    : view_(view)
{
    view_.addField(this);
}

FrameTextEditImp::~FrameTextEditImp()
{
    // Done while the view still lists this field, so held keys are handed over before it
    // disappears.
    releaseFocus();
    view_.removeField(this);
}

void FrameTextEditImp::takeFocus()
{
    FrameWindow* w = frameWindow(view_);
    if (w == nullptr)
        return;
    ORect r;
    getRect(r);
    FocusWindow::Handlers handlers;
    // Noted before the view hears of it: the key may close the field, and this with it.
    handlers.key = [this](const VstKeyCode& key, bool down) {
        // A repeated key down is forwarded each time but noted once, so one key up clears it.
        const auto at = std::find(held_.begin(), held_.end(), key);
        if (down) {
            if (at == held_.end())
                held_.push_back(key);
            view_.onKeyDown(char16(key.character), int16(key.virt), int16(key.modifier));
        } else {
            if (at != held_.end())
                held_.erase(at);
            view_.onKeyUp(char16(key.character), int16(key.virt), int16(key.modifier));
        }
    };
    handlers.lost = [this] { focusLost(); };
    focus_ = w->createFocusWindow(CRect(r.left, r.top, r.right, r.bottom), std::move(handlers));
}

void FrameTextEditImp::releaseFocus()
{
    focus_.reset();
    // The list is emptied before the view acts on it, so a nested call finds nothing to release
    // twice.
    if (!held_.empty())
        view_.releaseKeys(std::exchange(held_, {}));
}

void FrameTextEditImp::frameGone()
{
    focus_.reset();
    // Held keys are dropped here, not released, because the view is closing its editor.
    held_.clear();
}

int32_t FrameMatrixMenuImp::runPopup(const OPopupDesc& popup)
{
    FrameWindow* w = frameWindow(view_);
    if (w == nullptr)
        return -1;
    PopupMenu menu;
    menu.at = CPoint { popup.point.x, popup.point.y };
    menu.centred = popup.centred;
    for (size_t i = 0; i < popup.items.size(); ++i) {
        const OPopupItem& item = popup.items[i];
        // The first break after item 0 sets the column length: a break on item 8 gives 8 per
        // column, and later breaks change nothing.
        if (item.columnBreak && menu.itemsPerColumn == 0)
            menu.itemsPerColumn = int32(i);
        menu.items.push_back({ shownText(item.text), item.checked, item.enabled });
    }
    return w->runPopupMenu(menu);
}

} // namespace Kolvarden::Vst

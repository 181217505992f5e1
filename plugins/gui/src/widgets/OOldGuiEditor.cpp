/*
 * Builds an editor from two pages, A and B, each a view with a background picture, and shows one
 * or the other. Descriptor rows arrive through createKind and placeControl and fill page A, while
 * page B is filled by direct calls. A page is created on request or when its first bitmap is set.
 * The hover editor reuses all this by overriding newPageView and controlLayer, so that controls go
 * to a page's first layer and hover content to its second.
 */
#include "gui/widgets/OOldGuiEditor.h"

#include "gui/platform/OBitmap.h"
#include "gui/widgets/OControlDesc.h"
#include "gui/widgets/OHoverView.h"
#include "gui/widgets/OMultiTextView.h"
#include "gui/widgets/OOffscreenView.h"
#include "gui/widgets/OPicture.h"
#include "gui/widgets/OView.h"

namespace {

ORect bitmapRect(OBitmap* bitmap)
{
    // Without a bitmap the page starts with an empty rectangle.
    if (bitmap == nullptr)
        return {};
    return { 0, 0, static_cast<int32_t>(bitmap->getWidth()), static_cast<int32_t>(bitmap->getHeight()) };
}

void resizeAtOrigin(OPane* pane, int32_t width, int32_t height)
{
    if (pane == nullptr)
        return;
    ORect r;
    pane->getRect(r);
    // The top-left corner stays: a pane at 10, 20 resized to 300 by 200 ends at 310, 220.
    pane->setRect({ r.left, r.top, r.left + width, r.top + height });
}

} // namespace

void OOldGuiEditor::setSize(int32_t width, int32_t height)
{
    OGuiEditor::setSize(width, height);
    resizeAtOrigin(pageAView_, width, height);
    resizeAtOrigin(pageABackground_, width, height);
    resizeAtOrigin(pageBView_, width, height);
    resizeAtOrigin(pageBBackground_, width, height);
}

void OOldGuiEditor::close()
{
    OGuiEditor::close();
    // With the pointers cleared, the null tests elsewhere treat both pages as missing, and the
    // next bitmap call creates a page afresh.
    pageAView_ = nullptr;
    pageABackground_ = nullptr;
    pageBView_ = nullptr;
    pageBBackground_ = nullptr;
}

bool OOldGuiEditor::notify(int32_t kind, void* data)
{
    const bool taken = OGuiEditor::notify(kind, data);
    // The kind is shifted down, so 10003 arrives as 3. The handler cannot change the result, which
    // stays false.
    if (!taken)
        onUnhandledNotify(kind - 10000, data);
    return taken;
}

void OOldGuiEditor::draw(OCanvas& canvas, uint32_t ticks, const ORect& updateRect)
{
    // The controls lie over the background, so a changed background must repaint the whole page.
    // The mark has to be set before the base class draws.
    if (pageABackground_ != nullptr && pageAView_ != nullptr && pageABackground_->isDirty())
        pageAView_->setDirty(true);
    if (pageBBackground_ != nullptr && pageBView_ != nullptr && pageBBackground_->isDirty())
        pageBView_->setDirty(true);
    OGuiEditor::draw(canvas, ticks, updateRect);
}

void OOldGuiEditor::placeControl(const OControlDesc& row, OControl* control)
{
    if (control == nullptr)
        return;
    if (row.placement == OControlDesc::kAsMeter)
        addMeterToPageA(control, control->getTag());
    else
        addControlToPageA(control);
}

OControl* OOldGuiEditor::createKind(int32_t kind, const OControlDesc& row)
{
    // A picture row makes the page itself rather than a control. The null result is one that
    // placeControl accepts.
    if (kind == OControlDesc::kPicture) {
        createPageA(row.bitmapName);
        return nullptr;
    }
    return OGuiEditor::createKind(kind, row);
}

OView* OOldGuiEditor::newPageView(const ORect& rect)
{
    return new OOffscreenView(this, rect);
}

void OOldGuiEditor::createPage(Which which, const char* bitmapName)
{
    OBitmap* bitmap = bitmapName != nullptr ? getBitmap(bitmapName) : nullptr;
    const ORect rect = bitmapRect(bitmap);
    OView* view = newPageView(rect);
    auto* background = new OBitmapPicture(this, rect, -2);
    // The one bitmap serves both looks until a separate inactive bitmap is set.
    if (bitmap != nullptr) {
        background->setBitmap(bitmap, { 0, 0 });
        background->setInactiveBitmap(bitmap, { 0, 0 });
    }
    // Stored before anything is added, because addControlToPageA and addControlToPageB find their
    // target through these pointers.
    pageView(which) = view;
    pageBackground(which) = background;
    addPaneTo(getRootView(), view);
    if (which == Which::kA)
        addControlToPageA(background);
    else
        addControlToPageB(background);
    setDirty(true);
}

void OOldGuiEditor::setPageBitmap(Which which, const char* bitmapName, bool inactive)
{
    // A page created here uses the bitmap for both looks, whichever of the two was asked for.
    if (pageView(which) == nullptr) {
        createPage(which, bitmapName);
        return;
    }
    OBitmap* bitmap = bitmapName != nullptr ? getBitmap(bitmapName) : nullptr;
    OBitmapPicture* background = pageBackground(which);
    // The background takes the size of the bitmap set last, active or inactive. The page view
    // keeps its rectangle.
    background->setRect(bitmapRect(bitmap));
    if (inactive)
        background->setInactiveBitmap(bitmap, { 0, 0 });
    else
        background->setBitmap(bitmap, { 0, 0 });
    background->setDirty(true);
    setDirty(true);
}

void OOldGuiEditor::createPageA(const char* bitmapName)
{
    createPage(Which::kA, bitmapName);
}

void OOldGuiEditor::createPageB(const char* bitmapName)
{
    createPage(Which::kB, bitmapName);
}

void OOldGuiEditor::setPageABitmap(const char* bitmapName)
{
    setPageBitmap(Which::kA, bitmapName, false);
}

void OOldGuiEditor::setPageAInactiveBitmap(const char* bitmapName)
{
    setPageBitmap(Which::kA, bitmapName, true);
}

void OOldGuiEditor::setPageBBitmap(const char* bitmapName)
{
    setPageBitmap(Which::kB, bitmapName, false);
}

void OOldGuiEditor::setPageBInactiveBitmap(const char* bitmapName)
{
    setPageBitmap(Which::kB, bitmapName, true);
}

void OOldGuiEditor::showPageA()
{
    // Either page may be missing. Hiding keeps a page and its controls, so switching back rebuilds
    // nothing.
    if (pageAView_ != nullptr)
        pageAView_->show();
    if (pageBView_ != nullptr)
        pageBView_->hide();
    setDirty(true);
}

void OOldGuiEditor::showPageB()
{
    if (pageAView_ != nullptr)
        pageAView_->hide();
    if (pageBView_ != nullptr)
        pageBView_->show();
    setDirty(true);
}

OControl* OOldGuiEditor::addControlToPageA(OControl* control)
{
    addControlTo(controlLayer(pageAView_), control);
    return control;
}

void OOldGuiEditor::addPaneToPageA(OPane* pane)
{
    addPaneTo(controlLayer(pageAView_), pane);
}

void OOldGuiEditor::addMeterToPageA(OControl* meter, int32_t tag)
{
    meter->setTag(tag);
    addMeterTo(controlLayer(pageAView_), meter);
}

OControl* OOldGuiEditor::addControlToPageB(OControl* control)
{
    addControlTo(controlLayer(pageBView_), control);
    return control;
}

void OOldGuiEditor::addPaneToPageB(OPane* pane)
{
    addPaneTo(controlLayer(pageBView_), pane);
}

void OOldGuiEditor::addMeterToPageB(OControl* meter, int32_t tag)
{
    meter->setTag(tag);
    addMeterTo(controlLayer(pageBView_), meter);
}

void OOldGuiEditor::onUnhandledNotify(int32_t, void*) { }

void OOldHoverGuiEditor::close()
{
    OOldGuiEditor::close();
    // The next hover text row then builds a new text view instead of using the old one.
    hoverTextView_ = nullptr;
}

OView* OOldHoverGuiEditor::newPageView(const ORect& rect)
{
    return new OHoverView(this, rect);
}

OView* OOldHoverGuiEditor::controlLayer(OView* page)
{
    // The cast also gives null for a missing page, which is then returned as null. A page that is
    // not an OHoverView is its own control layer.
    auto* hover = dynamic_cast<OHoverView*>(page);
    return hover != nullptr ? hover->getFirstLayer() : page;
}

void OOldHoverGuiEditor::placeControl(const OControlDesc& row, OControl* control)
{
    if (control == nullptr || row.placement != OControlDesc::kInHoverText) {
        OOldGuiEditor::placeControl(row, control);
        return;
    }
    // The first hover text row creates the text view over page A's rectangle, in that page's
    // second layer, and later rows share it. The text view picks its children by tag, so each
    // control's tag must match that of the pane it describes.
    if (hoverTextView_ == nullptr) {
        ORect r;
        if (getPageAView() != nullptr)
            getPageAView()->getRect(r);
        hoverTextView_ = new OMultiTextView(this, r);
        addPaneToPageAHover(hoverTextView_);
    }
    addControlTo(hoverTextView_, control);
}

void OOldHoverGuiEditor::addControlToPageAHover(OControl* control)
{
    // Nothing is added unless page A exists and is an OHoverView, so the page has to be created
    // first. The three methods below follow the same rule for their page.
    if (auto* hover = dynamic_cast<OHoverView*>(getPageAView()))
        addControlTo(hover->getSecondLayer(), control);
}

void OOldHoverGuiEditor::addPaneToPageAHover(OPane* pane)
{
    if (auto* hover = dynamic_cast<OHoverView*>(getPageAView()))
        addPaneTo(hover->getSecondLayer(), pane);
}

void OOldHoverGuiEditor::addControlToPageBHover(OControl* control)
{
    if (auto* hover = dynamic_cast<OHoverView*>(getPageBView()))
        addControlTo(hover->getSecondLayer(), control);
}

void OOldHoverGuiEditor::addPaneToPageBHover(OPane* pane)
{
    if (auto* hover = dynamic_cast<OHoverView*>(getPageBView()))
        addPaneTo(hover->getSecondLayer(), pane);
}

/*
 * Shows the text children whose tag matches the control being dragged or, failing that, hovered.
 * Each idle call chooses a tag, and showOnly changes the visible children only when that tag
 * differs from the shown one.
 */
#include "gui/widgets/OMultiTextView.h"

#include "gui/widgets/OGuiEditor.h"

OMultiTextView::OMultiTextView(OGuiEditor* editor, const ORect& rect)
    : OView(editor, rect)
{
}

bool OMultiTextView::addChild(OPane* pane)
{
    if (pane != nullptr) {
        // A disabled pane is skipped by OPane::findPaneAt, so the texts do not get in the way of
        // the mouse.
        pane->setEnabled(false);
        pane->hide();
    }
    return OView::addChild(pane);
}

bool OMultiTextView::hasChildTagged(int32_t tag) const
{
    for (int32_t i = 0; i < getChildCount(); ++i) {
        if (getChildAt(i)->getTag() == tag)
            return true;
    }
    return false;
}

void OMultiTextView::onIdle(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t ticks)
{
    OGuiEditor* editor = getEditor();
    if (editor == nullptr)
        return;
    int32_t tag = shownTag_;
    int32_t state = kNothing;
    if (OPane* captured = editor->getCapturePane()) {
        tag = captured->getTag();
        state = kCaptured;
    } else {
        // With a hold start of 1000 and a hold time of 500, the old text stays up to tick 1500 and
        // the hovered pane decides from 1501 on.
        OPane* hovered = editor->getHoverPane();
        // Elapsed time in unsigned arithmetic, so a wrapped clock still measures the hold.
        if (ticks - holdStart_ > static_cast<uint32_t>(holdTime_))
            tag = hovered != nullptr ? hovered->getTag() : kONoTag;
        state = hovered != nullptr ? kHovered : kNothing;
    }
    if (hasChildTagged(shownTag_) && state_ == kCaptured && state != kCaptured) {
        // A drag has just ended: its control's text stays for the hold time.
        tag = shownTag_;
        holdStart_ = ticks;
    }
    showOnly(tag);
    state_ = state;
}

void OMultiTextView::showOnly(int32_t tag)
{
    if (tag == shownTag_)
        return;
    for (int32_t i = 0; i < getChildCount(); ++i) {
        OPane* child = getChildAt(i);
        if (tag != kONoTag && child->getTag() == tag)
            child->show();
        else
            child->hide();
    }
    setDirty(true);
    shownTag_ = tag;
}

/*
 * Connects a pane with the platform's tooltip object. showFor passes on the pane's rectangle,
 * moved by its global origin, and its text; leave takes the tip down and forgets the pane. The
 * timer starts in showFor and runs until its first timer message, leave or destruction. When no
 * platform object could be set up, imp_ stays null and the timer and pane are still tracked.
 */
#include "gui/widgets/OTooltip.h"

#include "gui/platform/OTooltipImp.h"
#include "gui/widgets/OEditorWrapper.h"
#include "gui/widgets/OGuiEditor.h"
#include "gui/widgets/OPane.h"
#include "sdk/vst/CVSTGUITimer.h"
#include "text/Utf.h"

namespace {

constexpr const char* kFirstToolText = "This is a tooltip";

} // namespace

OTooltip::OTooltip(OGuiEditor* editor, int32_t periodMs)
    : timer_(new Kolvarden::CVSTGUITimer(this, periodMs))
{
    OEditorWrapper* link = editor != nullptr ? editor->getHostLink() : nullptr;
    if (link == nullptr)
        return;
    imp_ = link->createTooltipImp();
    if (imp_ != nullptr && !imp_->addTool(kFirstToolText)) {
        delete imp_;
        imp_ = nullptr;
    }
}

OTooltip::~OTooltip()
{
    timer_->stop();
    timer_->release();
    timer_ = nullptr;
    // Has to come before the delete, because hideTip pops the tip through imp_.
    hideTip();
    delete imp_;
    imp_ = nullptr;
}

void OTooltip::showFor(OPane* pane)
{
    pane_ = pane;
    timer_->start();
    if (imp_ == nullptr || pane == nullptr)
        return;
    ORect r;
    pane->getRect(r);
    OPoint origin;
    pane->getGlobalOrigin(origin);
    imp_->setToolRect(r.moved(origin));
    const char* text = pane->getTooltipText();
    // Text that fails the strict conversion is replaced by an empty string.
    imp_->setToolText(qb::text::utf8ToUtf16Strict(text) ? text : "");
}

void OTooltip::leave()
{
    hideTip();
    timer_->stop();
    pane_ = nullptr;
}

void OTooltip::hideTip()
{
    if (imp_ != nullptr)
        imp_->pop();
}

Kolvarden::CMessageResult OTooltip::handleMessage(Kolvarden::CBaseObject*, const char* message)
{
    if (message != Kolvarden::kMsgTimer)
        return Kolvarden::kMessageUnknown;
    timer_->stop();
    return Kolvarden::kMessageNotified;
}

/*
 * Runs an OGuiEditor as a VST3 plug view. open() builds a frame with one control that hosts the
 * editor, and close() takes both down, while the editor object stays until setEditor() or the
 * destructor deletes it. Host keys, wheel turns and timer messages enter here and go to the
 * editor, directly or through the frame; parameter edits and requests go the other way, to the
 * controller wrapper. Tooltips and text fields register themselves, so that close() can drop their
 * windows before the frame goes.
 */
#include "gui/vst3/OVst3EditorViewWrapper.h"

#include <algorithm>
#include <utility>

#include "framework/OJ7QParameterStorage.h"
#include "framework/vst3/OVst3ControllerWrapper.h"
#include "gui/platform/OCairoBitmapImp.h"
#include "gui/platform/OEvent.h"
#include "gui/vst3/FrameEventImp.h"
#include "gui/vst3/FrameTooltipImp.h"
#include "gui/vst3/FrameWidgetImps.h"
#include "gui/vst3/OVst3ControlWrapper.h"
#include "gui/vst3/OWQZFrame.h"
#include "gui/widgets/OGuiEditor.h"
#include "gui/widgets/OPane.h"
#include "sdk/draw/ResourceTable.h"
#include "sdk/vst/CVSTGUITimer.h"
#include "sdk/vst/IContextMenu.h"

namespace Kolvarden::Vst {

namespace {

// The tag of a pane that stands for no parameter; paneTagAt() treats such a pane as a miss.
constexpr int32 kNoTag = -2;
// Parameter ids from here on are the controller's own (meters, MIDI), not the editor's.
constexpr int32 kFirstNonEditorId = 1000;
constexpr uint16_t kNoDeviceAddress = 0xFFFF;

// The host's key as it stands: the view's keys reach the editor by the key tables.
VstKeyCode keyRecord(char16 key, int16 keyCode, int16 modifiers)
{
    VstKeyCode record;
    record.character = key;
    // The record holds eight bits for the virtual key and for the modifiers, so higher bits are
    // cut off.
    record.virt = uint8(keyCode);
    record.modifier = uint8(modifiers);
    return record;
}

} // namespace

OVst3EditorViewWrapper::OVst3EditorViewWrapper(EditController* controller)
    : VSTGUIEditor(controller)
{
    setTimerPeriod(kTimerPeriodMs);
}

OVst3EditorViewWrapper::~OVst3EditorViewWrapper()
{
    // Disconnects the editor from the controller and deletes it: the view owns the editor it was
    // given.
    setEditor(nullptr);
}

tresult OVst3EditorViewWrapper::queryInterface(const TUID iid, void** obj)
{
    // The two interfaces named here are answered by this class, each with a reference added for
    // the caller; other ids go to the base class.
    if (iidEqual(iid, IParameterFinder::iid)) {
        addRef();
        *obj = static_cast<IParameterFinder*>(this);
        return kResultOk;
    }
    if (iidEqual(iid, IPlugView::iid)) {
        addRef();
        *obj = static_cast<IPlugView*>(this);
        return kResultOk;
    }
    return VSTGUIEditor::queryInterface(iid, obj);
}

OVst3ControllerWrapper* OVst3EditorViewWrapper::wrapperController() const
{
    // Null when there is no controller or it is of another class, so callers test the result
    // before they use it.
    return dynamic_cast<OVst3ControllerWrapper*>(controller_);
}

void OVst3EditorViewWrapper::setEditor(OGuiEditor* editor)
{
    // Without this test, setting the same editor again would delete it and then go on using it.
    if (editor == editor_)
        return;
    OVst3ControllerWrapper* controller = wrapperController();
    if (editor_ != nullptr) {
        // The order matters: the controller is told to let go while the pointer is still valid,
        // then the live entry is cleared, and only then is the editor deleted.
        if (controller != nullptr)
            controller->sendBinaryMessage("DisconnectEditorPointer", "Ptr4", &editor_, sizeof editor_);
        liveEditor_.reset(qb::framework::vst3::LiveKind::Editor, nullptr);
        delete editor_;
    }
    editor_ = editor;
    if (editor_ == nullptr)
        return;
    liveEditor_.reset(qb::framework::vst3::LiveKind::Editor, editor_);
    int32_t width = 0;
    int32_t height = 0;
    editor_->getSize(width, height);
    // Gives the view a size before open(), taken from the editor while no frame exists.
    rect_ = { 0, 0, width, height };
    if (controller != nullptr)
        controller->sendBinaryMessage("ConnectEditorPointer", "Ptr4", &editor_, sizeof editor_);
}

bool OVst3EditorViewWrapper::open(void* parent)
{
    // An open view must be closed before it can be opened again, and without an editor there is
    // nothing to show.
    if (frame != nullptr || editor_ == nullptr)
        return false;
    if (OVst3ControllerWrapper* controller = wrapperController()) {
        // Without an effect the editor would have nothing to show and nothing to edit.
        if (controller->getEffect() == nullptr)
            return false;
        // A component initialized again since knows nothing of the editor yet.
        controller->sendBinaryMessage("ConnectEditorPointer", "Ptr4", &editor_, sizeof editor_);
        // Paired with removeEditorView() in close().
        controller->addEditorView(this);
        // Catches up with a change of the active state that did not reach this view, before the
        // editor opens.
        if (controller->isActiveState() != active_) {
            active_ = controller->isActiveState();
            editor_->setActive(active_);
        }
    }
    int32_t width = 0;
    int32_t height = 0;
    editor_->getSize(width, height);
    const CRect r(0, 0, width, height);
    // frame and wqzFrame_ are the same object under two types; close() releases it once and clears
    // both.
    wqzFrame_ = new OWQZFrame(r, parent, this);
    frame = wqzFrame_;
    control_ = new OVst3ControlWrapper(editor_, r, this, 0, nullptr);
    control_->setViewWrapper(this);
    wqzFrame_->addChild(control_);
    // The frame passes keys straight to the control through this pointer, and clears it when the
    // control is detached.
    wqzFrame_->control = control_;
    wqzFrame_->setTransparency(true);
    editor_->open({});
    editor_->getSize(width, height);
    // Opening may have changed the editor's size. If it went from 400 x 300 to 500 x 300, the
    // control, the window and both hit areas follow here.
    if (width != r.width() || height != r.height()) {
        const CRect now(0, 0, width, height);
        control_->setBoundsInvalidate(now);
        control_->setHitArea(now);
        wqzFrame_->resizeWindow(width, height);
        wqzFrame_->setHitArea(wqzFrame_->bounds());
    }
    return true;
}

void OVst3EditorViewWrapper::close()
{
    // Leaves the controller's list first, so the controller no longer counts on this view while it
    // is taken apart. Edits end next, with the editor still open.
    if (OVst3ControllerWrapper* controller = wrapperController())
        controller->removeEditorView(this);
    endAllEditorEdits();
    if (editor_ != nullptr)
        editor_->close();
    // Tips and fields can outlive the frame, but their windows belong to it and have to go before
    // it is released.
    for (FrameTooltipImp* tip : tips_)
        tip->frameGone();
    for (FrameTextEditImp* field : fields_)
        field->frameGone();
    if (wqzFrame_ != nullptr) {
        // Detaching first also clears the frame's own pointer to the control, so no key can reach
        // it afterwards.
        if (control_ != nullptr)
            wqzFrame_->detachChild(control_, true);
        control_ = nullptr;
        wqzFrame_->release();
    }
    wqzFrame_ = nullptr;
    frame = nullptr;
}

void OVst3EditorViewWrapper::effectGone()
{
    // The timer stops before the editor closes, so no tick is started for an editor without an
    // effect.
    getTimer()->stop();
    close();
}

tresult OVst3EditorViewWrapper::onWheel(float distance)
{
    if (frame == nullptr)
        return kResultFalse;
    // The host gives only a distance, so position and buttons are asked from the frame.
    CPoint where;
    frame->getMouseLocation(where);
    return frame->handleWheel(where, distance, frame->getMouseButtons()) ? kResultOk : kResultFalse;
}

tresult OVst3EditorViewWrapper::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    if (frame == nullptr)
        return kResultFalse;
    // Counts key calls in progress. A key may close a text field, which then hands its held keys
    // to releaseKeys(); they must wait until the frame is done with this key. For Return, the down
    // runs at depth 1, its release is queued, and the key up goes out once the depth is back to 0.
    ++keyDepth_;
    const bool taken = frame->handleKeyDown(keyRecord(key, keyCode, modifiers)) == 1;
    --keyDepth_;
    releasePendingKeys();
    return taken ? kResultOk : kResultFalse;
}

tresult OVst3EditorViewWrapper::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    if (frame == nullptr)
        return kResultFalse;
    ++keyDepth_;
    const bool taken = frame->handleKeyUp(keyRecord(key, keyCode, modifiers)) == 1;
    --keyDepth_;
    releasePendingKeys();
    return taken ? kResultOk : kResultFalse;
}

void OVst3EditorViewWrapper::releaseKeys(const std::vector<VstKeyCode>& keys)
{
    // Queued first and sent at once only when no key call is in progress.
    pendingReleases_.insert(pendingReleases_.end(), keys.begin(), keys.end());
    releasePendingKeys();
}

void OVst3EditorViewWrapper::releasePendingKeys()
{
    // Inside a key call the releases stay queued, and the outermost call sends them. Each
    // onKeyUp() below comes back here, but the exchange has already emptied the list, so that
    // nested call ends at once.
    if (keyDepth_ > 0)
        return;
    // A closing editor has nothing left that holds a key.
    for (const VstKeyCode& key : std::exchange(pendingReleases_, {}))
        if (frame != nullptr && editor_ != nullptr && editor_->isOpen())
            onKeyUp(char16(key.character), int16(key.virt), int16(key.modifier));
}

tresult OVst3EditorViewWrapper::onFocus(TBool state)
{
    if (editor_ != nullptr && editor_->isOpen()) {
        if (state)
            editor_->onFocusIn();
        else
            editor_->onFocusOut();
    }
    // The editor is told of the change, yet the host gets this answer either way.
    return kResultFalse;
}

CMessageResult OVst3EditorViewWrapper::handleMessage(CBaseObject* sender, const char8* message)
{
    // Compares addresses, not text, so the sender has to pass the kMsgTimer constant itself.
    if (message == kMsgTimer && frame != nullptr && editor_ != nullptr && editor_->isOpen()) {
        FrameEventImp imp(frame);
        OEvent event(&imp);
        // The buttons as the window's events left them: a release still queued behind moves
        // ends the drag when its event comes, after them, never in a tick before.
        const OMouseButtons buttons = event.getMouseButtons();
        OPoint at;
        event.getMousePosition(at);
        // Uses what the frame's move and leave events recorded in place of the test against the
        // bounds that getMousePosition() made.
        event.setMouseInside(wqzFrame_->mouseInside);
        const OModifierKeys modifiers = event.getModifiers();
        const uint32_t ticks = event.getTicks();
        ++editorTicks_;
        // A pane that holds the capture gets a move on each tick, even when the pointer stands
        // still.
        if (editor_->getCapturePane() != nullptr)
            editor_->onMouseMoved(event, at, buttons, modifiers, ticks);
        editor_->onIdle(event, at, buttons, modifiers, ticks);
        // Passes the editor's need to redraw on to the control before the base class handles the
        // same tick.
        if (editor_->isDirty() && control_ != nullptr)
            control_->setDirty(true);
        for (FrameTooltipImp* tip : tips_)
            tip->poll(*frame, ticks);
    }
    return VSTGUIEditor::handleMessage(sender, message);
}

bool OVst3EditorViewWrapper::paneTagAt(int32 x, int32 y, int32& tag)
{
    // Panes are looked up only in an open editor; otherwise tag stays as the caller set it.
    if (frame == nullptr || editor_ == nullptr || !editor_->isOpen())
        return false;
    FrameEventImp imp(frame);
    OEvent event(&imp);
    OPane* pane = editor_->findPaneAt(event, { x, y }, 1, 0, event.getTicks());
    if (pane == nullptr || pane->getTag() == kNoTag)
        return false;
    tag = pane->getTag();
    return true;
}

tresult OVst3EditorViewWrapper::findParameter(int32 x, int32 y, ParamID& id)
{
    int32 tag = 0;
    if (!paneTagAt(x, y, tag))
        return kResultFalse;
    id = ParamID(tag);
    return kResultOk;
}

tresult ODQVst3EditorViewWrapper::findParameter(int32 x, int32 y, ParamID& id)
{
    int32 tag = 0;
    OParameterStorageBase* storage = nullptr;
    // The storage comes from the effect through the controller, so this fails when either has none
    // to offer.
    if (!getProperty(2, &storage) || storage == nullptr || !paneTagAt(x, y, tag))
        return kResultFalse;
    // A pane counts as a parameter here only if the storage has an address for its tag. Storage of
    // another type, or a tag without an address, gives kResultFalse.
    auto* device = dynamic_cast<OJ7QParameterStorage*>(storage);
    if (device == nullptr || device->indexToAddress(tag) == kNoDeviceAddress)
        return kResultFalse;
    id = ParamID(tag);
    return kResultOk;
}

int32 OVst3EditorViewWrapper::controlModifierClicked(CControl*, CButtonState buttons)
{
    // A right click or a click with the Apple modifier opens the menu and returns 1 for handled;
    // other clicks return 0 and take their normal way.
    if ((buttons & (kRButton | kApple)) == 0 || frame == nullptr)
        return 0;
    CPoint where;
    frame->getMouseLocation(where);
    openContextMenu(where);
    return 1;
}

void OVst3EditorViewWrapper::openContextMenu(const CPoint& where)
{
    IComponentHandler* handler = controller_ != nullptr ? controller_->getComponentHandler() : nullptr;
    IComponentHandler3* handler3 = nullptr;
    // A host without IComponentHandler3 offers no context menus, so nothing opens.
    if (handler == nullptr
        || handler->queryInterface(IComponentHandler3::iid, reinterpret_cast<void**>(&handler3)) != kResultOk
        || handler3 == nullptr)
        return;
    ParamID id = 0;
    // A pane with tag 42 gets the menu for parameter 42; a tag of 1000 or more, or a miss, gets a
    // menu tied to no parameter.
    const bool found = findParameter(where.x, where.y, id) == kResultOk && int32(id) < kFirstNonEditorId;
    if (IContextMenu* menu = handler3->createContextMenu(this, found ? &id : nullptr)) {
        menu->popup(where.x, where.y);
        // The menu and the handler were each obtained with a reference, and both are given back
        // here.
        menu->release();
    }
    handler3->release();
}

void OVst3EditorViewWrapper::beginEditorEdit(int32 index)
{
    if (OVst3ControllerWrapper* controller = wrapperController())
        controller->beginEditorEdit(ParamID(index));
}

void OVst3EditorViewWrapper::endAllEditorEdits()
{
    if (OVst3ControllerWrapper* controller = wrapperController())
        controller->endAllEditorEdits();
}

void OVst3EditorViewWrapper::setActiveState(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (editor_ != nullptr && editor_->isOpen())
        editor_->setActive(active);
}

bool OVst3EditorViewWrapper::editorRequest(int32_t kind, void* data)
{
    OVst3ControllerWrapper* controller = wrapperController();
    return controller != nullptr && controller->editorRequest(kind, data);
}

bool OVst3EditorViewWrapper::getProperty(int32_t kind, void* out)
{
    OVst3ControllerWrapper* controller = wrapperController();
    return controller != nullptr && controller->getEffectProperty(kind, out);
}

void OVst3EditorViewWrapper::editParameter(int32_t index, float value)
{
    // The edit is opened before the value is sent, so the host sees the change inside a gesture.
    // It ends later in endAllEditorEdits(), for instance when the mouse button goes up.
    beginEditorEdit(index);
    if (OVst3ControllerWrapper* controller = wrapperController())
        controller->editParameter(ParamID(index), value);
}

void OVst3EditorViewWrapper::commitParameter(int32_t index)
{
    if (OVst3ControllerWrapper* controller = wrapperController())
        controller->publishParameter(index);
}

void OVst3EditorViewWrapper::resizeEditor(int32_t width, int32_t height)
{
    if (wqzFrame_ == nullptr || control_ == nullptr)
        return;
    const CRect r(0, 0, width, height);
    // The control takes the new size first, then the window.
    control_->setBoundsInvalidate(r);
    control_->setHitArea(r);
    control_->setDirty(true);
    wqzFrame_->resizeWindow(width, height);
    // The bounds are read back from the frame, so rect_ and the host get the size the frame really
    // has, even if it differs from the one asked for.
    const CRect& now = wqzFrame_->bounds();
    rect_ = { 0, 0, now.width(), now.height() };
    if (plugFrame_ != nullptr)
        plugFrame_->resizeView(this, &rect_);
    wqzFrame_->setHitArea(now);
    wqzFrame_->setDirty(true);
}

OBitmapImp* OVst3EditorViewWrapper::createBitmapImp(const char* name)
{
    return new OCairoBitmapImp(&qb::draw::moduleResources(), name);
}

OTooltipImp* OVst3EditorViewWrapper::createTooltipImp()
{
    // The tip enters itself in tips_, from where the timer polls it and close() reaches it.
    return new FrameTooltipImp(*this);
}

OTextEditImp* OVst3EditorViewWrapper::createTextEditImp()
{
    return new FrameTextEditImp(*this);
}

OMatrixMenuImp* OVst3EditorViewWrapper::createMatrixMenuImp()
{
    return new FrameMatrixMenuImp(*this);
}

void OVst3EditorViewWrapper::addField(FrameTextEditImp* field)
{
    fields_.push_back(field);
}

void OVst3EditorViewWrapper::removeField(FrameTextEditImp* field)
{
    // A field that is not in the list leaves it unchanged.
    fields_.erase(std::remove(fields_.begin(), fields_.end(), field), fields_.end());
}

void OVst3EditorViewWrapper::addTip(FrameTooltipImp* tip)
{
    tips_.push_back(tip);
}

void OVst3EditorViewWrapper::removeTip(FrameTooltipImp* tip)
{
    // Must not run from inside the loops over tips_ in handleMessage() and close(), since erasing
    // invalidates their iterators.
    tips_.erase(std::remove(tips_.begin(), tips_.end(), tip), tips_.end());
}

} // namespace Kolvarden::Vst

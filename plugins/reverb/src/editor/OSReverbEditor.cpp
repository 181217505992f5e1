/*
 * Builds the reverb window and links its controls to the graph, the display model and the stored
 * view state. onOpen creates the controls, applies the reverb type and then restores zoom, auto
 * zoom and the parameter box; onClose writes those three back. Parameter changes pass through
 * setParameter to the base class and on to the graph, while clicks on the logo and the about box
 * end in onControlChanged. Panes that depend on the type are collected in typeAware_ and told of
 * each type change by setReverbType.
 */
#include "reverb/editor/OSReverbEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/platform/OBitmap.h"
#include "gui/widgets/OButton.h"
#include "gui/widgets/OView.h"
#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbParameters.h"
#include "reverb/editor/OSReverbAboutPicture.h"
#include "reverb/editor/OSReverbGraph.h"
#include "reverb/editor/OSReverbKnob.h"
#include "reverb/editor/OSReverbMatrixMenu.h"
#include "reverb/editor/OSReverbParaBox.h"
#include "reverb/editor/OSReverbTextEdit.h"
#include "reverb/editor/OSReverbZoomButton.h"

namespace qb::reverb {
namespace {

// Indexed by the reverb type, so the order must follow the ReverbType values.
constexpr const char* kBackgrounds[kReverbTypeCount] = { "Back_Hall.png", "Back_Room.png", "Back_Plate.png" };
constexpr int32_t kGridFrameHeight = 372;
// Menu, zoom out and zoom in sit side by side without gaps, and their height of 15 pixels equals
// kZoomFrameHeight.
constexpr ORect kZoomOutRect { 484, 387, 501, 402 };
constexpr ORect kZoomInRect { 501, 387, 518, 402 };
constexpr ORect kZoomMenuRect { 434, 387, 484, 402 };
constexpr int32_t kZoomFrameHeight = 15;
constexpr ORect kLogoRect { 14, 6, 74, 21 };
constexpr ORect kWindowRect { 0, 0, OSReverbEditor::kWidth, OSReverbEditor::kHeight };

// Value fields of the parameter box: two columns of five.
struct ValueField {
    // Serves as the tag of the field as well, which ties it to its parameter.
    int32_t parameter;
    // Given in window coordinates; buildParameterBox derives the position inside the box picture
    // from it.
    ORect rect;
};
constexpr ValueField kValueFields[] = {
    { kParamReverbTime, { 315, 32, 357, 41 } },
    { kParamInitialDelay, { 315, 47, 357, 56 } },
    { kParamDecay, { 315, 62, 357, 71 } },
    { kParamRoomSize, { 315, 77, 357, 86 } },
    { kParamDiffusion, { 315, 92, 357, 101 } },
    { kParamHpf, { 452, 32, 494, 41 } },
    { kParamLpf, { 452, 47, 494, 56 } },
    { kParamHighRatio, { 452, 62, 494, 71 } },
    { kParamLowRatio, { 452, 77, 494, 86 } },
    { kParamLowFreq, { 452, 92, 494, 101 } },
};

constexpr const char* kProductName = "Lum-Q";
constexpr const char* kProductVersion = "1.0.0";
constexpr const char* kNotice = "Copyright (C) Kolvarden Media Technologies. All rights reserved.";
constexpr ORect kAboutLine1 { 20, 410, 180, 421 };
constexpr ORect kAboutLine2 { 20, 424, 640, 435 };
constexpr int32_t kAboutFontSize = 10;

} // namespace

OSReverbEditor::OSReverbEditor(OEditorWrapper* link, ReverbType type)
    : OOldHoverGuiEditor(link)
    , buildType_(type)
{
    setSize(kWidth, kHeight);
}

OSReverbEditor::~OSReverbEditor()
{
    // Once a base class destructor runs, virtual calls no longer reach this class, so closing has
    // to happen here for its onClose to be reachable.
    close();
}

void OSReverbEditor::onOpen()
{
    // Null when there is no value source or it is of another class. The type given to the
    // constructor and fixed view defaults then apply.
    storage_ = dynamic_cast<OSReverbStorage*>(getValueSource());
    const ReverbType type = storage_ != nullptr ? storage_->getType() : buildType_;
    // Just a starting picture; setReverbType below replaces it with the one for the actual type.
    createPageA(kBackgrounds[0]);
    for (const char* name : kBackgrounds)
        getBitmap(name);
    // The graph has to come first, because buildZoomControls registers the menu with graph_.
    buildGraph();
    buildZoomControls();
    buildParameterBox();
    buildAboutBox();
    // Must follow the build calls, since it works through typeAware_ and graph_, which they fill.
    setReverbType(int32_t(type));
    if (storage_ != nullptr) {
        // The stored step goes in before auto zoom: if auto zoom is on, it picks its own step at
        // once, and the reverse order would overwrite that choice.
        setZoomStep(storage_->getZoomStep());
        setAutoZoom(storage_->getAutoZoom());
        setParameterBoxOpen(storage_->isParameterBoxOpen());
    } else {
        setZoomStep(4);
        setParameterBoxOpen(true);
    }
}

void OSReverbEditor::buildGraph()
{
    // The graph keeps a pointer to model_, so the model has to outlive it.
    graph_ = new OSReverbGraph(this, kGraphRect, &model_);
    graph_->setStrip(getBitmap("Grid.png"), kZoomSteps, kGridFrameHeight, {});
    // The same picture serves the inactive state, so the grid looks alike in both.
    graph_->setInactiveStrip(getBitmap("Grid.png"), kZoomSteps, kGridFrameHeight, {});
    addControlToPageA(graph_);
    OBitmap* font = getBitmap("Font_edit.png");
    for (const ReverbHandleGeometry& g : reverbHandleGeometry()) {
        // Every handle gets the whole graph rectangle; its own position comes from the geometry
        // entry.
        auto* handle = new OSReverbKnob(this, kGraphRect, g, graph_);
        OBitmap* label = getBitmap(g.bitmap);
        handle->setStrip(label, g.frames, g.height, {});
        handle->setInactiveStrip(label, g.frames, g.height, {});
        handle->setFont(
            font, kReverbFontCharacters, kReverbGlyphWidth, kReverbGlyphHeight, kReverbFontAlign, {});
        handle->setInactiveFont(
            font, kReverbFontCharacters, kReverbGlyphWidth, kReverbGlyphHeight, kReverbFontAlign, {});
        addControlToPageA(handle);
        // addHandle places the handle immediately, so its pictures and font are set before this
        // call.
        graph_->addHandle(handle);
    }
}

void OSReverbEditor::buildZoomControls()
{
    auto* zoomOut = new OSReverbZoomButton(this, kZoomOutRect, kTagZoomOut);
    zoomOut->setButtonStrip(getBitmap("ZoomOut.png"), kZoomFrameHeight);
    addControlToPageA(zoomOut);
    typeAware_.push_back(zoomOut);
    auto* zoomIn = new OSReverbZoomButton(this, kZoomInRect, kTagZoomIn);
    zoomIn->setButtonStrip(getBitmap("ZoomIn.png"), kZoomFrameHeight);
    addControlToPageA(zoomIn);
    typeAware_.push_back(zoomIn);
    auto* menu = new OSReverbMatrixMenu(this, kZoomMenuRect, kTagZoomMenu);
    menu->setMenuStrip(getBitmap("Zoom_text.png"), kZoomFrameHeight);
    addControlToPageA(menu);
    typeAware_.push_back(menu);
    // Keeps the menu in step with zoom changes it did not cause, such as auto zoom or the
    // temporary zoom while a handle is hovered.
    graph_->addZoomListener(menu);
}

void OSReverbEditor::buildParameterBox()
{
    // The box and its value fields share this window-sized pane, so their rectangles can stay in
    // window coordinates.
    auto* main = new OView(this, kWindowRect);
    addPaneToPageA(main);
    paraBox_ = new OSReverbParaBox(this);
    OSReverbParaBox::Art art;
    art.open = getBitmap("ParaBox_open.png");
    art.moving = getBitmap("ParaBox_move.png");
    art.closedTitle = getBitmap("ParaBox_close.png");
    art.typeOpen = getBitmap("Type_open.png");
    art.typeClosed = getBitmap("Type_close.png");
    art.foldButton = getBitmap("Dial.png");
    paraBox_->setArt(art);
    addControlTo(main, paraBox_);
    typeAware_.push_back(paraBox_);
    OBitmap* font = getBitmap("Font_para.png");
    const ORect box = OSReverbParaBox::kTitleBar;
    // Measured from the top of the title bar, the same origin used for the field offsets below.
    const int32_t boxHeight = OSReverbParaBox::kBox.bottom - box.top;
    for (const ValueField& f : kValueFields) {
        auto* field = new OSReverbTextEdit(this, f.rect, f.parameter);
        // The field receives the open box picture and its own offset in it, found by subtracting
        // the title bar's corner from the window position.
        field->setArt(font, art.open, { f.rect.left - box.left, f.rect.top - box.top }, boxHeight);
        addControlTo(main, field);
        paraBox_->addValueField(field);
        typeAware_.push_back(field);
    }
}

void OSReverbEditor::buildAboutBox()
{
    auto* logo = new OClickButton(this, kLogoRect, kTagLogo);
    addControlToPageA(logo);

    OBitmap* bitmap = getBitmap("slmq_bak_vr.png");
    // A missing or empty picture falls back to the window size, so the closing button below still
    // has an area to click.
    const ORect rect { 0, 0,
        bitmap != nullptr && bitmap->getWidth() > 0 ? int32_t(bitmap->getWidth()) : kWidth,
        bitmap != nullptr && bitmap->getHeight() > 0 ? int32_t(bitmap->getHeight()) : kHeight };
    auto* about = new OSReverbAboutPicture(this, rect, kTagAboutPicture);
    about->setBitmap(bitmap, {});
    about->setInactiveBitmap(bitmap, {});
    char line[256] = {};
    std::snprintf(line, sizeof line, "%s Ver %s", kProductName, kProductVersion);
    about->setLine1(line);
    about->setLine1Rect(kAboutLine1);
    about->setLine2(kNotice);
    about->setLine2Rect(kAboutLine2);
    about->setFontSize(kAboutFontSize);
    about->setTextColor(kOWhite);
    addControlToPageAHover(about);
    // Covers the same rectangle as the picture; a click on it reports kTagAbout, which
    // onControlChanged takes as the order to close.
    auto* closer = new OClickButton(this, rect, kTagAbout);
    addControlToPageAHover(closer);
    // Both parts start hidden and are shown and hidden together, because a visible closer alone
    // would catch clicks meant for the controls.
    about->hide();
    closer->hide();
}

void OSReverbEditor::onClose()
{
    // The state must be read before the pointers are cleared. On a second call they are null and
    // nothing is written.
    if (storage_ != nullptr && graph_ != nullptr && paraBox_ != nullptr) {
        storage_->setZoomStep(graph_->getZoomStep());
        storage_->setAutoZoom(graph_->getAutoZoom());
        storage_->setParameterBoxOpen(paraBox_->isOpenOrOpening());
    }
    // These pointers are only borrowed, and clearing them turns later calls such as setZoomStep
    // into no-ops. typeAware_ is emptied for the same reason, as setReverbType would otherwise
    // call panes of the closed window.
    storage_ = nullptr;
    graph_ = nullptr;
    paraBox_ = nullptr;
    typeAware_.clear();
}

void OSReverbEditor::setReverbType(int32_t type)
{
    for (OSReverbType* pane : typeAware_)
        pane->setType(type);
    // Keeps the index into kBackgrounds valid; an unknown type leaves model and background as they
    // were.
    if (type < 0 || type >= kReverbTypeCount)
        return;
    type_ = type;
    model_.setType(ReverbType(type));
    setPageABitmap(kBackgrounds[type]);
    // Changing the model's type does not mark the graph's curves as stale. Sending each shown
    // value again does, and it also repeats the auto zoom and handle placement for the new times.
    if (graph_ != nullptr) {
        // The model's steps are the same; its times are the type's.
        for (int32_t i = 0; i < kParamBypass; ++i)
            if (i < int32_t(getShownValues().size()))
                graph_->parameterChanged(i, getShownValues()[size_t(i)]);
    }
    setDirty(true);
}

void OSReverbEditor::setZoomStep(int32_t step)
{
    // Clamped here because the graph ignores a step out of range instead of limiting it.
    if (graph_ != nullptr)
        graph_->setZoomStep(std::clamp(step, 0, kZoomSteps - 1));
}

void OSReverbEditor::setAutoZoom(bool on)
{
    if (graph_ != nullptr)
        graph_->setAutoZoom(on);
}

void OSReverbEditor::setParameterBoxOpen(bool open)
{
    if (paraBox_ != nullptr)
        paraBox_->setOpen(open);
}

void OSReverbEditor::setParameter(int32_t index, float value)
{
    OOldHoverGuiEditor::setParameter(index, value);
    if (graph_ == nullptr)
        return;
    // The graph drops indices from kParamBypass upward by itself.
    graph_->parameterChanged(index, value);
    switch (index) {
    case kTagZoomMenu:
        // Maps 0 to the first zoom step and 1 to the last, with the nearest step in between.
        setZoomStep(int32_t(std::lround(double(oClampNormalized(value)) * (kZoomSteps - 1))));
        break;
    case kTagZoomOut:
        // At the last step the clamp in setZoomStep leaves the zoom where it is.
        setZoomStep(graph_->getZoomStep() + 1);
        break;
    case kTagZoomIn:
        setZoomStep(graph_->getZoomStep() - 1);
        break;
    case kTagAutoZoom:
        setAutoZoom(value >= 0.5f);
        break;
    case kParamRoomSize:
        // Room size scales the reverb time, so the displayed time changes although its own step
        // does not.
        setControlsDirty(kParamReverbTime, true);
        break;
    default:
        break;
    }
}

void OSReverbEditor::onControlChanged(int32_t index, float value)
{
    // These two tags only open and close the about box, so they return before the base class could
    // handle them as parameters.
    if (index == kTagLogo || index == kTagAbout) {
        if (index == kTagLogo) {
            showControls(kTagAboutPicture);
            showControls(kTagAbout);
        } else {
            hideControls(kTagAboutPicture);
            hideControls(kTagAbout);
        }
        setDirty(true);
        return;
    }
    OOldHoverGuiEditor::onControlChanged(index, value);
}

} // namespace qb::reverb

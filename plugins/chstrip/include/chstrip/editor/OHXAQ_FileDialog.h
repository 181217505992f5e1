#pragma once
// The morph-data browser over the editor: a scrolling list of the morph-data manager's
// visible rows (collections and, in the expanded ones, their data sets), a scroll bar with
// four buttons and a thumb, and OK and Cancel. It reads no files: it shows and changes the
// manager's tree and selection. Accepting a data set makes it the manager's selection, marks
// the browser accepted and broadcasts its tag, as Cancel does without accepting; the editor
// then hides the browser and loads the selection. Held scroll buttons repeat at once, after
// 500 ms and then every 150 ms of the event clock. [main-thread]

#include <array>
#include <cstdint>

#include "gui/platform/OColor.h"
#include "gui/widgets/OControl.h"

class OBitmap;

namespace qb::chstrip {

class PZBX_Data;
class PZBX_Manager;

class OHXAQ_FileDialog : public OControl {
public:
    enum Part : int32_t {
        kOk = 0,
        kCancel = 1,
        kList = 2,
        kToTop = 3,
        kToBottom = 4,
        kRowUp = 5,
        kRowDown = 6,
        kThumb = 7,
        kTrack = 8,
        kPartCount = 9,
    };
    static constexpr uint32_t kFirstRepeatMs = 500;
    static constexpr uint32_t kRepeatMs = 150;
    static constexpr int32_t kMinThumb = 7;

    OHXAQ_FileDialog(OGuiEditor* editor, const ORect& rect, int32_t tag);

    // Clears the accepted flag and takes the manager's tree again, unless already shown.
    void show() override;
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    // Any press is taken.
    bool onMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseMoved(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    bool onMouseUp(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Over the list or the track: scrolls; taken only when it moved.
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;

    // Not owned.
    virtual void setBackground(OBitmap* bitmap) { background_ = bitmap; }
    virtual int32_t getFontSize() const { return fontSize_; }
    virtual void setFontSize(int32_t size) { fontSize_ = size; }
    virtual void setTextColor(uint8_t red, uint8_t green, uint8_t blue) { textColor_ = { red, green, blue }; }
    virtual void setSelectionColor(uint8_t red, uint8_t green, uint8_t blue)
    {
        selectionColor_ = { red, green, blue };
    }
    // iconRect: the icon's size at the origin; frames: closed, open.
    virtual void setFolderIcon(OBitmap* bitmap, const ORect& iconRect, int32_t frames, int32_t spacing);
    virtual void setRowCount(int32_t rows) { rows_ = rows; }
    // Parts above 8 are ignored. Rectangles in the space of the control's rectangle.
    virtual void setPart(int32_t index, OBitmap* bitmap, int32_t frames, const ORect& rect);
    virtual void setThumbStyle(int32_t insetX, int32_t insetY, uint8_t red, uint8_t green, uint8_t blue);
    // Not owned; must outlive the browser.
    virtual void setManager(PZBX_Manager* manager) { manager_ = manager; }
    // The current data set; null when there is none or a collection is current.
    virtual PZBX_Data* selectedDataSet() const;
    virtual bool isAccepted() const { return accepted_; }
    virtual void refreshFromManager();
    virtual void drawList(OCanvas& canvas);
    virtual void drawParts(OCanvas& canvas);
    virtual void computeThumb();
    // Each answers whether the first visible row changed.
    virtual bool scrollToTop();
    virtual bool scrollToBottom();
    virtual bool scrollBy(int32_t rows);
    virtual void scrollToCurrent();
    // Index in the visible rows; -1 when the node is not visible.
    virtual int32_t indexOf(const PZBX_Data* node) const;
    // Null outside the visible rows.
    virtual PZBX_Data* nodeAt(int32_t index) const;
    virtual bool clickList(const OPoint& point, OMouseButtons buttons);
    virtual void dragScroll(const OPoint& point);
    // A collection becomes the current row, a data set the current data set; null clears.
    virtual void setCurrent(PZBX_Data* node);
    virtual PZBX_Data* current() const;
    // The first visible collection holding the data set.
    virtual PZBX_Data* findCollectionOf(const PZBX_Data* dataSet) const;
    virtual void toggleCollection(PZBX_Data* node, bool redraw);
    // A data set becomes the manager's selection; the browser is accepted and finishes.
    virtual void accept(PZBX_Data* node);
    // Broadcasts the tag with 0: the editor closes the browser.
    virtual void finish();
    virtual bool isCurrentLoaded() const;

    int32_t getFirstRow() const { return first_; }
    int32_t getPressedPart() const { return pressed_; }
    int32_t getRowCount() const { return rows_; }
    int32_t visibleCount() const;
    void getPartRect(int32_t index, ORect& rect) const;
    // The frame a part shows now: OK 2 pressed, 1 for another data set than the loaded one,
    // else 0; the others 1 pressed, else 0.
    int32_t partFrame(int32_t index) const;

private:
    struct PartInfo {
        OBitmap* bitmap = nullptr;
        int32_t frames = 0;
        ORect rect;
    };
    bool isCollection(const PZBX_Data* node) const;
    void endPress(const OPoint& point);
    void keyMove(int32_t index, int32_t step, bool page);

    OBitmap* background_ = nullptr;
    int32_t fontSize_ = 8;
    int32_t rows_ = 1;
    int32_t first_ = 0;
    int32_t firstAtDrag_ = 0;
    std::array<PartInfo, kPartCount> parts_;
    OBitmap* folderIcon_ = nullptr;
    int32_t folderFrames_ = 0;
    ORect iconRect_;
    int32_t iconSpacing_ = 0;
    OColor textColor_ = kOBlack;
    OColor selectionColor_ = kOWhite;
    int32_t thumbInsetX_ = 0;
    int32_t thumbInsetY_ = 0;
    OColor thumbColor_ { 28, 42, 57 };
    OPoint press_;
    OPoint last_;
    int32_t pressed_ = -1;
    int32_t pageStep_ = 0;
    int32_t repeatCount_ = -1;
    uint32_t repeatTime_ = 0;
    PZBX_Manager* manager_ = nullptr;
    PZBX_Data* currentCollection_ = nullptr;
    PZBX_Data* currentData_ = nullptr;
    bool accepted_ = false;
};

} // namespace qb::chstrip

#pragma once
// A control that shows the current choice of a list parameter and, on a press, pops up a
// menu of the choices, laid out in columns (the matrix), with check marks and disabled items.
// The popup is drawn by the platform half of the menu; the portable half keeps the items,
// builds what the popup shows and turns its answer into the control's broadcast. The whole
// popup interaction finishes inside the press, so the menu never stays the editor's
// tracking pane. [main-thread]

#include <cstdint>
#include <string>
#include <vector>

#include "gui/widgets/OControl.h"
#include "gui/widgets/ODrawAnim.h"
#include "gui/widgets/ODrawBack.h"
#include "gui/widgets/ODrawText.h"

class OMatrixMenu;

// What a popup shows: the items in order, where a new column starts, and where it opens.
struct OPopupItem {
    // UTF-8, with every '&' doubled so that it shows as it is and marks no mnemonic.
    std::string text;
    bool checked = false;
    bool enabled = true;
    // The item starts a new column, separated by a line.
    bool columnBreak = false;
};

struct OPopupDesc {
    std::vector<OPopupItem> items;
    // In editor-window coordinates, each limited to -65536..65535.
    OPoint point;
    // The popup is centred horizontally on point (else its top-left is there).
    bool centred = false;
};

// The item list of a menu and its popup. Texts keep at most 255 bytes. Setters with an index
// out of range do nothing; getters report false.
class OMatrixMenuImp {
public:
    // Where the popup opens, relative to the owner's mouse rectangle.
    enum : int32_t {
        kAtMouse = 0,
        kTopLeft = 1,
        kBottomLeft = 2,
        kTopRight = 3,
        kBottomRight = 4,
        kTopCentre = 5,
        kBottomCentre = 6,
    };

    OMatrixMenuImp() = default;
    virtual ~OMatrixMenuImp() = default;
    OMatrixMenuImp(const OMatrixMenuImp&) = delete;
    OMatrixMenuImp& operator=(const OMatrixMenuImp&) = delete;

    // Not owned.
    virtual void setOwner(OMatrixMenu* owner) { owner_ = owner; }
    OMatrixMenu* getOwner() const { return owner_; }
    // An index beyond the end appends; a negative one is refused.
    virtual bool insertItem(int32_t index, const char* text);
    virtual bool addItem(const char* text) { return insertItem(getItemCount(), text); }
    virtual bool removeItem(int32_t index);
    virtual bool removeAllItems();
    virtual void reserveItems(int32_t count);
    virtual int32_t getItemCount() const { return static_cast<int32_t>(items_.size()); }
    // -1 (none) for an index out of range.
    virtual void setSelectedIndex(int32_t index);
    virtual int32_t getSelectedIndex() const { return selected_; }
    // 0: one column.
    virtual void setItemsPerColumn(int32_t count) { itemsPerColumn_ = count; }
    virtual int32_t getItemsPerColumn() const { return itemsPerColumn_; }
    virtual void setPopupAlignment(int32_t alignment) { alignment_ = alignment; }
    virtual int32_t getPopupAlignment() const { return alignment_; }
    virtual bool setSelectedItemText(const char* text) { return setItemText(selected_, text); }
    virtual bool getSelectedItemText(char* buffer, int32_t length) const
    {
        return getItemText(selected_, buffer, length);
    }
    virtual bool setItemText(int32_t index, const char* text);
    // At most length bytes, terminated at buffer[length].
    virtual bool getItemText(int32_t index, char* buffer, int32_t length) const;
    virtual void setItemChecked(int32_t index, bool checked);
    virtual void setAllItemsChecked(bool checked);
    // Checks that item and unchecks every other.
    virtual void checkOnly(int32_t index);
    virtual bool isItemChecked(int32_t index) const;
    virtual void setItemEnabled(int32_t index, bool enabled);
    virtual void setAllItemsEnabled(bool enabled);
    virtual bool isItemEnabled(int32_t index) const;
    // Runs the whole popup: the platform half shows it and answers with a choice, which
    // selects it and ends the owner's tracking with accept, or a dismissal, which ends it
    // without. False: the menu never stays the tracking pane.
    virtual bool open(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // False; nothing to close after open.
    virtual bool close(bool commit);
    // Window coordinates of the popup for a press at point (in the owner's space).
    virtual void getPopupPoint(const OPoint& point, OPoint& out) const;
    // What the popup shows for a press at point.
    OPopupDesc describePopup(const OPoint& point) const;
    // The text with every '&' doubled, cut to at most maxLength bytes (never inside a
    // doubled '&' or a UTF-8 sequence).
    static std::string toMenuText(const char* text, size_t maxLength = 255);

protected:
    // The platform half: shows the popup and returns the chosen item, or -1 when it was
    // dismissed. Runs until the popup closes.
    virtual int32_t runPopup(const OPopupDesc& popup) = 0;

private:
    struct Item {
        std::string text;
        bool checked = false;
        bool enabled = true;
    };
    bool inRange(int32_t index) const { return index >= 0 && index < getItemCount(); }

    OMatrixMenu* owner_ = nullptr;
    int32_t selected_ = -1;
    int32_t itemsPerColumn_ = 0;
    int32_t alignment_ = kBottomRight;
    std::vector<Item> items_;
};

class OMatrixMenu : public OControl {
public:
    // The platform half comes from the editor's host link; without one the menu has no popup
    // and no items.
    OMatrixMenu(OGuiEditor* editor, const ORect& rect, int32_t tag);
    ~OMatrixMenu() override;

    bool onBeginTracking(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // With accept, broadcasts the value of the selected item.
    bool onEndTracking(bool accept) override;
    // From a list parameter: its list strings become the items.
    void updateFromSource(int32_t tag) override;
    // Then the item of the value is selected and the only one checked.
    void setValue(float value) override;
    float offsetValue(float value, int32_t steps, float scale) override;

    virtual bool insertItem(int32_t index, const char* text);
    virtual bool addItem(const char* text);
    virtual bool removeItem(int32_t index);
    virtual bool removeAllItems();
    virtual int32_t getItemCount() const;
    // Marks the menu dirty when it changes.
    virtual void setSelectedIndex(int32_t index);
    virtual int32_t getSelectedIndex() const;
    virtual void setItemsPerColumn(int32_t count);
    virtual int32_t getItemsPerColumn() const;
    virtual void setPopupAlignment(int32_t alignment);
    virtual int32_t getPopupAlignment() const;
    virtual bool setSelectedItemText(const char* text);
    virtual bool getSelectedItemText(char* buffer, int32_t length) const;
    virtual bool setItemText(int32_t index, const char* text);
    virtual bool getItemText(int32_t index, char* buffer, int32_t length) const;
    virtual void setItemChecked(int32_t index, bool checked);
    virtual void setAllItemsChecked(bool checked);
    virtual void checkOnly(int32_t index);
    virtual bool isItemChecked(int32_t index) const;
    virtual void setItemEnabled(int32_t index, bool enabled);
    virtual void setAllItemsEnabled(bool enabled);
    virtual bool isItemEnabled(int32_t index) const;

    OMatrixMenuImp* getImp() const { return imp_; }

private:
    OMatrixMenuImp* imp_ = nullptr;
};

// Shows the value's text of its parameter, else the selected item's text.
class ODrawMatrixMenu : public OMatrixMenu, public ODrawBack, public ODrawText {
public:
    ODrawMatrixMenu(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
    // At most length bytes, terminated at buffer[length].
    virtual void getDisplayText(char* buffer, int32_t length);
};

// Shows the frame of the selected item.
class OAnimMatrixMenu : public OMatrixMenu, public ODrawBack, public ODrawAnim {
public:
    OAnimMatrixMenu(OGuiEditor* editor, const ORect& rect, int32_t tag);
    void onDraw(OCanvas& canvas, uint32_t ticks) override;
    void onDrawInactive(OCanvas& canvas, uint32_t ticks) override;
};

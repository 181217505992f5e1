#pragma once
// The editors the effects derive from: two pages (A and B), each a view with a full-size
// background picture, and operations that put controls, panes and meters on a page. Table
// rows of kind 0 make page A here, and rows are placed on page A. The hover editor's pages
// have a second layer over the controls, and rows placed in the hover text show only while
// their control is dragged or hovered. [main-thread]

#include "gui/widgets/OGuiEditor.h"

class OBitmapPicture;
class OHoverView;
class OMultiTextView;

class OOldGuiEditor : public OGuiEditor {
public:
    using OGuiEditor::OGuiEditor;

    // Also both pages and their backgrounds, each at its own top-left.
    void setSize(int32_t width, int32_t height) override;
    // Then the pages are forgotten (their panes went with the editor's).
    void close() override;
    // What the base does not take goes to onUnhandledNotify with kind - 10000; the result
    // stays the base's.
    bool notify(int32_t kind, void* data) override;
    // A page whose background changed is drawn whole.
    void draw(OCanvas& canvas, uint32_t ticks, const ORect& updateRect) override;
    void placeControl(const OControlDesc& row, OControl* control) override;
    // Kind 0 makes page A from the row's bitmap and no widget.
    OControl* createKind(int32_t kind, const OControlDesc& row) override;

    // A page as large as the bitmap, with it as background; shown in the root view.
    virtual void createPageA(const char* bitmapName);
    virtual void createPageB(const char* bitmapName);
    // A missing page is made; an existing one's background takes the bitmap and its size.
    virtual void setPageABitmap(const char* bitmapName);
    virtual void setPageAInactiveBitmap(const char* bitmapName);
    virtual void setPageBBitmap(const char* bitmapName);
    virtual void setPageBInactiveBitmap(const char* bitmapName);
    // Each acts on the pages that exist.
    virtual void showPageA();
    virtual void showPageB();
    virtual OControl* addControlToPageA(OControl* control);
    virtual void addPaneToPageA(OPane* pane);
    virtual void addMeterToPageA(OControl* meter, int32_t tag);
    virtual OControl* addControlToPageB(OControl* control);
    virtual void addPaneToPageB(OPane* pane);
    virtual void addMeterToPageB(OControl* meter, int32_t tag);
    // The effect's own notifications by code.
    virtual void onUnhandledNotify(int32_t code, void* data);

    OView* getPageAView() const { return pageAView_; }
    OView* getPageBView() const { return pageBView_; }
    OBitmapPicture* getPageABackground() const { return pageABackground_; }
    OBitmapPicture* getPageBBackground() const { return pageBBackground_; }

protected:
    // The view of a new page, and the view on it that takes its controls.
    virtual OView* newPageView(const ORect& rect);
    virtual OView* controlLayer(OView* page) { return page; }

private:
    enum class Which { kA, kB };
    void createPage(Which which, const char* bitmapName);
    void setPageBitmap(Which which, const char* bitmapName, bool inactive);
    OView*& pageView(Which which) { return which == Which::kA ? pageAView_ : pageBView_; }
    OBitmapPicture*& pageBackground(Which which)
    {
        return which == Which::kA ? pageABackground_ : pageBBackground_;
    }

    OView* pageAView_ = nullptr;
    OBitmapPicture* pageABackground_ = nullptr;
    OView* pageBView_ = nullptr;
    OBitmapPicture* pageBBackground_ = nullptr;
};

class OOldHoverGuiEditor : public OOldGuiEditor {
public:
    using OOldGuiEditor::OOldGuiEditor;

    void close() override;
    // Placement 2 puts the widget into the hover text view, made over page A once.
    void placeControl(const OControlDesc& row, OControl* control) override;

    virtual void addControlToPageAHover(OControl* control);
    virtual void addPaneToPageAHover(OPane* pane);
    virtual void addControlToPageBHover(OControl* control);
    virtual void addPaneToPageBHover(OPane* pane);

    OMultiTextView* getHoverTextView() const { return hoverTextView_; }

protected:
    OView* newPageView(const ORect& rect) override;
    OView* controlLayer(OView* page) override;

private:
    OMultiTextView* hoverTextView_ = nullptr;
};

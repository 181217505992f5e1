#pragma once
// A hover editor built only from widget tables on the harness art: every widget kind, on
// two pages (page A from a kind 0 row), with a button on each page that shows the other. Its
// host link must load the harness set (harnessResources()). [main-thread]

#include "gui/widgets/OOldGuiEditor.h"

namespace qb::test {

class TableDemoEditor : public OOldHoverGuiEditor {
public:
    static constexpr int32_t kWidth = 360;
    static constexpr int32_t kHeight = 240;
    // The page buttons' tag (no parameter) and the middle of each, in editor pixels.
    static constexpr int32_t kPageSwitchTag = 100;
    static constexpr int32_t kPageSwitchX = 320;
    static constexpr int32_t kPageSwitchY = 20;

    using OOldHoverGuiEditor::OOldHoverGuiEditor;
    void onOpen() override;
    // Rows go on the page being built.
    void placeControl(const OControlDesc& row, OControl* control) override;
    // A press of a page button shows the other page.
    void onControlChanged(int32_t index, float value) override;

private:
    bool buildingPageB_ = false;
};

} // namespace qb::test

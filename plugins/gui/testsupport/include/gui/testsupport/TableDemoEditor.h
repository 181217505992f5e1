#pragma once
// A hover editor built only from widget tables on the harness art: every widget kind, on
// two pages (page A from a kind 0 row). Its host link must load the harness set
// (harnessResources()). [main-thread]

#include "gui/widgets/OOldGuiEditor.h"

namespace qb::test {

class TableDemoEditor : public OOldHoverGuiEditor {
public:
    static constexpr int32_t kWidth = 360;
    static constexpr int32_t kHeight = 240;

    using OOldHoverGuiEditor::OOldHoverGuiEditor;
    void onOpen() override;
    // Rows go on the page being built.
    void placeControl(const OControlDesc& row, OControl* control) override;

private:
    bool buildingPageB_ = false;
};

} // namespace qb::test

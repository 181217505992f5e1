#pragma once
// An editor of the interactive widgets drawn from the demo art: dials, a rotary switch, a
// fader and a strip slider, buttons, a radio group, a toggle switch, a menu and text edits,
// on the demo panel. Its host link must load the demo set (demoResources()).

#include "gui/widgets/OGuiEditor.h"

class ODrawMatrixMenu;
class ODrawTextEdit;
class OFontTextEdit;

namespace qb::test {

class WidgetsEditor : public OGuiEditor {
public:
    static constexpr int32_t kWidth = 700;
    static constexpr int32_t kHeight = 420;
    static constexpr ORect kMenuRect { 380, 330, 500, 352 };
    static constexpr ORect kEditRect { 520, 330, 600, 352 };

    using OGuiEditor::OGuiEditor;
    void onOpen() override;
    // Every control shows a value of its own, as a moment of use would.
    void showSampleValues();

    ODrawMatrixMenu* menu = nullptr;
    ODrawTextEdit* edit = nullptr;
    OFontTextEdit* readout = nullptr;
};

} // namespace qb::test

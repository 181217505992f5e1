#pragma once
// What the adapters ask of a connected framework editor (OGuiEditor, built by the GUI
// framework): the GUI framework installs these operations when it is linked into a module.
// Without them an editor is never open and answers nothing. [main-thread]

#include <cstdint>

class OGuiEditor;

namespace qb::framework::vst3 {

struct EditorOperations {
    bool (*isOpen)(OGuiEditor* editor);
    // The editor's position; false when it is not open.
    bool (*getPosition)(OGuiEditor* editor, int32_t* x, int32_t* y);
    bool (*open)(OGuiEditor* editor, int32_t x, int32_t y);
    void (*close)(OGuiEditor* editor);
    bool (*notify)(OGuiEditor* editor, int32_t kind, void* data);
    bool (*query)(OGuiEditor* editor, int32_t kind, void* data);
};

// ops must live as long as the module; null restores the defaults.
void setEditorOperations(const EditorOperations* ops);
const EditorOperations& editorOperations();

} // namespace qb::framework::vst3

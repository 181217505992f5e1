/*
 * Plugs this library's editor views into the framework through two hooks: a maker that picks the
 * view class for a controller, and a table of functions that forward to an OGuiEditor. A static
 * object installs both while the module's static data is set up, so linking is enough. Later calls
 * reach the code through those pointers.
 */
#include "framework/vst3/EditorOperations.h"
#include "framework/vst3/ODQVst3ControllerWrapper.h"
#include "gui/vst3/OVst3EditorViewWrapper.h"
#include "gui/widgets/OGuiEditor.h"

namespace Kolvarden::Vst {

namespace {

ControllerView* makeView(OVst3ControllerWrapper& controller, bool deviceLinked)
{
    if (deviceLinked)
        return new ODQVst3EditorViewWrapper(&controller);
    return new OVst3EditorViewWrapper(&controller);
}

const qb::framework::vst3::EditorOperations kOperations = {
    [](OGuiEditor* editor) { return editor->isOpen(); },
    [](OGuiEditor* editor, int32_t* x, int32_t* y) {
        // A closed editor leaves x and y untouched, so the caller has to check the result first.
        if (!editor->isOpen())
            return false;
        OPoint p;
        editor->getPosition(p);
        *x = p.x;
        *y = p.y;
        return true;
    },
    [](OGuiEditor* editor, int32_t x, int32_t y) {
        editor->open({ x, y });
        return editor->isOpen();
    },
    [](OGuiEditor* editor) { editor->close(); },
    [](OGuiEditor* editor, int32_t kind, void* data) { return editor->notify(kind, data); },
    [](OGuiEditor* editor, int32_t kind, void* data) { return editor->query(kind, data); },
};

// A module that links this library makes its editors' views with it.
struct Installer {
    Installer() { installEditorViews(); }
} gInstaller;

} // namespace

void installEditorViews()
{
    setControllerViewMaker(&makeView);
    qb::framework::vst3::setEditorOperations(&kOperations);
}

} // namespace Kolvarden::Vst

/*
 * Ties a plug-in view to its edit controller: the view holds one reference to the controller for
 * its whole life and tells it when the editor is attached, removed and destroyed.
 */
#include "sdk/vst/EditorView.h"

#include "sdk/vst/EditController.h"

namespace Kolvarden::Vst {

EditorView::EditorView(EditController* controller, const ViewRect* size)
    : CPluginView(size)
    , controller_(controller)
{
    if (controller_)
        controller_->addRef();
}

EditorView::~EditorView()
{
    if (controller_) {
        // Told before the release, because dropping the reference first could end the controller.
        controller_->onEditorDestroyed(unknown());
        controller_->release();
    }
}

void EditorView::onAttached(void*)
{
    if (controller_)
        controller_->onEditorOpened(unknown());
}

void EditorView::onRemoved()
{
    if (controller_)
        controller_->onEditorClosed(unknown());
}

} // namespace Kolvarden::Vst

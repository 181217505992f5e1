#pragma once
// An editor view tied to its edit controller, which hears when the view is attached, removed
// and destroyed. [main-thread]

#include "sdk/vst/CPluginView.h"

namespace Kolvarden::Vst {

class EditController;

class EditorView : public CPluginView {
public:
    // Holds one reference on the controller.
    explicit EditorView(EditController* controller, const ViewRect* size = nullptr);
    // Tells the controller, then releases it.
    ~EditorView() override;

    void onAttached(void* parent) override;
    void onRemoved() override;

    EditController* getController() const { return controller_; }

protected:
    EditController* controller_;
};

} // namespace Kolvarden::Vst

#pragma once
// A plug-in's edit controller: parameters, value texts, and edits reported to the host's
// component handler. [main-thread]

#include "sdk/vst/ComponentBase.h"
#include "sdk/vst/IEditController.h"
#include "sdk/vst/Parameter.h"

namespace Kolvarden::Vst {

class EditController : public ComponentBase, public IEditController, public IEditController2 {
public:
    EditController() = default;
    // Releases the parameters; the handlers go with terminate.
    ~EditController() override = default;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }
    QB_FOBJECT_NAME("EditController", ComponentBase)

    // Edits reported to the component handler; kResultFalse without one.
    virtual tresult hostBeginEdit(ParamID id);
    virtual tresult hostPerformEdit(ParamID id, ParamValue valueNormalized);
    virtual tresult hostEndEdit(ParamID id);
    // Through the handler's second interface; kNotImplemented without it.
    virtual tresult hostStartGroupEdit();
    virtual tresult hostFinishGroupEdit();
    // Called by the editor view when it is destroyed, attached and removed.
    virtual void onEditorDestroyed(FUnknown* editor);
    virtual void onEditorOpened(FUnknown* editor);
    virtual void onEditorClosed(FUnknown* editor);
    // Null for an unknown id.
    virtual Parameter* parameterById(ParamID id);
    virtual tresult getParameterInfoById(ParamID id, ParameterInfo& info);
    virtual tresult hostSetDirty(TBool state);
    virtual tresult hostRequestOpenEditor(FIDString name);

    tresult initialize(FUnknown* context) override { return ComponentBase::initialize(context); }
    // Removes the parameters and drops both handlers, then ComponentBase::terminate.
    tresult terminate() override;

    tresult setComponentState(IBStream* state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    // Keeps the handler with a reference, and its IComponentHandler2 when it has one.
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(FIDString name) override;

    tresult setKnobMode(KnobMode mode) override;
    tresult openHelp(TBool onlyCheck) override;
    tresult openAboutBox(TBool onlyCheck) override;

    IComponentHandler* getComponentHandler() const { return componentHandler_; }
    // The knob mode the host set, shared by the module's controllers; 0 until set.
    static KnobMode getHostKnobMode();

protected:
    IComponentHandler* componentHandler_ = nullptr;
    IComponentHandler2* componentHandler2_ = nullptr;
    ParameterSet parameters_;
};

} // namespace Kolvarden::Vst

/*
 * Connects the host to the plug-in's parameters. Calls from the host look a parameter up by id or
 * index and work on it with normalized values, while the helpers whose names begin with host send
 * edits the other way through the component handler. That handler is kept together with its
 * optional second interface, each with its own reference, and terminate lets go of both. The knob
 * mode is shared by all controllers in the module.
 */
#include "sdk/vst/EditController.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

namespace Kolvarden::Vst {

namespace {
std::atomic<KnobMode> gHostKnobMode { 0 };
}

KnobMode EditController::getHostKnobMode()
{
    return gHostKnobMode.load();
}

tresult EditController::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (queryAs<IEditController>(this, iid, obj) || queryAs<IEditController2>(this, iid, obj))
        return kResultOk;
    return ComponentBase::queryInterface(iid, obj);
}

// Without a component handler the edit calls return kResultFalse; the group and dirty calls return
// kNotImplemented when the second interface is absent.
tresult EditController::hostBeginEdit(ParamID id)
{
    return componentHandler_ ? componentHandler_->beginEdit(id) : kResultFalse;
}

// Only passes the value to the handler; the stored parameter value is changed by
// setParamNormalized.
tresult EditController::hostPerformEdit(ParamID id, ParamValue valueNormalized)
{
    return componentHandler_ ? componentHandler_->performEdit(id, valueNormalized) : kResultFalse;
}

tresult EditController::hostEndEdit(ParamID id)
{
    return componentHandler_ ? componentHandler_->endEdit(id) : kResultFalse;
}

tresult EditController::hostStartGroupEdit()
{
    return componentHandler2_ ? componentHandler2_->startGroupEdit() : kNotImplemented;
}

tresult EditController::hostFinishGroupEdit()
{
    return componentHandler2_ ? componentHandler2_->finishGroupEdit() : kNotImplemented;
}

void EditController::onEditorDestroyed(FUnknown*) { }
void EditController::onEditorOpened(FUnknown*) { }
void EditController::onEditorClosed(FUnknown*) { }

Parameter* EditController::parameterById(ParamID id)
{
    return parameters_.lookup(id);
}

tresult EditController::getParameterInfoById(ParamID id, ParameterInfo& info)
{
    Parameter* p = parameterById(id);
    if (!p)
        return kResultFalse;
    std::memcpy(&info, &p->getInfo(), sizeof info);
    return kResultOk;
}

tresult EditController::hostSetDirty(TBool state)
{
    return componentHandler2_ ? componentHandler2_->setDirty(state) : kNotImplemented;
}

tresult EditController::hostRequestOpenEditor(FIDString name)
{
    return componentHandler2_ ? componentHandler2_->requestOpenEditor(name) : kNotImplemented;
}

tresult EditController::terminate()
{
    parameters_.removeAll();
    // Clearing the member before the release keeps a call back into this controller from using a
    // handler that is going away.
    if (IComponentHandler* h = std::exchange(componentHandler_, nullptr))
        h->release();
    if (IComponentHandler2* h2 = std::exchange(componentHandler2_, nullptr))
        h2->release();
    return ComponentBase::terminate();
}

tresult EditController::setComponentState(IBStream*)
{
    return kNotImplemented;
}
tresult EditController::setState(IBStream*)
{
    return kNotImplemented;
}
tresult EditController::getState(IBStream*)
{
    return kNotImplemented;
}

int32 EditController::getParameterCount()
{
    return parameters_.count();
}

tresult EditController::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    Parameter* p = parameters_.at(paramIndex);
    if (!p)
        return kResultFalse;
    std::memcpy(&info, &p->getInfo(), sizeof info);
    return kResultOk;
}

tresult EditController::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    Parameter* p = parameterById(id);
    if (!p || !string)
        return kResultFalse;
    p->toString(valueNormalized, string);
    return kResultOk;
}

tresult EditController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    Parameter* p = parameterById(id);
    if (!p || !string)
        return kResultFalse;
    // The host's text fills at most its 128 units and need not be terminated within them: the
    // parameter classes read a terminated copy.
    TChar text[sizeof(String128) / sizeof(TChar) + 1];
    size_t n = 0;
    // The buffer has 129 units, so n stops at 128 at the latest and text[n] below stays inside it;
    // string[128] is never read.
    for (; n + 1 < std::size(text) && string[n]; ++n)
        text[n] = string[n];
    text[n] = 0;
    // Whatever a parameter class parses, the host only ever gets a value it may set.
    if (!p->fromString(text, valueNormalized) || !std::isfinite(valueNormalized) || valueNormalized < 0.0
        || valueNormalized > 1.0)
        return kResultFalse;
    return kResultOk;
}

ParamValue EditController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    Parameter* p = parameterById(id);
    // For an unknown id the value comes back unconverted, so the result does not show that the
    // lookup failed.
    return p ? p->toPlain(valueNormalized) : valueNormalized;
}

ParamValue EditController::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    Parameter* p = parameterById(id);
    return p ? p->toNormalized(plainValue) : plainValue;
}

ParamValue EditController::getParamNormalized(ParamID id)
{
    Parameter* p = parameterById(id);
    // An unknown id reads as 0.0, the same as a parameter at its minimum.
    return p ? p->getNormalized() : 0.0;
}

tresult EditController::setParamNormalized(ParamID id, ParamValue value)
{
    Parameter* p = parameterById(id);
    // NaN and infinity never reach the parameter.
    if (!p || !std::isfinite(value))
        return kResultFalse;
    p->setNormalized(value);
    return kResultOk;
}

tresult EditController::setComponentHandler(IComponentHandler* handler)
{
    // Returning early also keeps the second interface, which the code below would drop and query
    // again.
    if (handler == componentHandler_)
        return kResultOk;
    // The new handler gains its reference before the old one loses its own, so an object kept
    // alive only through the old handler survives the swap.
    if (handler)
        handler->addRef();
    if (IComponentHandler* old = std::exchange(componentHandler_, handler))
        old->release();
    // The second interface belongs to the old handler, so it goes even if the new one has none;
    // group edits then return kNotImplemented.
    if (IComponentHandler2* old2 = std::exchange(componentHandler2_, nullptr))
        old2->release();
    if (handler) {
        IComponentHandler2* h2 = nullptr;
        if (handler->queryInterface(IComponentHandler2::iid, reinterpret_cast<void**>(&h2)) == kResultOk)
            componentHandler2_ = h2;
    }
    return kResultOk;
}

IPlugView* EditController::createView(FIDString)
{
    // No editor by default; a derived controller returns its view here.
    return nullptr;
}

tresult EditController::setKnobMode(KnobMode mode)
{
    gHostKnobMode.store(mode);
    return kResultOk;
}

tresult EditController::openHelp(TBool)
{
    return kResultFalse;
}
tresult EditController::openAboutBox(TBool)
{
    return kResultFalse;
}

} // namespace Kolvarden::Vst

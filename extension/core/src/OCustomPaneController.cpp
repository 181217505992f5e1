#include "extension/core/OCustomPaneController.h"

#include <cstring>

namespace qb::extension {

using namespace Kolvarden;

namespace {

// Answered only to the extension itself, to tell its own controllers among the host's.
// {06C96BBB-51E2-445F-8367-E8EE27E95870}
constexpr TUID kOwnControllerIid = QB_TUID(0x06C96BBB, 0x51E2445F, 0x8367E8EE, 0x27E95870);

} // namespace

OCustomPaneController::OCustomPaneController(int32 row, IZRPXHostAccess* locator, OCustomPaneManager* manager)
    : manager_(manager)
    , row_(row)
    , container_(this, locator)
{
    if (manager_)
        manager_->registerCustomPaneValues(&container_, row_);
}

OCustomPaneController::~OCustomPaneController()
{
    if (manager_)
        manager_->forgetCustomPaneValues(&container_, row_);
}

OCustomPaneController* OCustomPaneController::from(FUnknown* controller)
{
    void* obj = nullptr;
    if (!controller || controller->queryInterface(kOwnControllerIid, &obj) != kResultOk || !obj)
        return nullptr;
    auto* own = static_cast<OCustomPaneController*>(static_cast<IPlugController*>(obj));
    own->release();
    return own;
}

tresult OCustomPaneController::queryInterface(const TUID iid, void** obj)
{
    if (obj && iidEqual(iid, kOwnControllerIid)) {
        addRef();
        *obj = static_cast<IPlugController*>(this);
        return kResultOk;
    }
    return RefCountedUnknown::queryInterface(iid, obj);
}

tresult OCustomPaneController::getValueByName(const char8* name, IHostValue** value)
{
    IHostValue* found = findValueByName(&container_, name);
    if (value)
        *value = found;
    return found ? kResultOk : kResultFalse;
}

tresult OCustomPaneController::valueChanged(IHostValue* value, int32 id)
{
    return manager_ && manager_->onCustomPaneValueChanged(value, id, row_) ? kResultOk : kResultFalse;
}

tresult OCustomPaneController::hasFeature(const char8* name)
{
    return manager_ && manager_->hasCustomPaneItem(name, row_) ? kResultOk : kResultFalse;
}

tresult OCustomPaneController::createView(const char8* name, FUnknown* parent, FUnknown** view)
{
    if (view)
        *view = nullptr;
    if (!name || !manager_)
        return kResultFalse;
    int32 where = -1;
    if (std::strcmp(name, "HardwareCustomPane") == 0)
        where = 0;
    else if (std::strcmp(name, "HardwareCustomPaneInChanSettingWindow") == 0)
        where = 1;
    if (where < 0)
        return kResultFalse;
    return manager_->openCustomPane(parent, static_cast<IPlugController*>(this), where) ? kResultOk
                                                                                        : kResultFalse;
}

} // namespace qb::extension

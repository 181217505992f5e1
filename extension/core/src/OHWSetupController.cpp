#include "extension/core/OHWSetupController.h"

#include <cstring>

namespace qb::extension {

using namespace Kolvarden;

namespace {

bool sameColumn(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// The value's own text into buffer; false without one.
bool valueText(PValueContainer* container, int32 valueId, char16* buffer)
{
    IHostValue* value = findValueById(container, valueId);
    if (!value)
        return false;
    buffer[0] = 0;
    value->getValueText(buffer, 256);
    return true;
}

constexpr char kNameColumn[] = "name";
constexpr char kValueColumn[] = "value";
constexpr char kStateColumn[] = "state";
constexpr int32 kValueItemParameter = 63; // the reverb return level's texts

} // namespace

// ---- matrix items -------------------------------------------------------------------------

bool OMatrixItemContainer::addNameItem(int32 row, const char16* text)
{
    if (findItem(row, kNameColumn))
        return false;
    items_.push_back(std::make_unique<Item>(Item { row, kNameColumn, kFixedText, text, 0, -1 }));
    return true;
}

bool OMatrixItemContainer::addValueItem(int32 row, int32 valueId)
{
    if (findItem(row, kValueColumn))
        return false;
    items_.push_back(std::make_unique<Item>(
        Item { row, kValueColumn, kHostValue, nullptr, valueId, kValueItemParameter }));
    return true;
}

const OMatrixItemContainer::Item* OMatrixItemContainer::findItem(int32 row, const char* column) const
{
    for (const auto& item : items_)
        if (item->row == row && sameColumn(item->column, column))
            return item.get();
    return nullptr;
}

// ---- the controller -----------------------------------------------------------------------

OHWSetupController::OHWSetupController(IZRPXHostAccess* locator, OHWSetupManager* manager)
    : manager_(manager)
    , container_(this, locator)
    , masterLevel_(*this)
{
    if (manager_)
        manager_->registerHWSetupValues(&container_, this);
}

OHWSetupController::~OHWSetupController()
{
    if (manager_)
        manager_->forgetHWSetupValues(&container_);
}

tresult OHWSetupController::getValueByName(const char8* name, IHostValue** value)
{
    IHostValue* found = findValueByName(&container_, name);
    if (!found)
        return kResultFalse;
    if (value)
        *value = found;
    return kResultOk;
}

tresult OHWSetupController::valueChanged(IHostValue* value, int32 id)
{
    return manager_ && manager_->onHWSetupValueChanged(value, id) ? kResultOk : kResultFalse;
}

tresult OHWSetupController::hasFeature(const char8* name)
{
    return manager_ && manager_->hasHWSetupItem(name) ? kResultOk : kResultFalse;
}

tresult OHWSetupController::getSubController(const char8* name, FUnknown** controller)
{
    // Compared as text: a name shorter than the prefix never matches.
    if (!name || std::strncmp(name, "hardware", 8) != 0)
        return kResultFalse;
    if (controller)
        *controller = static_cast<IPlugController*>(this);
    return kResultOk;
}

tresult OHWSetupController::cellText(int32 row, const char* column, const char16** text)
{
    const Item* item = findItem(row, column);
    if (!item || !text)
        return kResultOk;
    if (item->kind == kFixedText)
        *text = item->text;
    else if (valueText(&container_, item->valueId, reverbBuffer_))
        *text = reverbBuffer_;
    return kResultOk;
}

tresult OHWSetupController::setText(int32 row, const char* column, const char16* text)
{
    const Item* item = findItem(row, column);
    if (!item || item->kind != kHostValue || !manager_)
        return kResultOk;
    IHostValue* value = findValueById(&container_, item->valueId);
    int32 converted = 0;
    if (value && manager_->convertHWSetupText(item->parameter, 0, text, &converted))
        value->setValue(converted, true);
    return kResultOk;
}

tresult OHWSetupController::cellState(int32 row, const char* column, uint8* state)
{
    if (!sameColumn(column, kStateColumn))
        return kResultFalse;
    IHostValue* value = findValueById(&container_, stateValueId);
    if (!value)
        return kResultFalse;
    if (state)
        *state = value->getValue() == row ? 1 : 0;
    return kResultOk;
}

tresult OHWSetupController::setState(int32 row, const char* column, int32)
{
    if (sameColumn(column, kStateColumn))
        if (IHostValue* value = findValueById(&container_, stateValueId))
            value->setValue(row, true);
    return kResultOk;
}

tresult OHWSetupController::toText(IHostValue*, char16*)
{
    return kResultFalse;
}

tresult OHWSetupController::fromText(IHostValue* value, const char16* text)
{
    int32 converted = 0;
    if (!value || !manager_ || !manager_->convertHWSetupText(parameter, 0, text, &converted))
        return kResultFalse;
    value->setValue(converted, true);
    return kResultOk;
}

tresult OHWSetupController::MasterLevel::cellText(int32 row, const char* column, const char16** text)
{
    const Item* item = findItem(row, column);
    if (!item || !text)
        return kResultFalse;
    if (item->kind == kFixedText) {
        *text = item->text;
        return kResultOk;
    }
    if (item->kind == kHostValue && valueText(owner_.container(), item->valueId, buffer_)) {
        *text = buffer_;
        return kResultOk;
    }
    return kResultFalse;
}

} // namespace qb::extension

#include "extension/core/PValueContainer.h"

#include "HostLinks.h"

namespace qb::extension {

using namespace Kolvarden;

namespace {

constexpr int32 kFlagVisible = 1;
constexpr int32 kFlagStepped = 16;

IHostValue* newValue(PValueContainer* container, const TUID kind)
{
    if (!container || !container->factory())
        return nullptr;
    void* obj = nullptr;
    if (container->factory()->getInterface(kind, &obj) != kResultOk || !obj)
        return nullptr;
    return static_cast<IHostValue*>(obj);
}

void setUp(IHostValue* value, float defaultValue, int32 flags)
{
    if (auto attributes = query<IValueAttributes>(value)) {
        attributes->setDefault(defaultValue);
        attributes->setFlags(flags);
    }
}

IHostValue* append(PValueContainer* container, IHostValue* value, int32 id, const char* name)
{
    if (container->controller())
        value->attach(container->controller(), id);
    auto* entry = new PValueEntry { value, String(name) };
    if (!container->list().add(entry)) {
        value->release();
        delete entry;
        return nullptr;
    }
    return value;
}

} // namespace

PValueList::~PValueList()
{
    for (Node* n = head(); n; n = n->next) {
        n->element->value->release();
        delete n->element;
    }
    removeAll();
}

PValueContainer::PValueContainer(IPlugController* controller, IZRPXHostAccess* factory)
    : factory_(factory)
    , controller_(controller)
{
}

PValueContainer::~PValueContainer() = default;

IHostValue* createOnOff(PValueContainer* container, int32 id, const char* name)
{
    IHostValue* value = newValue(container, kOnOffValueKind);
    if (!value)
        return nullptr;
    value->setValue(0, false);
    setUp(value, 0.0f, kFlagVisible);
    return append(container, value, id, name);
}

IHostValue* createStepped(PValueContainer* container, int32 id, const char* name, int32 count, int32 initial)
{
    IHostValue* value = newValue(container, kSteppedValueKind);
    if (!value)
        return nullptr;
    value->setRange(0, count);
    value->setValue(initial, false);
    setUp(value, float(initial), kFlagVisible | kFlagStepped);
    return append(container, value, id, name);
}

IHostValue* createTextList(PValueContainer* container, int32 id, const char* name, const char16* const* texts)
{
    IHostValue* value = newValue(container, kTextListValueKind);
    if (!value)
        return nullptr;
    if (texts) {
        if (auto list = query<IValueTextList>(value))
            list->setList(texts);
        value->setValue(0, false);
    }
    if (auto attributes = query<IValueAttributes>(value))
        attributes->setFlags(kFlagVisible);
    return append(container, value, id, name);
}

bool addMatrixValue(PValueContainer* container, int32 id, IHostValue* value)
{
    if (!container || !value)
        return false;
    value->addRef();
    return append(container, value, id, "reverbMatrix") != nullptr;
}

IHostValue* findValueById(PValueContainer* container, int32 id)
{
    if (!container)
        return nullptr;
    for (auto* n = container->list().head(); n; n = n->next)
        if (n->element->value->getId() == id)
            return n->element->value;
    return nullptr;
}

IHostValue* findValueByName(PValueContainer* container, const char* name)
{
    if (!container || !name)
        return nullptr;
    const String wanted(name);
    for (auto* n = container->list().head(); n; n = n->next)
        if (n->element->name.compare(wanted) == 0)
            return n->element->value;
    return nullptr;
}

} // namespace qb::extension

/*
 * Binds a widget to one parameter, an address and channel of an IQBMemAPI, and turns value
 * notifications into Qt events. bindParameter registers an observer and feeds it the current
 * value; postParamChange queues a ParamChangeEvent, which customEvent hands to the
 * paramChangeEvent override. Writes leave through setValue. A non-null api_ means that a reference
 * is held and an observer is registered, so the two are given up together.
 */
#include "app/console/AbstractController.h"

#include "app/console/MemObserver.h"
#include "app/console/ParamChangeEvent.h"
#include "app/core/ComStrings.h"

#include <QCoreApplication>
#include <QPainter>

namespace qb::app {

AbstractController::AbstractController(QWidget* parent)
    : QWidget(parent)
    , parentWidget_(parent)
{
}

AbstractController::~AbstractController()
{
    if (api_) {
        unregister();
        bound_ = false;
        api_->Release();
        api_ = nullptr;
    }
}

void AbstractController::unregister()
{
    // Once removeObserver returns, no call into the observer is in progress.
    api_->removeObserver(address_, channel_, observer_);
    delete observer_;
    observer_ = nullptr;
}

void AbstractController::bindParameter(std::uint16_t address, std::uint16_t channel, IQBMemAPI* api)
{
    // The old observer was registered under the old address and channel, so it has to be removed
    // before those fields are overwritten.
    if (api_)
        unregister();
    address_ = address;
    channel_ = channel;
    if (!api) {
        if (api_) {
            bound_ = false;
            IQBMemAPI* old = api_;
            api_ = nullptr;
            old->Release();
        }
        return;
    }
    observer_ = new MemObserver(this);
    // Rebinding to the same API keeps the reference already held. For another API the new
    // reference is taken first, and then the old one is released.
    if (api != api_) {
        api->AddRef();
        IQBMemAPI* old = api_;
        api_ = nullptr;
        if (old)
            old->Release();
        api_ = api;
    }
    bound_ = true;
    api_->addObserver(address_, channel_, observer_);
    std::int32_t value = 0;
    api_->getValue(address_, channel_, &value, 0);
    char16_t* text = nullptr;
    api_->getValueText(address_, channel_, value, &text);
    // The first value takes the same road as every later one: through the queue.
    observer_->onValueChanged(address_, channel_, value, text);
    // The API hands over the text as a COM task allocation, which the caller must free.
    CoTaskMemFree(text);
}

void AbstractController::setValue(int value)
{
    if (api_)
        api_->setValue(address_, channel_, value, 0, 0, true);
}

bool AbstractController::getRange(int* min, int* max, bool* isSigned)
{
    if (!api_)
        return false;
    std::int32_t flag = 0;
    if (FAILED(api_->getRange(address_, min, max, &flag)))
        return false;
    if (isSigned)
        *isSigned = flag != 0;
    return true;
}

bool AbstractController::getDefaultValue(int* value, bool* isSigned)
{
    if (!api_)
        return false;
    std::int32_t flag = 0;
    if (FAILED(api_->getDefaultValue(address_, value, &flag, channel_)))
        return false;
    if (isSigned)
        *isSigned = flag != 0;
    return true;
}

// The returned pointer carries its own reference, which the caller must release; it is null while
// unbound.
IQBMemAPI* AbstractController::memoryApi() const
{
    if (api_)
        api_->AddRef();
    return api_;
}

void AbstractController::postParamChange(int value, const char16_t* text)
{
    if (!bound_)
        return;
    // postEvent takes ownership of the event and returns at once; the handler runs later, in the
    // thread this widget lives in.
    QCoreApplication::postEvent(this, new ParamChangeEvent(value, NS_QBUtilities::wideToQString(text)));
}

void AbstractController::drawControl(QPainter*) { }

void AbstractController::paramChangeEvent(ParamChangeEvent*) { }

void AbstractController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawControl(&painter);
    painter.end();
}

void AbstractController::customEvent(QEvent* event)
{
    // The type number alone does not make a ParamChangeEvent: anyone may post a plain event
    // under it.
    if (event->type() != eventType(kParamChangeEvent) || !bound_)
        return;
    if (auto* change = dynamic_cast<ParamChangeEvent*>(event))
        paramChangeEvent(change);
}

} // namespace qb::app

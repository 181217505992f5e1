// The base of every console control that shows or edits one device parameter. It binds the
// control to (address, channel) of a memory server, writes the control's values to it, and
// turns the server's change callbacks, which come on foreign threads, into ParamChangeEvents
// handled on the GUI thread. A control gets its first value the same way, through the queue.
#pragma once

#include "memapi/IQBMemAPI.h"

#include <QWidget>

#include <atomic>
#include <cstdint>

namespace qb::app {

class MemObserver;
class ParamChangeEvent;

class AbstractController : public QWidget {
    Q_OBJECT
public:
    explicit AbstractController(QWidget* parent);
    // Unregisters and deletes the observer and releases the server while bound. Changes
    // already posted are discarded with the widget.
    ~AbstractController() override;

    // [main-thread] Binds the control to (address, channel) of api, or unbinds it for a null
    // api (address and channel are stored either way). Holds one reference on the bound
    // server, also across rebinding to the same one. The current value and its text arrive
    // as a queued ParamChangeEvent; a failed read gives 0 and an empty text.
    void bindParameter(std::uint16_t address, std::uint16_t channel, IQBMemAPI* api);
    // [main-thread] Writes value to the device (index 0, flags 0, sent); nothing when unbound.
    // The result is ignored: the write comes back as a ParamChangeEvent.
    void setValue(int value);
    // [main-thread] The parameter's range; false when unbound or when the server fails.
    // isSigned may be null.
    bool getRange(int* min, int* max, bool* isSigned);
    // [main-thread] The parameter's default value; false when unbound or when the server fails.
    bool getDefaultValue(int* value, bool* isSigned);
    // The bound server with one reference added (the caller releases it), or null.
    IQBMemAPI* memoryApi() const;

    std::uint16_t address() const { return address_; }
    std::uint16_t channel() const { return channel_; }
    bool isBound() const { return bound_; }

    // [any-thread] Queues a ParamChangeEvent (the text copied; null gives an empty text) for the
    // GUI thread; nothing while unbound. Never touches the widget.
    void postParamChange(int value, const char16_t* text);

protected:
    // Draws the control; the base draws nothing.
    virtual void drawControl(QPainter* painter);
    // A new device value; the base does nothing. Called only while bound.
    virtual void paramChangeEvent(ParamChangeEvent* event);

    void paintEvent(QPaintEvent* event) override;
    // Passes event 1005 to paramChangeEvent while bound; ignores every other custom event.
    void customEvent(QEvent* event) override;

    QWidget* parentWidget_; // the parent given at construction

private:
    void unregister();

    std::uint16_t address_ = 0;
    std::uint16_t channel_ = 0;
    IQBMemAPI* api_ = nullptr;
    MemObserver* observer_ = nullptr;
    // Read by postParamChange on server threads.
    std::atomic<bool> bound_ { false };
};

} // namespace qb::app

// An effect window for the effect manager's tests: remembers the channels it was asked to
// show, reports the user's close as the real windows do, and deletes itself when closed.
#pragma once

#include "app/console/EffectWindow.h"

#include <QCloseEvent>
#include <QPointer>

#include <vector>

namespace qb::test {

class FakeEffectWindow : public qb::app::EffectWindow {
    Q_OBJECT
public:
    explicit FakeEffectWindow(const qb::app::EffectWindowRequest& request)
        : kind(request.effectKind)
        , channel_(request.strip)
    {
        setAttribute(Qt::WA_DeleteOnClose);
    }

    void setChannel(int channel) override
    {
        channel_ = channel;
        shown.push_back(channel);
    }
    int channel() const override { return channel_; }

    int kind;
    std::vector<int> shown; // setChannel calls, in order

protected:
    void closeEvent(QCloseEvent* event) override
    {
        Q_EMIT closed(channel_, 1, kind);
        event->accept();
    }

private:
    int channel_;
};

// The windows a factory made, in order; a closed window reads as null.
struct EffectWindows {
    qb::app::EffectWindowFactory factory()
    {
        return [this](const qb::app::EffectWindowRequest& request) {
            auto* window = new FakeEffectWindow(request);
            made.emplace_back(window);
            return window;
        };
    }
    std::vector<QPointer<FakeEffectWindow>> made;
};

} // namespace qb::test

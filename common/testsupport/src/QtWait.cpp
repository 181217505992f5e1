#include "testsupport/QtWait.h"

#include "testsupport/Wait.h"

#include <QCoreApplication>
#include <QEvent>

namespace qb::test {

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return waitUntil(
        [&] {
            // processEvents alone leaves deleteLater for the loop above it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            return condition();
        },
        timeoutMs);
}

} // namespace qb::test

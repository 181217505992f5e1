/*
 * Polls a condition through waitUntil, first sending deferred deletes and then processing ordinary
 * events on every pass.
 */
#include "ProcessUntil.h"

#include "testsupport/Wait.h"

#include <QApplication>

namespace qb::test {

bool processUntil(const std::function<bool()>& condition)
{
    return waitUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return condition();
    });
}

} // namespace qb::test

// Names of downloaded packages and their folders as the system has them: below a folder whose
// name is no UTF-8, the application holds each stray byte as an unpaired surrogate
// (app::decodeFileName's form), which Qt's own encoding would turn into another name.
#pragma once

#include "text/Utf.h"

#include <QByteArray>
#include <QString>

namespace qb::updater::detail {

inline QByteArray fileNameBytes(const QString& name)
{
    return QByteArray::fromStdString(text::fileNameToBytes(name.toStdU16String()));
}

} // namespace qb::updater::detail

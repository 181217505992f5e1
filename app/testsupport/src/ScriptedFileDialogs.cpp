/*
 * Answers file dialogs from a queue and records each request; an empty queue gives an empty name.
 * The runner captures this object, so the destructor has to remove it.
 */
#include "app/testsupport/ScriptedFileDialogs.h"

namespace qb::test {

ScriptedFileDialogs::ScriptedFileDialogs()
{
    qb::app::FileDialogs::setRunner([this](const qb::app::FileDialogRequest& request) {
        shown_.push_back(request);
        if (answers_.empty())
            return QString();
        const QString file = answers_.front();
        answers_.pop_front();
        return file;
    });
}

ScriptedFileDialogs::~ScriptedFileDialogs()
{
    qb::app::FileDialogs::setRunner({});
}

} // namespace qb::test

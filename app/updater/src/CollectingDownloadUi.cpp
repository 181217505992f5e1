/*
 * Stands between running downloads and the UI they report to. Warnings and errors are only stored,
 * while progress, questions and repaints go straight on to the wrapped UI. showSummary() then
 * shows the stored texts as one box and empties the store, so the same object can serve one batch
 * after another.
 */
#include "updater/CollectingDownloadUi.h"

#include <QCoreApplication>

#include <utility>

namespace qb::updater {

namespace {

// The first `most` texts joined by separator, then how many more there are (more holds %1).
QString listed(const QStringList& texts, int most, const QString& separator, const QString& more)
{
    // With most = 3 and five texts, the first three are joined and more follows with %1 replaced
    // by 2.
    QString text = texts.mid(0, most).join(separator);
    if (texts.size() > most)
        text += separator + more.arg(texts.size() - most);
    return text;
}

} // namespace

CollectingDownloadUi::CollectingDownloadUi(DownloadUi* shown)
    : shown_(shown)
{
}

// Without a UI from the constructor, downloadUi() is asked anew on each call; the result may be
// null, so callers test it.
DownloadUi* CollectingDownloadUi::shown() const
{
    return shown_ ? shown_ : downloadUi();
}

DownloadProgressView* CollectingDownloadUi::createProgress(QObject* parent)
{
    DownloadUi* ui = shown();
    return ui ? ui->createProgress(parent) : nullptr;
}

void CollectingDownloadUi::keep(const QString& text)
{
    if (!messages_.contains(text))
        messages_ << text;
}

void CollectingDownloadUi::warning(QObject*, const QString& text)
{
    keep(text);
}

void CollectingDownloadUi::critical(QObject*, const QString& text)
{
    keep(text);
    critical_ = true;
}

DownloadUi::Answer CollectingDownloadUi::askOverwrite(QObject* parent, const QString& text)
{
    DownloadUi* ui = shown();
    // With nobody to ask, nothing may be overwritten.
    return ui ? ui->askOverwrite(parent, text) : Answer::Cancel;
}

QString CollectingDownloadUi::saveFileName(QObject* parent, const QString& startPath)
{
    DownloadUi* ui = shown();
    return ui ? ui->saveFileName(parent, startPath) : QString();
}

void CollectingDownloadUi::repaint(QObject* parent)
{
    if (DownloadUi* ui = shown())
        ui->repaint(parent);
}

void CollectingDownloadUi::showSummary(QObject* parent, const QStringList& failed, int total)
{
    // Emptied before the box opens, so a message arriving meanwhile is kept for the next summary.
    const QStringList messages = std::exchange(messages_, {});
    const bool critical = std::exchange(critical_, false);
    DownloadUi* ui = shown();
    if (messages.isEmpty() || !ui)
        return;
    const QString text = summaryText(messages, failed, total);
    critical ? ui->critical(parent, text) : ui->warning(parent, text);
}

void CollectingDownloadUi::clear()
{
    messages_.clear();
    critical_ = false;
}

QString CollectingDownloadUi::summaryText(const QStringList& messages, const QStringList& failed, int total)
{
    const QString body = listed(messages, kMaxMessages, QStringLiteral("\n\n"),
        QCoreApplication::translate("ConfirmUpdate", "(%1 more messages)"));
    // One failed download says what its own message says.
    if (failed.size() <= 1)
        return body;
    // The names go in last: a %1 inside a file name would otherwise be filled by a later arg().
    return QCoreApplication::translate("ConfirmUpdate", "%1 of %2 downloads failed: %3.")
               .arg(failed.size())
               .arg(total)
               .arg(listed(failed, kMaxNames, QStringLiteral(", "),
                   QCoreApplication::translate("ConfirmUpdate", "%1 more")))
        + QStringLiteral("\n\n") + body;
}

} // namespace qb::updater

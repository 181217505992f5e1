// The downloads of one update run report their failures together: while they run, their warnings
// and critical messages are kept, not shown, so that many failing downloads never open a box each;
// their questions, save dialogs and the progress dialog go on to the shown implementation. At the
// end of the run one box sums the messages up.
#pragma once

#include "updater/DownloadUi.h"

#include <QStringList>

namespace qb::updater {

class CollectingDownloadUi : public DownloadUi {
public:
    // Messages named at most in one summary; the others are counted.
    static constexpr int kMaxMessages = 3;
    static constexpr int kMaxNames = 5;

    // shown: where questions, dialogs and the summary go (not owned); null: downloadUi() at each
    // call.
    explicit CollectingDownloadUi(DownloadUi* shown = nullptr);

    DownloadProgressView* createProgress(QObject* parent) override;
    void warning(QObject* parent, const QString& text) override;
    void critical(QObject* parent, const QString& text) override;
    Answer askOverwrite(QObject* parent, const QString& text) override;
    QString saveFileName(QObject* parent, const QString& startPath) override;
    void repaint(QObject* parent) override;

    // The messages kept so far, each once, in the order they came.
    QStringList messages() const { return messages_; }
    // Shows the summary of the kept messages in one box (critical when a critical message came,
    // else a warning) and forgets them; nothing when none came. failed: the names of the downloads
    // that failed, of total. [main-thread]
    void showSummary(QObject* parent, const QStringList& failed, int total);
    void clear();

    // The messages, each once; when several downloads failed, led by how many of total and their
    // names.
    static QString summaryText(const QStringList& messages, const QStringList& failed, int total);

private:
    DownloadUi* shown() const;
    void keep(const QString& text);

    DownloadUi* shown_;
    QStringList messages_;
    bool critical_ = false;
};

} // namespace qb::updater

// What the downloader shows a person, behind one seam: the shared progress dialog, its message
// boxes, the overwrite question and the save-file dialog. The application installs the
// widget-based implementation (updater/WidgetDownloadUi.h); tests answer through a fake.
#pragma once

#include <QObject>
#include <QString>

namespace qb::updater {

// The process-wide "Downloading..." dialog as the downloaders use it. Value and maximum are
// 32-bit, as the dialog holds them.
class DownloadProgressView : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int maximum() const = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual int value() const = 0;
    virtual void setValue(int value) = 0;
    virtual void show() = 0;
    // Closes the dialog and sets its value back to 0. Closing may report canceled(): callers
    // disconnect from it first.
    virtual void close() = 0;
    // Repaints at once (after a nested dialog closed over it).
    virtual void repaint() { }

Q_SIGNALS:
    // The person pressed Cancel.
    void canceled();
};

class DownloadUi {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~DownloadUi() = default;

    // A new progress dialog, label "Downloading...", range 0..1, owned by the caller; parent is
    // the widget it belongs to (may be null). Null when no dialog is shown. [main-thread]
    virtual DownloadProgressView* createProgress(QObject* parent) = 0;
    // Message boxes titled "tarnQuil QB318" with one OK button; they may run a nested event loop.
    virtual void warning(QObject* parent, const QString& text) = 0;
    virtual void critical(QObject* parent, const QString& text) = 0;
    // Yes, No and Cancel, Yes the default; a closed window answers Cancel.
    virtual Answer askOverwrite(QObject* parent, const QString& text) = 0;
    // The save-file dialog starting at startPath; empty when the person cancelled.
    virtual QString saveFileName(QObject* parent, const QString& startPath) = 0;
    // Repaints parent (after a question closed over it).
    virtual void repaint(QObject* parent) { Q_UNUSED(parent); }
};

// The implementation the application installed (not owned); null while none is, and then no
// dialog is shown, no message appears, the overwrite question answers Cancel and the save
// dialog is cancelled. [main-thread]
void setDownloadUi(DownloadUi* ui);
DownloadUi* downloadUi();

} // namespace qb::updater

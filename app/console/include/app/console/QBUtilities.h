// Small services of the console and the tool area: opening documents, fonts that keep their
// pixel size whatever the DPI setting, the keyboard state, and the GUI-thread test.
#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qb::app::NS_QBUtilities {

// Opens the file with the desktop's default program. False when the file does not exist or
// nothing could be started for it. [main-thread]
bool openDocument(const QString& path, QWidget* parent);
// openDocument; when that fails, or for a null path, a warning box without parent ("Failed to
// load "<path>" document.", then documentProblem) and false. [main-thread]
bool openDocumentOrWarn(QWidget* parent, const QString& path);
// Why a document cannot be opened, for the user: the file is missing, no installed program
// declares its type (found as the desktop finds them, in the applications folders of the XDG
// data folders), or that program did not start.
QString documentProblem(const QString& path);
// Opens fileName from the running program's folder, warning as openDocumentOrWarn with the
// full path. moduleName: the program's name without extension. [main-thread]
bool openOperationManual(QWidget* parent, const QString& fileName, const QString& moduleName);

// A font of family whose point size is scaled by 96 / the widget's logical DPI (not
// anti-aliased, any style), so texts keep their pixel size at larger DPI settings.
QFont createFont(const QWidget* widget, const QString& family, int pointSize);
// pointSize * 96 / dpi in integer arithmetic; pointSize for a dpi of 0 or less.
int scaledPointSize(int pointSize, int dpi);

// True when an application object exists and the caller runs on its thread.
bool isGuiThread();
// The Alt, Shift and Control keys held now, as Qt modifier bits (0x08000000, 0x02000000,
// 0x04000000) OR-ed; 0 when none is down.
int keyboardModifiers();
// Whether exactly these modifiers (Qt bits of Alt, Shift and Control) are held now: Shift
// alone, Ctrl alone, Ctrl+Shift and so on.
bool keyboardModifiersAre(int modifiers);

// Test seams. The document opener replaces the desktop call (the path is absolute and the
// file exists when it is called); the modifier override replaces the keyboard state.
// Empty/nullopt restores the real ones.
void setDocumentOpener(std::function<bool(const QString& path)> opener);
void setKeyboardModifiersOverride(std::optional<int> modifiers);

} // namespace qb::app::NS_QBUtilities

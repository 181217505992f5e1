// The console's inline text editor: accepts only a fixed character set, restores the text it
// had on focus-in when Escape is released (and says so with abortEdit), hands the focus back
// to its parent on Return, Enter or Escape, and shows its own edit menu. Owners commit on
// QLineEdit's editingFinished and delete the editor afterwards.
#pragma once

#include <QLineEdit>
#include <QString>

class QMenu;

namespace qb::app::NS_QBUtilities {

class CustomLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CustomLineEdit(QWidget* parent);
    ~CustomLineEdit() override;

    // The accepted text: any run of Latin letters, digits, white space, the characters
    // / ! $ % & * + , - . : ; < = > ? @ ^ _ ' ` ( ) [ ] " # \ and the infinity sign.
    static QString acceptedPattern();
    // Whether the edit menu's paste entry is enabled for this clipboard text (null: no text).
    bool canPaste(const QString& clipboardText) const;
    // The edit menu as the context menu shows it (the caller owns it): Undo, Redo, a
    // separator, Cut, Copy, Paste, each enabled as the editor's state allows.
    QMenu* createEditMenu();

Q_SIGNALS:
    void abortEdit();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString savedText_;
};

} // namespace qb::app::NS_QBUtilities

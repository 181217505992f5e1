// The dialog in which the person confirms an update: one row per offered package, with a choice
// to download it and to install it, remarks that follow from the packages' dependencies, the
// release notes on a click, and the folder the downloads go to. Start with an existing folder
// accepts it; the update check then has it make the download actions. GUI thread only.
#pragma once

#include "updater/UpdateAction.h"
#include "updater/UpdateItem.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidgetItem;

namespace qb::updater {

class MyTableWidget;

// The dialog's widgets, laid out as its form has them.
struct Ui_ConfirmUpdateDialog {
    QGridLayout* gridLayout = nullptr;
    QLabel* label_found = nullptr;
    MyTableWidget* tableWidget = nullptr;
    QLabel* label_to_download = nullptr;
    QLineEdit* lineEdit_download = nullptr;
    QPushButton* pushButton_browse = nullptr;
    QLabel* label_warning = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButton_start = nullptr;
    QPushButton* pushButton_cancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ConfirmUpdateDlg : public QDialog {
    Q_OBJECT
public:
    enum Column { kDownload = 0, kUpdate = 1, kName = 2, kVersion = 3, kNotes = 4, kRemarks = 5 };

    // The download folder is the stored "download" setting, else the documents folder's
    // "Downloads", which is made when missing. Folders go by their bytes (app::decodeFileName's
    // form): the line shows a name that is no UTF-8 with U+FFFD and stands for that folder, and
    // the setting holds such a name as its bytes.
    explicit ConfirmUpdateDlg(QWidget* parent);
    ~ConfirmUpdateDlg() override;

    // Adds a row for item and applies the dependency rules to all rows.
    void addItem(const UpdateItem& item);
    // Appends one download action per row whose Download box is ticked, in row order, parented
    // to the dialog's parent widget.
    void createDownloadActions(ActionList& actions);

    // Each "/"-separated part as a hexadecimal packed version: "V1.02" (firmware) or "V1.2.3".
    static QString formatVersion(const QString& text, bool firmware);

    const Ui_ConfirmUpdateDialog& ui() const { return ui_; }

    // Test seam: the folder chooser (parent, start folder) -> the chosen folder or empty. Empty
    // restores the system's.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
    static void setFolderChooser(FolderChooser chooser);

public Q_SLOTS:
    // Stores the folder as "download", then accepts.
    void accept() override;
    void onStart();
    void onBrowse();
    void itemChanged(QTableWidgetItem* cell);
    void itemClicked(QTableWidgetItem* cell);
    void finish_showPDF(bool ok);

private:
    QTableWidgetItem* cell(int row, int column) const;
    bool isManual(int row) const;
    void applyGroupRule(int newRow, std::int32_t group, std::int32_t order);
    void appendRemark(int row, const QString& line);

    // The folder the line stands for: the one it was given where it still shows it (see
    // app::fileFromDialogAnswer), empty for an empty line; empty with the reason in *why for a
    // name holding U+FFFD that names no entry, or several.
    QString downloadFolder(QString* why) const;

    Ui_ConfirmUpdateDialog ui_;
    QString folder_; // the folder last given to the line
    std::vector<std::unique_ptr<UpdateItemInfo>> rowInfos_;
    std::vector<QStringList> rowVersions_; // the offered versions of each row's package
};

} // namespace qb::updater

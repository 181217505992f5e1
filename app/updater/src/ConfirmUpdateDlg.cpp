/*
 * Lets the user choose which updates to download, which of them to install and where to put the
 * files. addItem() turns each found item into a table row and settles how it relates to the rows
 * before it; from then on itemChanged() keeps the Download and Update boxes of related rows in
 * step. Start checks the folder and accept() stores it, after which createDownloadActions() makes
 * one action for each row ticked for download. rowInfos_ and rowVersions_ are indexed by table
 * row, so rows must not be sorted, removed or inserted elsewhere on their own.
 */
#include "updater/ConfirmUpdateDlg.h"

#include "updater/DownloadPrg.h"
#include "updater/ItemDelegate.h"
#include "updater/MyTableWidget.h"
#include "updater/ShowPDF.h"

#include "app/core/MyMessageBox.h"
#include "app/core/MySettings.h"
#include "app/core/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <sys/stat.h>

namespace qb::updater {

namespace {

constexpr int kColumns = 6;

// Shared by all dialogs and built on first use. While it is empty, onBrowse() uses Qt's own folder
// dialog.
ConfirmUpdateDlg::FolderChooser& folderChooser()
{
    static ConfirmUpdateDlg::FolderChooser chooser;
    return chooser;
}

// The form's texts are looked up under the context ConfirmUpdateDialog; tr() in the dialog class
// would search under another one.
QString formTr(const char* text)
{
    return QCoreApplication::translate("ConfirmUpdateDialog", text);
}

void growRow(QTableWidget* table, int row)
{
    // Growth builds on the current height: 40 pixels become 50, then 62.
    table->setRowHeight(row, static_cast<int>(table->rowHeight(row) * 1.25));
}

const QString kFolderSetting = QStringLiteral("download");

// The stored download folder: its name, or its bytes where the name is no UTF-8.
QString storedFolder()
{
    const QVariant value = app::MySettings().value(kFolderSetting);
    // The stored type tells the two forms of storeFolder() apart: a byte array is a raw name,
    // anything else is read as text.
    return value.typeId() == QMetaType::QByteArray ? app::decodeFileName(value.toByteArray())
                                                   : value.toString();
}

void storeFolder(const QString& folder)
{
    // The round trip finds names that text would damage. A lone byte E9 is no UTF-8 and reads as
    // U+FFFD, which writes back as EF BF BD; the bytes differ, so the raw ones are stored.
    const QByteArray bytes = app::encodeFileName(folder);
    // A name a setting can hold as text stays readable as text.
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        app::MySettings().setValue(kFolderSetting, folder);
    else
        app::MySettings().setValue(kFolderSetting, bytes);
}

} // namespace

void Ui_ConfirmUpdateDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("ConfirmUpdateDialog"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(763, 326);
    dialog->setSizeGripEnabled(true);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    label_found = new QLabel(dialog);
    label_found->setObjectName(QStringLiteral("label_found"));
    QFont bold = label_found->font();
    bold.setPointSize(12);
    bold.setWeight(QFont::Bold);
    label_found->setFont(bold);
    gridLayout->addWidget(label_found, 0, 0, 1, 1);

    tableWidget = new MyTableWidget(dialog);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setColumnCount(kColumns);
    tableWidget->setFocusPolicy(Qt::NoFocus);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidget->horizontalHeader()->setHighlightSections(false);
    tableWidget->verticalHeader()->setVisible(false);
    gridLayout->addWidget(tableWidget, 1, 0, 1, 3);

    label_to_download = new QLabel(dialog);
    label_to_download->setObjectName(QStringLiteral("label_to_download"));
    gridLayout->addWidget(label_to_download, 2, 0, 1, 1);

    lineEdit_download = new QLineEdit(dialog);
    lineEdit_download->setObjectName(QStringLiteral("lineEdit_download"));
    lineEdit_download->setEnabled(true);
    lineEdit_download->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    gridLayout->addWidget(lineEdit_download, 3, 0, 1, 2);

    pushButton_browse = new QPushButton(dialog);
    pushButton_browse->setObjectName(QStringLiteral("pushButton_browse"));
    pushButton_browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    gridLayout->addWidget(pushButton_browse, 3, 2, 1, 1);

    label_warning = new QLabel(dialog);
    label_warning->setObjectName(QStringLiteral("label_warning"));
    label_warning->setTextFormat(Qt::PlainText);
    label_warning->setWordWrap(true);
    gridLayout->addWidget(label_warning, 4, 0, 1, 2);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    pushButton_start = new QPushButton(dialog);
    pushButton_start->setObjectName(QStringLiteral("pushButton_start"));
    pushButton_start->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Enter in the folder line then acts as Start.
    pushButton_start->setDefault(true);
    horizontalLayout->addWidget(pushButton_start);
    pushButton_cancel = new QPushButton(dialog);
    pushButton_cancel->setObjectName(QStringLiteral("pushButton_cancel"));
    pushButton_cancel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    horizontalLayout->addWidget(pushButton_cancel);
    gridLayout->addLayout(horizontalLayout, 5, 1, 1, 1);

    retranslateUi(dialog);
    // Looks for slots named after the object names, so it has to follow the setObjectName() calls.
    // The three buttons are connected by hand in the constructor.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ConfirmUpdateDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(formTr("Confirm Update"));
    label_found->setText(formTr("Found new version !"));
    // The order must match the column constants used with cell(), or the titles stand over the
    // wrong cells.
    const char* const headers[kColumns]
        = { "Download", "Update", "Name", "Version", "Release Notes", "Remarks" };
    QStringList labels;
    for (const char* header : headers)
        labels << formTr(header);
    tableWidget->setHorizontalHeaderLabels(labels);
    label_to_download->setText(formTr("Download to"));
    pushButton_browse->setText(formTr("Browse..."));
    label_warning->setText(
        formTr("Before updating, refer to the release notes to check that your computer satisfies "
               "the system requirements. "));
    pushButton_start->setText(formTr("Start"));
    pushButton_cancel->setText(formTr("Cancel"));
}

ConfirmUpdateDlg::ConfirmUpdateDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui_.setupUi(this);
    connect(ui_.pushButton_start, &QPushButton::clicked, this, &ConfirmUpdateDlg::onStart);
    connect(ui_.pushButton_browse, &QPushButton::clicked, this, &ConfirmUpdateDlg::onBrowse);
    connect(ui_.pushButton_cancel, &QPushButton::clicked, this, &ConfirmUpdateDlg::reject);
    // Before any row: the rules also settle what adding the rows does.
    connect(ui_.tableWidget, &QTableWidget::itemChanged, this, &ConfirmUpdateDlg::itemChanged);
    connect(ui_.tableWidget, &QTableWidget::itemClicked, this, &ConfirmUpdateDlg::itemClicked);
    ui_.tableWidget->setItemDelegate(new ItemDelegate(this));
    ui_.tableWidget->setColumnWidth(kName, 150);
    ui_.tableWidget->setColumnWidth(kNotes, 150);
    // The boxes and versions are short; the remarks take what is left.
    ui_.tableWidget->setColumnWidth(kDownload, 70);
    ui_.tableWidget->setColumnWidth(kUpdate, 60);
    ui_.tableWidget->setColumnWidth(kVersion, 90);
    ui_.tableWidget->horizontalHeader()->setStretchLastSection(true);
    // Room for a name over its file's name.
    ui_.tableWidget->verticalHeader()->setDefaultSectionSize(2 * fontMetrics().lineSpacing() + 8);

    // Folders by their bytes, as the settings find them: a documents folder whose name is no UTF-8
    // is that folder, shown with U+FFFD for what cannot be shown.
    folder_ = storedFolder();
    // On first use the folder is Downloads inside the documents folder. mkdir() makes only this
    // last level, and its result is not looked at: if it fails, the name still appears in the line
    // and onStart() reports that the folder doesn't exist.
    if (folder_.isEmpty()) {
        folder_ = app::MySettings::documentsFolder();
        if (!folder_.endsWith(u'/'))
            folder_ += u'/';
        folder_ += QStringLiteral("Downloads");
        if (!app::isFolder(folder_))
            ::mkdir(app::encodeFileName(folder_).constData(), 0777);
    }
    ui_.lineEdit_download->setText(app::shownFileName(folder_));
}

// Turns the text of the line back into the real folder name. An empty result has two meanings: the
// line is empty, or the name could not be settled, in which case why may give the reason. Callers
// tell them apart by the line's text.
QString ConfirmUpdateDlg::downloadFolder(QString* why) const
{
    const QString text = ui_.lineEdit_download->text();
    // An empty name is the current folder.
    if (text.isEmpty())
        return text;
    // Where the line still shows the folder it was given, that folder; a part holding U+FFFD
    // that was typed is the one entry shown so.
    return app::fileFromDialogAnswer(text, folder_, why);
}

ConfirmUpdateDlg::~ConfirmUpdateDlg() = default;

void ConfirmUpdateDlg::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

// Null for a cell that addItem() has not filled yet. itemChanged() can run in that state, which is
// why it tests what it gets.
QTableWidgetItem* ConfirmUpdateDlg::cell(int row, int column) const
{
    return ui_.tableWidget->item(row, column);
}

// A row without an entry in rowInfos_ counts as not manual.
bool ConfirmUpdateDlg::isManual(int row) const
{
    return row >= 0 && row < static_cast<int>(rowInfos_.size())
        && (rowInfos_[static_cast<std::size_t>(row)]->flags & UpdateItemInfo::kManual);
}

// Each part is a 32-bit hexadecimal number with one version field to a byte, highest first.
// 01020300/02000000 gives V1.2.3/V2.0.0, and the lowest byte is not shown. Firmware shows two
// fields, the second with at least two digits: 01050000 gives V1.05. A part that is no such number
// counts as 0 and shows as V0.0.0 or V0.00.
QString ConfirmUpdateDlg::formatVersion(const QString& text, bool firmware)
{
    QString result;
    for (const QString& part : text.split(u'/', Qt::SkipEmptyParts)) {
        bool ok = false;
        uint v = part.toUInt(&ok, 16);
        if (!ok)
            v = 0;
        if (!result.isEmpty())
            result += u'/';
        result += firmware ? QString::asprintf("V%d.%02d", v >> 24, (v >> 16) & 0xFF)
                           : QString::asprintf("V%d.%d.%d", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF);
    }
    return result;
}

void ConfirmUpdateDlg::addItem(const UpdateItem& item)
{
    QTableWidget* table = ui_.tableWidget;
    // The row's info comes before its cells, because setting a cell can run itemChanged(), which
    // looks the row up in rowInfos_.
    rowInfos_.push_back(std::make_unique<UpdateItemInfo>(item.info));
    rowVersions_.push_back(item.versionText.split(u'/', Qt::SkipEmptyParts));
    const int row = table->rowCount();
    table->insertRow(row);
    const UpdateItemInfo& info = item.info;

    auto* remarks = new QTableWidgetItem;
    table->setItem(row, kRemarks, remarks);
    QString remark;
    if (info.flags & UpdateItemInfo::kManual) {
        remark = tr(
            "The %1 cannot be updated automatically. Refer to the installation guide or release notes to "
            "update the %1 manually")
                     .arg(info.displayName);
    } else if (info.flags & UpdateItemInfo::kHasPackNumbers) {
        // Only the new row gets a remark about a shared pack; the remarks of earlier rows stay as
        // they are. Each match adds a line, and each line after the first makes the row higher.
        for (int earlier = 0; earlier < row; ++earlier) {
            const UpdateItemInfo& other = *rowInfos_[static_cast<std::size_t>(earlier)];
            if (!(other.flags & UpdateItemInfo::kHasPackNumbers) || !packsOverlap(info, other))
                continue;
            if (!remark.isEmpty()) {
                remark += u'\n';
                growRow(table, row);
            }
            remark += tr("The %1 also needs to be updated.").arg(other.displayName);
        }
    }
    remarks->setText(remark);
    remarks->setToolTip(remark);

    // Filled in before setItem(), so itemChanged() meets the finished cell. The row has no Update
    // cell at that moment, and Start is enabled because a ticked download now exists.
    auto* download = new QTableWidgetItem;
    download->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    download->setCheckState(Qt::Checked);
    download->setData(Qt::UserRole, item.file);
    table->setItem(row, kDownload, download);

    auto* update = new QTableWidgetItem;
    update->setData(Qt::UserRole, static_cast<int>(info.flags));
    if (info.flags & UpdateItemInfo::kManual) {
        // No check state is set, so there is no box to tick and checkState() reads as unchecked: a
        // manual item can be downloaded but is not marked for updating.
        update->setFlags(Qt::NoItemFlags);
        table->setItem(row, kUpdate, update);
    } else {
        update->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        update->setCheckState(Qt::Checked);
        // Placing the ticked cell runs the pack rule of itemChanged(), which may tick earlier rows
        // of the same pack. The group rules come afterwards so that they have the last word.
        table->setItem(row, kUpdate, update);
        if (info.flags & UpdateItemInfo::kHasGroups)
            for (auto it = info.groups.cbegin(); it != info.groups.cend(); ++it)
                applyGroupRule(row, it.key(), it.value());
    }

    auto* name = new QTableWidgetItem(info.displayName + u'\n' + QUrl(item.file).fileName());
    // The cell's text also holds the file name, so the bare name is kept here for
    // createDownloadActions().
    name->setData(Qt::UserRole, info.displayName);
    name->setToolTip(name->text());
    table->setItem(row, kName, name);
    table->setItem(row, kVersion, new QTableWidgetItem(formatVersion(item.versionText, info.firmware != 0)));
    auto* notes = new QTableWidgetItem;
    notes->setData(Qt::UserRole, item.releaseNotes);
    notes->setFlags(item.releaseNotes.isEmpty() ? notes->flags() & ~Qt::ItemIsEnabled : Qt::ItemIsEnabled);
    table->setItem(row, kNotes, notes);
}

// Within a group, rows of the lowest order go first and those of a higher order have to wait. With
// orders 1, 1 and 2, the first two rows stay as they are, while the third loses both ticks, has
// its Update box disabled and gets a remark naming the first. The new row's Remarks, Download and
// Update cells must exist before the call.
void ConfirmUpdateDlg::applyGroupRule(int newRow, std::int32_t group, std::int32_t order)
{
    const auto hasGroup = [&](int row, std::int32_t& rowOrder) {
        const UpdateItemInfo& info = *rowInfos_[static_cast<std::size_t>(row)];
        const auto entry = info.groups.constFind(group);
        if ((info.flags & UpdateItemInfo::kManual) || !(info.flags & UpdateItemInfo::kHasGroups)
            || entry == info.groups.cend())
            return false;
        rowOrder = entry.value();
        return true;
    };
    // The row of the lowest order leads; on equal orders the one found first.
    int leading = newRow;
    std::int32_t lowest = order;
    for (int row = 0; row < newRow; ++row) {
        std::int32_t rowOrder = 0;
        if (hasGroup(row, rowOrder) && rowOrder < lowest) {
            leading = row;
            lowest = rowOrder;
        }
    }
    const QString leader = rowInfos_[static_cast<std::size_t>(leading)]->displayName;
    // Earlier rows are walked too: a new row of order 1 switches off an older row of order 2.
    for (int row = 0; row <= newRow; ++row) {
        std::int32_t rowOrder = 0;
        if (row == leading || !hasGroup(row, rowOrder) || rowOrder <= lowest)
            continue;
        QTableWidgetItem* update = cell(row, kUpdate);
        // Disabled before it is unticked: itemChanged() ignores a disabled Update cell, so the
        // untick does not spread to other rows of the same pack.
        update->setFlags(update->flags() & ~Qt::ItemIsEnabled);
        update->setCheckState(Qt::Unchecked);
        cell(row, kDownload)->setCheckState(Qt::Unchecked);
        appendRemark(row,
            tr("The %1 needs to be updated in advance. After the update, the %2 can be updated by opening "
               "this "
               "screen.")
                .arg(leader, rowInfos_[static_cast<std::size_t>(row)]->displayName));
    }
}

void ConfirmUpdateDlg::appendRemark(int row, const QString& line)
{
    QTableWidgetItem* remarks = cell(row, kRemarks);
    QString text = remarks->text();
    // The rule can run several times for one row, as more rows or groups come in; the same line is
    // not added twice.
    if (text.split(u'\n').contains(line))
        return;
    if (!text.isEmpty()) {
        text += u'\n';
        growRow(ui_.tableWidget, row);
    }
    remarks->setText(text + line);
    remarks->setToolTip(remarks->text());
}

// Keeps the boxes consistent, whether the user or the code changed one. A setCheckState() below
// that changes a box leads back here for that cell, while one that changes nothing emits no
// signal, so the calls end once the boxes agree.
void ConfirmUpdateDlg::itemChanged(QTableWidgetItem* changed)
{
    if (!changed)
        return;
    QTableWidget* table = ui_.tableWidget;
    const int row = changed->row();
    if (changed->column() == kDownload) {
        // Start is available only while at least one row is ticked for download. Cells may still
        // be missing while addItem() builds a row.
        bool any = false;
        for (int r = 0; r < table->rowCount(); ++r)
            any = any || (cell(r, kDownload) && cell(r, kDownload)->checkState() == Qt::Checked);
        ui_.pushButton_start->setEnabled(any);
        if (isManual(row))
            return;
        QTableWidgetItem* update = cell(row, kUpdate);
        // Unticking Download also unticks Update, since there would be no file to install. Ticking
        // it ticks Update only where that box is enabled, so a row held back by its group can be
        // downloaded without being installed.
        if (update && (changed->checkState() == Qt::Unchecked || (update->flags() & Qt::ItemIsEnabled)))
            update->setCheckState(changed->checkState());
        return;
    }
    if (changed->column() != kUpdate || !(changed->flags() & Qt::ItemIsEnabled))
        return;
    const Qt::CheckState state = changed->checkState();
    // An update needs its file. The reverse does not hold: unticking Update leaves the download
    // ticked.
    if (state == Qt::Checked)
        cell(row, kDownload)->setCheckState(Qt::Checked);
    const UpdateItemInfo& info = *rowInfos_[static_cast<std::size_t>(row)];
    if (!(info.flags & UpdateItemInfo::kHasPackNumbers))
        return;
    // The other members of its packs follow.
    for (int other = 0; other < table->rowCount(); ++other) {
        if (other == row || other >= static_cast<int>(rowInfos_.size()) || isManual(other))
            continue;
        const UpdateItemInfo& otherInfo = *rowInfos_[static_cast<std::size_t>(other)];
        if (!(otherInfo.flags & UpdateItemInfo::kHasPackNumbers) || !packsOverlap(info, otherInfo))
            continue;
        QTableWidgetItem* otherUpdate = cell(other, kUpdate);
        if (otherUpdate && (otherUpdate->flags() & Qt::ItemIsEnabled))
            otherUpdate->setCheckState(state);
        // Only ticking reaches the Download boxes of the other rows. Unticking clears their Update
        // boxes and keeps their downloads.
        if (state == Qt::Checked && cell(other, kDownload))
            cell(other, kDownload)->setCheckState(Qt::Checked);
    }
}

void ConfirmUpdateDlg::onStart()
{
    const QString text = ui_.lineEdit_download->text();
    QString why;
    // Checked while the dialog is still open, so that a mistyped name can be corrected in place.
    // The reason from why is preferred to the general text.
    const QString folder = downloadFolder(&why);
    // An empty name is the current folder.
    if (text.isEmpty() || (!folder.isEmpty() && app::isFolder(folder))) {
        accept();
        return;
    }
    app::MyMessageBox::warning(this, why.isEmpty() ? tr("The folder %1 \ndoesn't exist.").arg(text) : why);
    ui_.lineEdit_download->setFocus();
}

// The folder is stored only when the dialog is accepted; canceling leaves the setting as it was.
void ConfirmUpdateDlg::accept()
{
    const QString folder = downloadFolder(nullptr);
    storeFolder(folder.isEmpty() ? ui_.lineEdit_download->text() : folder);
    QDialog::accept();
}

void ConfirmUpdateDlg::onBrowse()
{
    QString why;
    QString start = downloadFolder(&why);
    if (start.isEmpty())
        start = ui_.lineEdit_download->text();
    // A chooser that was set gets the real folder name, while Qt's dialog gets the form made for
    // display.
    const QString chosen = folderChooser()
        ? folderChooser()(this, start)
        : QFileDialog::getExistingDirectory(this, QString(), app::shownFileName(start),
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Canceled: the folder and the line stay unchanged.
    if (chosen.isEmpty())
        return;
    // The dialog shows a name that is no UTF-8 with U+FFFD too.
    const QString folder = app::fileFromDialogAnswer(chosen, start, &why);
    if (folder.isEmpty()) {
        app::MyMessageBox::warning(this, why);
        return;
    }
    // Both change together. The line may show U+FFFD for bytes that are no text, and
    // downloadFolder() needs folder_ to get from that display back to the real name.
    folder_ = folder;
    ui_.lineEdit_download->setText(app::shownFileName(folder_));
}

// Reads the choices from the table, so it has to be called while the dialog still exists. Actions
// are appended in row order.
void ConfirmUpdateDlg::createDownloadActions(ActionList& actions)
{
    const QString folder = downloadFolder(nullptr);
    for (int row = 0; row < ui_.tableWidget->rowCount(); ++row) {
        if (cell(row, kDownload)->checkState() != Qt::Checked)
            continue;
        const QTableWidgetItem* update = cell(row, kUpdate);
        // The parent passed on is the dialog's own parent, because ConfirmUpdate destroys the
        // dialog before it executes the downloads.
        actions.append(new DownloadPrg(parentWidget(), cell(row, kDownload)->data(Qt::UserRole).toString(),
            folder.isEmpty() ? ui_.lineEdit_download->text() : folder,
            update && update->checkState() == Qt::Checked, &actions,
            rowInfos_[static_cast<std::size_t>(row)].get(), cell(row, kName)->data(Qt::UserRole).toString(),
            rowVersions_[static_cast<std::size_t>(row)]));
    }
}

void ConfirmUpdateDlg::itemClicked(QTableWidgetItem* clicked)
{
    if (!clicked || clicked->column() != kNotes)
        return;
    const QString address = clicked->data(Qt::UserRole).toString();
    if (address.isEmpty())
        return;
    auto* notes = new ShowPDF(this, address);
    // Connected before execute(), so that a viewer that ends at once is still released by
    // finish_showPDF().
    connect(notes, &UpdateAction::finished, this, &ConfirmUpdateDlg::finish_showPDF);
    notes->execute();
}

// Releases the viewer whether it succeeded or not. It is disconnected first, so a second report
// does nothing, and deleted later because its signal is still running.
void ConfirmUpdateDlg::finish_showPDF(bool ok)
{
    Q_UNUSED(ok);
    if (QObject* notes = sender()) {
        disconnect(notes, nullptr, this, nullptr);
        notes->deleteLater();
    }
}

} // namespace qb::updater

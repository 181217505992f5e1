// The confirmation dialog offscreen: its rows, remarks and check boxes as the dependency rules
// make them, the person's clicks through the item delegate, and the download folder.
#include "updater/ConfirmUpdateDlg.h"
#include "updater/DownloadPrg.h"
#include "updater/ItemDelegate.h"
#include "updater/MyTableWidget.h"

#include "app/core/MySettings.h"
#include "app/testsupport/ScriptedMessageBoxes.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using updater::ConfirmUpdateDlg;
using updater::UpdateItem;
using updater::UpdateItemInfo;

// Short form of an UpdateItem, with defaults for what a case doesn't care about. A pair in groups
// is the group's number and the item's order in it.
struct Offer {
    const char* name;
    std::uint32_t flags = 0;
    std::vector<int> packs = {};
    std::vector<std::pair<int, int>> groups = {};
    const char* notes = "http://h/notes.pdf";
    // Two hexadecimal digits per component: "01010200" is shown as V1.1.2.
    const char* version = "01010000";
    bool firmware = false;
};

UpdateItem itemOf(const Offer& offer)
{
    UpdateItem item;
    item.info.displayName = QString::fromLatin1(offer.name);
    item.info.flags = offer.flags;
    for (int pack : offer.packs)
        item.info.packNumbers.append(pack);
    for (auto [no, order] : offer.groups)
        item.info.groups.insert(no, order);
    item.info.firmware = offer.firmware ? 1 : 0;
    QString file = QString::fromLatin1(offer.name).toLower();
    // The file name follows from the display name: "Firmware (Boot/Main)" gives
    // firmwarebootmain.zip.
    file.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    item.file = QStringLiteral("ftp://h/pub/%1.zip").arg(file);
    item.releaseNotes = QString::fromLatin1(offer.notes);
    item.versionText = QString::fromLatin1(offer.version);
    return item;
}

// What a row shows: D/d Download ticked or not, U/u Update ticked or not, "-" Update without a
// check box, "!" after U/u: disabled; then the remark lines and the row's height in quarters of
// the first row's.
struct RowState {
    std::string boxes;
    QStringList remarks = {};
    int height = 4;
    // Compares boxes, remarks and height together, which lets a whole table be compared as one
    // vector.
    friend bool operator==(const RowState&, const RowState&) = default;
};

// GoogleTest finds this by its name and argument type, so a failed comparison prints readable rows
// instead of raw bytes.
void PrintTo(const RowState& row, std::ostream* os)
{
    *os << row.boxes << " [" << row.remarks.join(u'|').toStdString() << "] h" << row.height;
}

// Each test gets a new dialog, not yet shown. Cell states can be read that way, but tests that
// click show the dialog first so that its cells are laid out.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user's documents folder is there; its "Downloads" is the dialog's to make.
        QDir().mkpath(app::MySettings::documentsFolder());
        dialog_ = std::make_unique<ConfirmUpdateDlg>(nullptr);
    }

    QTableWidget* table() const { return dialog_->ui().tableWidget; }
    QTableWidgetItem* cell(int row, int column) const { return table()->item(row, column); }

    RowState rowState(int row) const
    {
        RowState state;
        state.boxes += cell(row, 0)->checkState() == Qt::Checked ? 'D' : 'd';
        const QTableWidgetItem* update = cell(row, 1);
        // A manual row's Update cell has no user check box. Its check state would mean nothing, so
        // the flag is asked first.
        if (!(update->flags() & Qt::ItemIsUserCheckable)) {
            state.boxes += '-';
        } else {
            state.boxes += update->checkState() == Qt::Checked ? 'U' : 'u';
            if (!(update->flags() & Qt::ItemIsEnabled))
                state.boxes += '!';
        }
        const QString remarks = cell(row, 5)->text();
        // Splitting an empty text would give a list with one empty string, not the empty list that
        // the expected rows hold.
        if (!remarks.isEmpty())
            state.remarks = remarks.split(u'\n');
        // The unit is the header's default section size: a row of that height gives 4, one a
        // quarter taller gives 5.
        state.height
            = qRound(table()->rowHeight(row) * 4.0 / table()->verticalHeader()->defaultSectionSize());
        return state;
    }

    // Clicks a row's check box where the person would: in the middle of its cell.
    void click(int row, int column)
    {
        // visualItemRect answers in the viewport's coordinates, so the click has to go to the
        // viewport and not to the table.
        const QRect rect = table()->visualItemRect(cell(row, column));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::unique_ptr<ConfirmUpdateDlg> dialog_;
};

// Offers in the order they are added, and the rows expected once the last one is in. The name
// becomes part of the test's name.
struct RulesCase {
    const char* name;
    std::vector<Offer> offers;
    std::vector<RowState> rows;
};

class RulesTest : public DialogFixture, public ::testing::WithParamInterface<RulesCase> { };

TEST_P(RulesTest, RowsAfterAddingEveryItem)
{
    // The rows are read only after the last item, because a later one can change those above it:
    // in LaterOrderOfAGroupWaits adding B blocks A.
    for (const Offer& offer : GetParam().offers)
        dialog_->addItem(itemOf(offer));
    std::vector<RowState> rows;
    for (int row = 0; row < table()->rowCount(); ++row)
        rows.push_back(rowState(row));
    EXPECT_EQ(rows, GetParam().rows);
}

const QString kAdvance = QStringLiteral(
    "The %1 needs to be updated in advance. After the update, the %2 can be updated by opening this screen.");
// Both names go in with one arg call, so a percent sign in the first can't be taken for the
// second's place.
QString advance(const char* leader, const char* blocked)
{
    return kAdvance.arg(QLatin1String(leader), QLatin1String(blocked));
}
QString alsoNeeds(const char* other)
{
    return QStringLiteral("The %1 also needs to be updated.").arg(QLatin1String(other));
}

// In group 5 the item with the lowest order goes first: with orders 2, 1 and 3 both A and C wait
// for B, and each names B only. Equal orders don't block each other. Members of a pack name those
// added before them, so C in packs 2 and 1 names A and B in row order, and two remark lines raise
// its row to 5. In the last case A is blocked by B yet keeps its Download ticked, because C shares
// pack 7 with it.
const RulesCase kRulesCases[] = {
    { "ManualRowHasNoUpdateBox", { { "Driver", UpdateItemInfo::kManual } },
        { { "D-",
            { QStringLiteral("The Driver cannot be updated automatically. Refer to the installation guide or "
                             "release notes to update the Driver manually") } } } },
    { "LaterOrderOfAGroupWaits",
        { { "A", UpdateItemInfo::kHasGroups, {}, { { 5, 2 } } },
            { "B", UpdateItemInfo::kHasGroups, {}, { { 5, 1 } } },
            { "C", UpdateItemInfo::kHasGroups, {}, { { 5, 3 } } } },
        { { "du!", { advance("B", "A") }, 4 }, { "DU" }, { "du!", { advance("B", "C") }, 4 } } },
    { "EarlierOrderFirstInTheList",
        { { "B", UpdateItemInfo::kHasGroups, {}, { { 5, 1 } } },
            { "A", UpdateItemInfo::kHasGroups, {}, { { 5, 2 } } } },
        { { "DU" }, { "du!", { advance("B", "A") } } } },
    { "SameOrderStaysEnabled",
        { { "A", UpdateItemInfo::kHasGroups, {}, { { 5, 1 } } },
            { "B", UpdateItemInfo::kHasGroups, {}, { { 5, 1 } } } },
        { { "DU" }, { "DU" } } },
    { "PackMembersNameTheEarlierOnes",
        { { "A", UpdateItemInfo::kHasPackNumbers, { 1 } }, { "B", UpdateItemInfo::kHasPackNumbers, { 2 } },
            { "C", UpdateItemInfo::kHasPackNumbers, { 2, 1 } } },
        { { "DU" }, { "DU" }, { "DU", { alsoNeeds("A"), alsoNeeds("B") }, 5 } } },
    { "ABlockedPackMemberIsDownloadedWithItsPack",
        { { "A", UpdateItemInfo::kHasGroups | UpdateItemInfo::kHasPackNumbers, { 7 }, { { 5, 2 } } },
            { "B", UpdateItemInfo::kHasGroups, {}, { { 5, 1 } } },
            { "C", UpdateItemInfo::kHasPackNumbers, { 7 } } },
        { { "Du!", { advance("B", "A") } }, { "DU" }, { "DU", { alsoNeeds("A") } } } },
};

// GoogleTest allows only letters, digits and underscores in these names, and each must be unique,
// so a new case's name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Offers, RulesTest, ::testing::ValuesIn(kRulesCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogFixture, CellsOfARow)
{
    dialog_->addItem(itemOf({ "Firmware (Boot/Main)", 0, {}, {}, "", "01020000/01030000", true }));
    dialog_->addItem(itemOf({ "Tools", 0, {}, {}, "http://h/tools.pdf", "01010200" }));
    EXPECT_EQ(cell(0, 2)->text(), QStringLiteral("Firmware (Boot/Main)\nfirmwarebootmain.zip"));
    // The cell shows name and file on two lines, while the user data holds the name alone for code
    // that needs it without the file.
    EXPECT_EQ(cell(0, 2)->data(Qt::UserRole).toString(), QStringLiteral("Firmware (Boot/Main)"));
    // Firmware shows two components with the second padded to two digits, and a slash separates
    // several versions. Other items show three components without padding, as the next line has
    // it.
    EXPECT_EQ(cell(0, 3)->text(), QStringLiteral("V1.02/V1.03"));
    EXPECT_EQ(cell(1, 3)->text(), QStringLiteral("V1.1.2"));
    // Without release notes the button is drawn disabled.
    EXPECT_FALSE(cell(0, 4)->flags() & Qt::ItemIsEnabled);
    // Exactly this flag: the cell can be pressed but neither selected, edited nor ticked.
    EXPECT_EQ(cell(1, 4)->flags(), Qt::ItemIsEnabled);
    EXPECT_EQ(cell(1, 4)->data(Qt::UserRole).toString(), QStringLiteral("http://h/tools.pdf"));
    EXPECT_EQ(cell(1, 0)->data(Qt::UserRole).toString(), QStringLiteral("ftp://h/pub/tools.zip"));
    // Empty parts between slashes are dropped, so the four parts give two versions; the unreadable
    // "zz" counts as 0.0.0.
    EXPECT_EQ(ConfirmUpdateDlg::formatVersion(QStringLiteral("//zz/01020300"), false),
        QStringLiteral("V0.0.0/V1.2.3"));
    // The digits are hexadecimal: 0A is 10.
    EXPECT_EQ(ConfirmUpdateDlg::formatVersion(QStringLiteral("0A050000"), true), QStringLiteral("V10.05"));

    const auto& ui = dialog_->ui();
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Confirm Update"));
    EXPECT_EQ(dialog_->size(), QSize(763, 326));
    EXPECT_TRUE(dialog_->isSizeGripEnabled());
    EXPECT_EQ(ui.label_found->text(), QStringLiteral("Found new version !"));
    EXPECT_EQ(ui.label_warning->text(),
        QStringLiteral(
            "Before updating, refer to the release notes to check that your computer satisfies the "
            "system requirements. "));
    EXPECT_EQ(table()->columnWidth(2), 150);
    EXPECT_EQ(table()->columnWidth(4), 150);
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << table()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers.join(u','), QStringLiteral("Download,Update,Name,Version,Release Notes,Remarks"));
    // Enter in the dialog therefore starts the download.
    EXPECT_TRUE(ui.pushButton_start->isDefault());
}

TEST_F(DialogFixture, ClicksFollowTheRules)
{
    // A and B share pack 1 and so are tied together; M is manual, with a Download box only.
    dialog_->addItem(itemOf({ "A", UpdateItemInfo::kHasPackNumbers, { 1 } }));
    dialog_->addItem(itemOf({ "B", UpdateItemInfo::kHasPackNumbers, { 1 } }));
    dialog_->addItem(itemOf({ "M", UpdateItemInfo::kManual }));
    dialog_->show();
    // The clicks are aimed by cell rectangles, which are dependable only once the window is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));

    // A pack member's Update unticks the others'; ticking it ticks their Update and Download.
    click(0, 1);
    EXPECT_EQ(rowState(0).boxes, "Du");
    EXPECT_EQ(rowState(1).boxes, "Du");
    click(1, 0); // B's Download off: its Update follows
    EXPECT_EQ(rowState(1).boxes, "du");
    // A's Update takes B along, and since B's Download was off, that comes back too.
    click(0, 1);
    EXPECT_EQ(rowState(0).boxes, "DU");
    EXPECT_EQ(rowState(1).boxes, "DU");
    // Download off unticks Update; on again ticks it while Update is enabled.
    click(0, 0);
    EXPECT_EQ(rowState(0).boxes, "du");
    click(0, 0);
    EXPECT_EQ(rowState(0).boxes, "DU");
    // A click beside the box is no click on it; Space on a box is.
    const QRect rect = table()->visualItemRect(cell(0, 0));
    // Two pixels from the cell's left edge: inside the cell but beside the box in its middle.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 2, rect.center().y()));
    EXPECT_EQ(rowState(0).boxes, "DU");

    // Start goes with the last ticked Download.
    for (int row = 0; row < 3; ++row)
        click(row, 0);
    // The three clicks have unticked the Download of each row, so there is nothing left to start.
    EXPECT_FALSE(dialog_->ui().pushButton_start->isEnabled());
    // Only M is ticked now, which is why a single action comes out below.
    click(2, 0);
    EXPECT_TRUE(dialog_->ui().pushButton_start->isEnabled());
    EXPECT_EQ(rowState(2).boxes, "D-");

    updater::ActionList actions;
    dialog_->createDownloadActions(actions);
    ASSERT_EQ(actions.size(), 1);
    // The list holds pointers to a base type; the cast also proves that the action is a download.
    const auto* download = qobject_cast<updater::DownloadPrg*>(actions[0]);
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->name(), QStringLiteral("M"));
    EXPECT_FALSE(download->updateFlag()) << "a manual package is never installed";
    EXPECT_EQ(download->address(), QStringLiteral("ftp://h/pub/m.zip"));
    EXPECT_EQ(download->versions(), QStringList { QStringLiteral("01010000") });
    // The list doesn't delete what it points to, so the test does.
    qDeleteAll(actions);
}

TEST_F(DialogFixture, ReleaseNotesButtonLooksPressedWhileHeld)
{
    dialog_->addItem(itemOf({ "A" }));
    dialog_->addItem(itemOf({ "B" }));
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    const QPoint onA = table()->visualItemRect(cell(0, 4)).center();
    const QPoint onB = table()->visualItemRect(cell(1, 4)).center();
    QTest::mousePress(table()->viewport(), Qt::LeftButton, {}, onA);
    // The cell's display value is the button's state: 1 while pressed, 0 when up.
    EXPECT_EQ(cell(0, 4)->data(Qt::DisplayRole).toInt(), 1);
    // Built by hand so that the move carries the held left button, as a drag from A to B does.
    QMouseEvent move(QEvent::MouseMove, QPointF(onB), table()->viewport()->mapToGlobal(QPointF(onB)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table()->viewport(), &move);
    EXPECT_EQ(cell(0, 4)->data(Qt::DisplayRole).toInt(), 0) << "the button stays down off the pointer";
    QTest::mouseRelease(table()->viewport(), Qt::LeftButton, {}, onB);
    // The press began on A, so letting go over B must not leave B pressed.
    EXPECT_EQ(cell(1, 4)->data(Qt::DisplayRole).toInt(), 0);
}

TEST_F(DialogFixture, DownloadFolderIsCheckedAndStored)
{
    // No stored folder: the documents folder's Downloads, made.
    const QString downloads = app::MySettings::documentsFolder() + QStringLiteral("/Downloads");
    EXPECT_EQ(dialog_->ui().lineEdit_download->text(), downloads);
    EXPECT_TRUE(QDir(downloads).exists());

    // Collects the boxes shown from here to the end of the test. The list keeps growing, so a
    // count still at 1 further down proves that the later starts raised none.
    ScriptedMessageBoxes boxes;
    QLineEdit* edit = dialog_->ui().lineEdit_download;
    edit->setText(downloads + QStringLiteral("/missing"));
    dialog_->show();
    dialog_->onStart();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("The folder %1 \ndoesn't exist.").arg(edit->text()));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("tarnQuil QB318"));
    EXPECT_TRUE(dialog_->isVisible());
    // Rejected is also a new dialog's result; with the window still visible it shows that the
    // start was refused, not that the dialog was closed.
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);

    // The chooser's folder goes into the line; a cancelled chooser changes nothing.
    ConfirmUpdateDlg::setFolderChooser([](QWidget*, const QString&) { return QStringLiteral("/chosen"); });
    // The line takes the chooser's answer as it is; whether the folder exists is checked at the
    // start only.
    dialog_->onBrowse();
    EXPECT_EQ(edit->text(), QStringLiteral("/chosen"));
    ConfirmUpdateDlg::setFolderChooser([](QWidget*, const QString&) { return QString(); });
    dialog_->onBrowse();
    EXPECT_EQ(edit->text(), QStringLiteral("/chosen"));
    // The chooser belongs to the class and outlives this dialog, so the test takes its own away
    // before others run.
    ConfirmUpdateDlg::setFolderChooser({});

    // An empty name stands for the current folder.
    edit->clear();
    dialog_->onStart();
    // The same dialog is started again: its result turns to Accepted now that the folder check
    // passes.
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(app::MySettings().value(QStringLiteral("download")).toString(), QString());
    // A real folder after the empty one shows that each start overwrites the stored value.
    edit->setText(downloads);
    dialog_->onStart();
    EXPECT_EQ(app::MySettings().value(QStringLiteral("download")).toString(), downloads);
    EXPECT_EQ(boxes.shown().size(), 1u);
    // The stored folder comes back, also when it has gone.
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    // A second dialog reads the setting on construction. The temporary lives until the end of the
    // statement, so the reference from ui() holds that long.
    EXPECT_EQ(ConfirmUpdateDlg(nullptr).ui().lineEdit_download->text(), downloads);
}

} // namespace
} // namespace qb::test

// The list popup: its key and mouse tables, its row colours and images, and the menu style's
// pixels (colours, check marks, the shortcut column).
#include "app/console/MenuBox.h"
#include "app/console/CMenuStyle.h"

#include "app/console/testsupport/WidgetKit.h"

#include "testsupport/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>

#include <algorithm>

namespace qb::app {
namespace {

// Sends events to a list popup and draw requests to a menu style, then checks the signals, the
// current row and the painted pixels. For the list, addRows lays out rows at fixed places and
// inRow turns a row number back into a point, while QSignalSpy counts the answers. A list that
// closes is destroyed later, so tests hold it in a QPointer and wait with deleted(). For the
// style, paintItem draws one item into an image, and the tests read single pixels or the columns
// found by inkColumns.
constexpr int kMenuRowHeight = 10;
constexpr int kRowWidth = 100;
// The alpha byte has to be FF: QImage::pixel returns an opaque pixel as 0xFFrrggbb, so 0x202020
// would not compare equal.
constexpr QRgb kRowFill = 0xFF202020;
constexpr QRgb kHighlightFill = 0xFF1060C0;

// count rows of 10 pixels, 2 apart, starting at y = 1; row k reads "Row k".
void addRows(MenuBox& list, int count)
{
    for (int k = 0; k < count; ++k) {
        auto* row = new ListItemLayout;
        row->rect = QRect(0, 1 + k * (kMenuRowHeight + 2), kRowWidth, kMenuRowHeight);
        row->textRect = row->rect.adjusted(3, 1, -3, -1);
        row->text = QStringLiteral("Row %1").arg(k);
        list.addItem(row);
    }
    list.rowBackground = QColor(kRowFill);
    list.highlightBackground = QColor(kHighlightFill);
    list.textColour = Qt::white;
    list.highlightTextColour = Qt::yellow;
    list.resize(kRowWidth, 2 + count * (kMenuRowHeight + 2));
}

QPoint inRow(int k)
{
    // Row 2 gives (50, 30). The step has to stay the same as in addRows, or the mouse tests would
    // hit the wrong row.
    return QPoint(50, 1 + k * (kMenuRowHeight + 2) + kMenuRowHeight / 2);
}

// Closing deletes the list later; true once it is gone.
bool deleted(const QPointer<MenuBox>& list)
{
    // Ordinary event processing leaves DeferredDelete events in the queue, so each try sends them
    // by hand. The QPointer turns null when the list is destroyed.
    return test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return list.isNull();
    });
}

// One key press on a list of the given length; a start of -1 means no highlight. No selection is
// written as -2 because -1 is a real value: Return without a highlight sends activated and
// selected with -1. The current column is compared only where the list stays open.
struct KeyCase {
    const char* name;
    int rows;
    int start;
    int key;
    int current; // afterwards
    int highlighted; // signals
    int selected; // -2: none
    bool closes;
};

class MenuBoxKeys : public testing::TestWithParam<KeyCase> { };

TEST_P(MenuBoxKeys, MoveChooseOrClose)
{
    const KeyCase& c = GetParam();
    QPointer<MenuBox> list = new MenuBox(nullptr, Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    addRows(*list, c.rows);
    list->setCurrentIndex(c.start);
    list->show();
    // The spies start after the first row is set and the list is shown, so signals from the set-up
    // are not counted.
    QSignalSpy highlighted(list, &MenuBox::highlighted);
    QSignalSpy activated(list, &MenuBox::activated);
    QSignalSpy selected(list, &MenuBox::selected);
    QSignalSpy escape(list, &MenuBox::escapePressed);
    test::key(list, c.key);
    EXPECT_EQ(highlighted.count(), c.highlighted);
    if (c.selected == -2) {
        EXPECT_EQ(selected.count(), 0);
        EXPECT_EQ(activated.count(), 0);
    } else {
        // ASSERT ends the test when no signal came, since at(0) needs an entry to read.
        ASSERT_EQ(activated.count(), 1);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(activated.at(0).at(0).toInt(), c.selected);
        EXPECT_EQ(selected.at(0).at(0).toInt(), c.selected);
    }
    EXPECT_EQ(escape.count(), c.key == Qt::Key_Escape ? 1 : 0);
    // A closed list is destroyed inside deleted() and must not be touched again; the row checks
    // and the delete below are for lists that stay open.
    if (c.closes) {
        EXPECT_TRUE(deleted(list));
        return;
    }
    EXPECT_EQ(list->currentIndex(), c.current);
    // The row flags have to agree with the current index. With current at -1 no k matches, so no
    // row may be highlighted.
    for (int k = 0; k < list->count(); ++k)
        EXPECT_EQ(list->row(k)->highlighted, k == c.current) << "row " << k;
    delete list;
}

// The page keys move five rows and stop at the ends: from none, -1 + 5 gives 4, or 2 when there
// are three rows; 27 + 5 is cut to 29; 3 - 5 is cut to 0; 12 - 5 gives 7. A key that leaves the
// row unchanged sends no highlighted signal. Without a highlight, Up and Page Up do nothing, while
// Down and Page Down count from -1. Escape closes without choosing.
INSTANTIATE_TEST_SUITE_P(Table, MenuBoxKeys,
    testing::Values(KeyCase { "DownFromNone", 10, -1, Qt::Key_Down, 0, 1, -2, false },
        KeyCase { "DownAtTheEnd", 3, 2, Qt::Key_Down, 2, 0, -2, false },
        KeyCase { "UpFromRowZero", 10, 0, Qt::Key_Up, 0, 0, -2, false },
        KeyCase { "UpFromNone", 10, -1, Qt::Key_Up, -1, 0, -2, false },
        KeyCase { "Up", 10, 5, Qt::Key_Up, 4, 1, -2, false },
        KeyCase { "PageDownFromNone", 30, -1, Qt::Key_PageDown, 4, 1, -2, false },
        KeyCase { "PageDownFromNoneFewRows", 3, -1, Qt::Key_PageDown, 2, 1, -2, false },
        KeyCase { "PageDownClamped", 30, 27, Qt::Key_PageDown, 29, 1, -2, false },
        KeyCase { "PageDownAtTheEnd", 30, 29, Qt::Key_PageDown, 29, 0, -2, false },
        KeyCase { "PageUpFromRowThree", 10, 3, Qt::Key_PageUp, 0, 1, -2, false },
        KeyCase { "PageUp", 30, 12, Qt::Key_PageUp, 7, 1, -2, false },
        KeyCase { "PageUpFromNone", 10, -1, Qt::Key_PageUp, -1, 0, -2, false },
        KeyCase { "ReturnChoosesTheHighlight", 10, 6, Qt::Key_Return, 6, 0, 6, true },
        KeyCase { "EnterChoosesTheHighlight", 10, 2, Qt::Key_Enter, 2, 0, 2, true },
        KeyCase { "ReturnWithoutHighlight", 10, -1, Qt::Key_Return, -1, 0, -1, true },
        KeyCase { "EscapeCloses", 10, 4, Qt::Key_Escape, 4, 0, -2, true },
        KeyCase { "OtherKeysDoNothing", 10, 4, Qt::Key_A, 4, 0, -2, false }),
    [](const auto& info) { return std::string(info.param.name); });

class MenuBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        list = new MenuBox(nullptr, Qt::Popup);
        list->setAttribute(Qt::WA_DeleteOnClose);
        addRows(*list, 5);
        list->move(100, 100);
        list->show();
    }
    // Deleting through a null QPointer does nothing, so this also fits the tests in which the list
    // closed and was destroyed.
    void TearDown() override { delete list; }

    QPointer<MenuBox> list;
};

// Of the four moves, two reach a new row. The second stays inside row 1, and the last, at y = 11,
// falls in the gap after row 0, where row 3 stays current and the list still counts as hovered.
TEST_F(MenuBoxTest, MovingOverTheRowsHighlightsEachNewRowOnce)
{
    QSignalSpy highlighted(list, &MenuBox::highlighted);
    test::move(list, inRow(1), Qt::NoButton);
    test::move(list, inRow(1) + QPoint(5, 1), Qt::NoButton);
    test::move(list, inRow(3), Qt::NoButton);
    // Between two rows: nothing changes.
    test::move(list, QPoint(50, 1 + kMenuRowHeight), Qt::NoButton);
    ASSERT_EQ(highlighted.count(), 2);
    EXPECT_EQ(highlighted.at(0).at(0).toInt(), 1);
    EXPECT_EQ(highlighted.at(1).at(0).toInt(), 3);
    EXPECT_EQ(list->currentIndex(), 3);
    EXPECT_TRUE(list->isHovering());
}

TEST_F(MenuBoxTest, PressAndReleaseOnARowChooseItAndClose)
{
    QSignalSpy activated(list, &MenuBox::activated);
    QSignalSpy selected(list, &MenuBox::selected);
    QSignalSpy gone(list, &MenuBox::destroyMenuBox);
    // The pointer highlighted the row before the press: the press shows it pressed.
    test::move(list, inRow(2), Qt::NoButton);
    test::press(list, inRow(2));
    EXPECT_TRUE(list->isPressed());
    test::release(list, inRow(2));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 2);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(deleted(list));
    // The spy outlives its sender, so its count can still be read after the list is gone.
    EXPECT_EQ(gone.count(), 1);
}

// No move comes first here, so row 4 is not current when the press arrives. The press then makes
// it current and leaves the list hovering; in the click test above, the row was already current
// and the press marked it pressed.
TEST_F(MenuBoxTest, PressOnANewRowHighlightsItWithoutPressing)
{
    QSignalSpy highlighted(list, &MenuBox::highlighted);
    test::press(list, inRow(4));
    EXPECT_EQ(list->currentIndex(), 4);
    EXPECT_EQ(highlighted.count(), 1);
    EXPECT_FALSE(list->isPressed());
    EXPECT_TRUE(list->isHovering());
}

TEST_F(MenuBoxTest, PressBetweenRowsChangesNothingAndOutsideCloses)
{
    // Set before the spies exist, so a signal from this call cannot disturb the zero counts at the
    // end.
    list->setCurrentIndex(1);
    QSignalSpy highlighted(list, &MenuBox::highlighted);
    QSignalSpy selected(list, &MenuBox::selected);
    test::press(list, QPoint(50, 1 + kMenuRowHeight));
    test::release(list, QPoint(50, 1 + kMenuRowHeight));
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_TRUE(list->isVisible());
    // This point lies left of the list. Closing this way sends no selected signal, unlike Return
    // without a highlight, which sends -1.
    test::press(list, QPoint(-20, 5));
    EXPECT_TRUE(deleted(list));
    EXPECT_EQ(highlighted.count(), 0);
    EXPECT_EQ(selected.count(), 0);
}

TEST_F(MenuBoxTest, ReleaseWithoutAPressOnARowChoosesNothing)
{
    QSignalSpy selected(list, &MenuBox::selected);
    test::release(list, inRow(2));
    // Leaving the list forgets the row the pointer entered.
    test::move(list, inRow(3), Qt::NoButton);
    // sendEvent delivers the event before it returns, so the release that follows already finds
    // the pointer gone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list, &leave);
    test::release(list, inRow(3));
    EXPECT_EQ(selected.count(), 0);
    EXPECT_TRUE(list->isVisible());
}

struct WheelCase {
    const char* name;
    int delta;
    int up;
    int down;
};

class MenuBoxWheel : public MenuBoxTest, public testing::WithParamInterface<WheelCase> { };

TEST_P(MenuBoxWheel, OneSignalPerEvent)
{
    const WheelCase& c = GetParam();
    // The wheel turns over row 1 while row 2 is current. The list reports the scroll by signal and
    // leaves its own highlight at 2.
    list->setCurrentIndex(2);
    QSignalSpy up(list, &MenuBox::mouseWheelScrollUp);
    QSignalSpy down(list, &MenuBox::mouseWheelScrollDown);
    test::wheel(list, c.delta, inRow(1));
    EXPECT_EQ(up.count(), c.up);
    EXPECT_EQ(down.count(), c.down);
    EXPECT_EQ(list->currentIndex(), 2);
}

// The sign alone does not decide: -120 sends the up signal and 120 the down signal, but -60, short
// of a notch, also counts as down. Three notches in one event, -360, still send one signal.
INSTANTIATE_TEST_SUITE_P(Table, MenuBoxWheel,
    testing::Values(WheelCase { "TowardsTheUser", -120, 1, 0 }, WheelCase { "AwayFromTheUser", 120, 0, 1 },
        WheelCase { "ThreeNotchesTowards", -360, 1, 0 }, WheelCase { "HalfANotchCountsAsAway", -60, 0, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBoxTest, RowsArePaintedWithTheirColoursAndImageBands)
{
    list->setCurrentIndex(1);
    // Column 95 lies to the right of the short row texts, so the pixel shows the fill and not a
    // letter.
    QImage shot = list->grab().toImage();
    EXPECT_EQ(shot.pixel(95, inRow(0).y()), kRowFill);
    EXPECT_EQ(shot.pixel(95, inRow(1).y()), kHighlightFill);
    // An image of two bands (normal above, highlighted below) replaces the fills.
    QImage bands(kRowWidth, 2 * kMenuRowHeight, QImage::Format_RGB32);
    bands.fill(QColor(0, 200, 0));
    QPainter(&bands).fillRect(0, kMenuRowHeight, kRowWidth, kMenuRowHeight, QColor(200, 0, 200));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bands.png"));
    // setRowImage takes a path, so the bands have to be on disk first. The folder lasts until dir
    // goes out of scope, after the last grab.
    ASSERT_TRUE(bands.save(path));
    list->setRowImage(path);
    shot = list->grab().toImage();
    EXPECT_EQ(shot.pixel(95, inRow(0).y()), qRgb(0, 200, 0));
    EXPECT_EQ(shot.pixel(95, inRow(1).y()), qRgb(200, 0, 200));
    // A disabled list draws no image.
    list->setEnabled(false);
    shot = list->grab().toImage();
    EXPECT_NE(shot.pixel(95, inRow(1).y()), qRgb(200, 0, 200));
    EXPECT_NE(shot.pixel(95, inRow(0).y()), qRgb(0, 200, 0));
}

TEST_F(MenuBoxTest, RowNumbersCountFromTheFirstNumber)
{
    // The number gets x from 80 to 97 and y from 1 to 10, the same range the counting loop reads.
    list->row(0)->numberRect = QRect(80, 1, 18, kMenuRowHeight);
    // With the text gone, ink in columns 0 to 77 could only come from something drawn in the wrong
    // place.
    list->row(0)->text.clear();
    list->textColour = Qt::white;
    list->firstNumber = 7;
    const QImage shot = list->grab().toImage();
    // Counts the pixels that differ from the plain fill. One is enough, since the shape of the
    // digits depends on the font.
    int lit = 0;
    for (int y = 1; y < 1 + kMenuRowHeight; ++y)
        for (int x = 80; x < 98; ++x)
            lit += shot.pixel(x, y) != kRowFill;
    EXPECT_GT(lit, 0);
    // Nothing drawn where the (now empty) text was.
    for (int y = 1; y < 1 + kMenuRowHeight; ++y)
        for (int x = 0; x < 78; ++x)
            ASSERT_EQ(shot.pixel(x, y), kRowFill) << x << "," << y;
}

// The menu style, painting single items into an image.
class MenuStyleTest : public testing::Test {
protected:
    // QRect counts its last pixel, so right() is 199 and bottom() is 19.
    static constexpr QRect kItem { 0, 0, 200, 20 };

    // Fills in the option by hand, as QMenu would for one ordinary item, and lets the style draw
    // it. The widget passed is null, so the style has to work from the option alone.
    QImage paintItem(const QString& text, QStyle::State state,
        int checkType = QStyleOptionMenuItem::NotCheckable, bool checked = false, int shortcutWidth = 60)
    {
        QImage image(kItem.size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels. Magenta makes a spot the style left unpainted show
        // up as a wrong colour.
        image.fill(Qt::magenta);
        QStyleOptionMenuItem option;
        option.rect = kItem;
        option.text = text;
        option.state = state;
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.checkType = QStyleOptionMenuItem::CheckType(checkType);
        option.checked = checked;
        option.maxIconWidth = 0;
        option.reservedShortcutWidth = shortcutWidth;
        option.font = QApplication::font();
        // The option keeps font and metrics as separate fields, so the metrics have to be set to
        // match the font.
        option.fontMetrics = QFontMetrics(option.font);
        option.palette = QApplication::palette();
        option.direction = Qt::LeftToRight;
        QPainter painter(&image);
        style.drawControl(QStyle::CE_MenuItem, &option, &painter, nullptr);
        return image;
    }

    CMenuStyle style;
};

struct ItemCase {
    const char* name;
    QStyle::State state;
    QRgb fill; // inside the highlight rectangle
};

class MenuStyleItems : public MenuStyleTest, public testing::WithParamInterface<ItemCase> { };

TEST_P(MenuStyleItems, FillMatchesTheColourTable)
{
    const ItemCase& c = GetParam();
    // The empty text leaves no ink that could cover the probed pixels.
    const QImage image = paintItem(QString(), c.state);
    EXPECT_EQ(image.pixel(0, 0), CMenuStyle::kItemBackground);
    EXPECT_EQ(image.pixel(199, 10), CMenuStyle::kItemBackground);
    // The highlight leaves one pixel at the left, top and bottom and two at the right.
    EXPECT_EQ(image.pixel(1, 1), c.fill);
    // In the 200 by 20 item the highlight runs from (1, 1) to (197, 18). This is its far corner;
    // the next two points lie just outside it.
    EXPECT_EQ(image.pixel(197, 18), c.fill);
    EXPECT_EQ(image.pixel(198, 10), CMenuStyle::kItemBackground);
    EXPECT_EQ(image.pixel(10, 19), CMenuStyle::kItemBackground);
}

// An item without State_Enabled is disabled, and when selected it gets a highlight colour of its
// own. The rows that expect kItemBackground check that no highlight is drawn.
INSTANTIATE_TEST_SUITE_P(Table, MenuStyleItems,
    testing::Values(ItemCase { "Enabled", QStyle::State_Enabled, CMenuStyle::kItemBackground },
        ItemCase { "Selected", QStyle::State_Enabled | QStyle::State_Selected, CMenuStyle::kHighlight },
        ItemCase { "Sunken", QStyle::State_Enabled | QStyle::State_Sunken, CMenuStyle::kHighlight },
        ItemCase { "DisabledSelected", QStyle::State_Selected, CMenuStyle::kDisabledHighlight },
        ItemCase { "Disabled", QStyle::State_None, CMenuStyle::kItemBackground }),
    [](const auto& info) { return std::string(info.param.name); });

// Columns of the image that hold anything but the two backgrounds.
std::vector<int> inkColumns(const QImage& image, QRgb pen)
{
    // A column counts when one pixel equals the pen exactly, so blended edge pixels do not count.
    // The columns come out in ascending order without duplicates, which the callers' use of
    // front(), back() and size() relies on.
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == pen) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST_F(MenuStyleTest, ShortcutStartsAtTheTextRectanglesRightEdge)
{
    // With 60 the text rectangle's right edge comes to 25 + (200 - 25 - 60 - 14) = 126, so the
    // label may use columns 25 to 125.
    constexpr int kShortcutWidth = 60;
    // Text rectangle: from 20 + 5 to the width less the column, the shortcut width and 14.
    const int textRight = 25 + (kItem.width() - 25 - kShortcutWidth - 14);
    // The 0 is QStyleOptionMenuItem::NotCheckable, so no check mark adds ink.
    const QImage plain = paintItem(QStringLiteral("Cu&t"), QStyle::State_Enabled, 0, false, kShortcutWidth);
    const std::vector<int> text = inkColumns(plain, CMenuStyle::kText);
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.front(), 25);
    EXPECT_LT(text.back(), textRight);

    // A tab in a menu item's text separates the label from the shortcut.
    const QImage withShortcut
        = paintItem(QStringLiteral("Cu&t\tCtrl+X"), QStyle::State_Enabled, 0, false, kShortcutWidth);
    const std::vector<int> all = inkColumns(withShortcut, CMenuStyle::kText);
    std::vector<int> shortcut;
    for (int x : all)
        if (x >= textRight)
            shortcut.push_back(x);
    ASSERT_FALSE(shortcut.empty());
    // The first letter may leave a few columns empty on its left, so the ink may begin anywhere
    // from 126 to 129.
    EXPECT_LE(shortcut.front(), textRight + 3);
    // The label must cover as many columns as it did without a shortcut.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](int x) { return x < textRight; }), int(text.size()));
}

TEST_F(MenuStyleTest, SelectedTextIsWhiteAndDisabledTextBlack)
{
    EXPECT_FALSE(inkColumns(paintItem(QStringLiteral("Copy"), QStyle::State_Enabled | QStyle::State_Selected),
        CMenuStyle::kSelectedText)
                     .empty());
    EXPECT_FALSE(
        inkColumns(paintItem(QStringLiteral("Copy"), QStyle::State_None), CMenuStyle::kDisabledText).empty());
}

struct CheckCase {
    const char* name;
    bool checked;
    QStyle::State state;
    QRgb border;
    QRgb centre;
};

class MenuStyleChecks : public MenuStyleTest, public testing::WithParamInterface<CheckCase> { };

TEST_P(MenuStyleChecks, CheckMarkSitsNineFromTheLeft)
{
    const CheckCase& c = GetParam();
    const QImage image
        = paintItem(QStringLiteral("Link"), c.state, QStyleOptionMenuItem::NonExclusive, c.checked);
    // mid is (0 + 19) / 2 = 9, so the box spans (9, 5) to (17, 13). The border is probed at two
    // corners, then the black ring one pixel further in, then the centre at (13, 9).
    const int mid = (kItem.top() + kItem.bottom()) / 2;
    EXPECT_EQ(image.pixel(9, mid - 4), c.border);
    EXPECT_EQ(image.pixel(17, mid + 4), c.border);
    EXPECT_EQ(image.pixel(10, mid - 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(13, mid), c.centre);
}

// The lit colours need the item to be checked, or pressed while enabled. A pressed but disabled
// item keeps the unchecked colours.
INSTANTIATE_TEST_SUITE_P(Table, MenuStyleChecks,
    testing::Values(CheckCase { "Unchecked", false, QStyle::State_Enabled, qRgb(0x72, 0x73, 0x73),
                        qRgb(0x32, 0x32, 0x32) },
        CheckCase { "Checked", true, QStyle::State_Enabled, qRgb(0x03, 0x94, 0xD0), qRgb(0x32, 0xF9, 0xFA) },
        CheckCase { "PressedLooksChecked", false, QStyle::State_Enabled | QStyle::State_Sunken,
            qRgb(0x03, 0x94, 0xD0), qRgb(0x32, 0xF9, 0xFA) },
        CheckCase { "DisabledPressedUnchecked", false, QStyle::State_Sunken, qRgb(0x72, 0x73, 0x73),
            qRgb(0x32, 0x32, 0x32) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuStyleTest, MenuHasAWhiteFrameOnItsOutermostPixels)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    QStyleOption option;
    option.rect = image.rect();
    QPainter painter(&image);
    // The style has to give the painter back as it got it, so this green must still be set after
    // the frame is drawn.
    painter.setPen(Qt::green);
    style.drawPrimitive(QStyle::PE_FrameMenu, &option, &painter, nullptr);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    painter.end();
    for (const QPoint p : { QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29), QPoint(20, 29) })
        EXPECT_EQ(image.pixel(p), CMenuStyle::kFrame) << p.x() << "," << p.y();
    // One pixel further in the black is untouched: the frame is one pixel wide and the inside is
    // not filled.
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
}

TEST_F(MenuStyleTest, StyledMenuShowsTheTableColours)
{
    QMenu menu;
    // setStyle does not take ownership. The menu is local and is destroyed before the fixture's
    // style, so its pointer stays valid.
    menu.setStyle(&style);
    menu.addAction(QStringLiteral("&Undo"));
    QAction* cut = menu.addAction(QStringLiteral("Cu&t"));
    cut->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    menu.show();
    menu.setActiveAction(cut);
    const QImage shot = menu.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0), CMenuStyle::kFrame);
    // actionGeometry answers in the menu's own coordinates, which match the grabbed image at a
    // device pixel ratio of 1.
    const QRect undo = menu.actionGeometry(menu.actions().at(0));
    const QRect cutRect = menu.actionGeometry(cut);
    EXPECT_EQ(shot.pixel(undo.right() - 1, undo.center().y()), CMenuStyle::kItemBackground);
    // The highlight stops two pixels short of the item's right edge, so right() - 3 lies inside
    // it.
    EXPECT_EQ(shot.pixel(cutRect.right() - 3, cutRect.center().y()), CMenuStyle::kHighlight);
}

} // namespace
} // namespace qb::app

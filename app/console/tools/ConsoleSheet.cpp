// qb318-console-sheet OUT.png: the console's widgets on the application's own art, in several
// states each (dials across their range, faders at typical levels, every button strip off, on,
// pressed and disabled, text sliders showing the memory server's value texts, combo boxes
// with their open lists, the scrolled preset list, popup boxes, labels, list boxes, scroll
// bars and a styled menu), saved as one PNG for a person to look at. Runs on the offscreen platform when no
// display is set.

#include "app/console/CDial.h"
#include "app/console/CMenuStyle.h"
#include "app/console/CScrollBar.h"
#include "app/console/ComboBoxController.h"
#include "app/console/ComboBoxListFrame.h"
#include "app/console/CustomComboBoxController.h"
#include "app/console/DialController.h"
#include "app/console/EffectEditorWindow.h"
#include "app/console/FaderController.h"
#include "app/console/LabelController.h"
#include "app/console/ListBox.h"
#include "app/console/MenuBox.h"
#include "app/console/PictureTool.h"
#include "app/console/PopupMenuBoxController2.h"
#include "app/console/PushButtonController.h"
#include "app/console/QBUtilities.h"
#include "app/console/TextSliderController.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/ComStrings.h"
#include "app/resources/AppResources.h"
#include "memapi/model/ParamAddress.h"
#include "memapi/server/MemAPI.h"
#include "memapi/server/testsupport/FakeModelService.h"
#include "osal/FileSizeLimit.h"
#include "version/Version.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cstdio>

namespace {

using namespace qb::app;

// The sheet's size in pixels. Positions below are fixed numbers: the button strips wrap 8 pixels
// before kWidth, and the lowest caption ends at 600 + 402 + 12 = 1014, just inside kHeight.
constexpr int kWidth = 760;
constexpr int kHeight = 1030;

// The canvas: a dark console panel; behind each fader the piece of the console's background
// that lies behind the first input's fader (its slot and scale), as the console shows it.
class Sheet : public QWidget {
public:
    // The captions are child labels and inherit this palette, so WindowText sets their text
    // colour.
    Sheet()
    {
        resize(kWidth, kHeight);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(36, 38, 42));
        p.setColor(QPalette::WindowText, QColor(200, 204, 210));
        setPalette(p);
    }
    // The faders' rectangles in sheet coordinates. main adds one for each fader, and paintEvent
    // reads them when the sheet is grabbed.
    QList<QRect> slots;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The first input's fader stands at (32, 290) of the background; the scale's figures
        // lie left of it.
        static const QPixmap back(QStringLiteral(":/images/qb_318_back.png"));
        // For the first fader, 16 x 163 at (30, 106), the piece starts at (23, 290) of the
        // background, is 26 x 163 and lands at (21, 106): 9 columns of scale, 16 behind the fader
        // and 1 to its right.
        constexpr int kLeft = 9;
        QPainter painter(this);
        for (const QRect& s : slots)
            painter.drawPixmap(s.topLeft() - QPoint(kLeft, 0), back,
                QRect(QPoint(32 - kLeft, 290), QSize(s.width() + kLeft + 1, s.height())));
    }
};

// Plain captions are centred in their width and titles stand left. The label belongs to parent; it
// is returned so that a caller can change the alignment of a long caption.
QLabel* caption(QWidget* parent, const QString& text, int x, int y, int w = 60, bool title = false)
{
    auto* label = new QLabel(text, parent);
    QFont font = NS_QBUtilities::createFont(parent, QStringLiteral("Orvane EBM8 Regular"), title ? 10 : 7);
    font.setBold(title);
    label->setFont(font);
    label->setGeometry(x, y, w, title ? 16 : 12);
    label->setAlignment(title ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    return label;
}

// The value is passed in, so no setValue is needed before asking for its text. The server
// allocates the string and the caller frees it, which must wait until the QString has been made
// from it.
QString valueText(IQBMemAPI* api, std::uint16_t address, int value)
{
    char16_t* text = nullptr;
    api->getValueText(address, 0, value, &text);
    const QString shown = NS_QBUtilities::wideToQString(text);
    CoTaskMemFree(text);
    return shown;
}

// No release follows, so the widget is still held down when the sheet is grabbed.
void pressOn(QWidget* widget)
{
    const QPoint p(widget->width() / 2, widget->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(widget->mapToGlobal(p)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The pointer over p without a button, as it highlights a list row.
void hoverOver(QWidget* widget, QPoint p)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(widget->mapToGlobal(p)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A popup window as the user sees it, pasted onto the sheet (popups are windows of their own
// and no grab of the sheet includes them).
void pastePopup(QWidget* sheet, QWidget* popup, QPoint at)
{
    auto* shot = new QLabel(sheet);
    // grab() takes a copy, so the popup may be hidden or change afterwards. The label is the
    // sheet's newest child at this point and lies over the widgets made before it.
    shot->setPixmap(popup->grab());
    shot->setGeometry(QRect(at, popup->size()));
}

// The effect windows' list colours on a drop-down box, with the disabled text of the channel list.
void styleList(ComboBoxBase* box)
{
    EffectEditorWindow::styleList(box);
    // Set after the shared style so that this colour wins whatever that style chooses.
    box->disabledTextColour = QColor(122, 122, 122);
}

// The lists section: combo boxes in their states with one list open, the scrolled preset list
// opened on an entry below its first page, popup boxes, labels, list boxes, scroll bars at
// three positions and a styled menu.
void addLists(QWidget* sheet, IQBMemAPI* api, int top)
{
    caption(sheet, QStringLiteral("Lists, combo boxes and menus"), 12, top, 300, true);
    const QString pulldown = QStringLiteral(":/images/qb_btn_pulldown.png");
    const char* const channels[] = { "Ch 1", "Ch 2", "Ch 3/4", "DAW 1/2", "Master" };
    // current is the index into channels, with -1 for no choice. The entry marked pressed is the
    // one whose list is opened after the loop; since one pointer remembers it, only the last such
    // entry would open.
    const struct {
        const char* caption;
        int current;
        bool pressed;
        bool enabled;
    } combos[] = { { "selected", 0, false, true }, { "pressed", 2, true, true },
        { "nothing", -1, false, true }, { "disabled", 1, false, false } };
    ComboBoxController* open = nullptr;
    for (int i = 0; i < 4; ++i) {
        // The boxes are 125 wide and 140 apart, at x 12, 152, 292 and 432, which leaves 15 pixels
        // between them and keeps the last one clear of the preset list at x 560.
        auto* box = new ComboBoxController(
            sheet, QRect(12 + i * 140, top + 28, 125, 20), QPoint(105, 0), pulldown, 15, 1, true);
        styleList(box);
        box->background = Qt::black;
        box->setItemMargins(5, 5);
        for (const char* text : channels)
            box->addItem(QString::fromLatin1(text));
        box->setCurrentIndex(combos[i].current, false);
        if (combos[i].pressed)
            open = box;
        box->setEnabled(combos[i].enabled);
        caption(sheet, QString::fromLatin1(combos[i].caption), 12 + i * 140, top + 50, 125);
    }
    if (open) {
        // The offset has to be in place before the list opens.
        open->popupOffset = QPoint(0, 1);
        open->slotOpenPopup();
        if (MenuBox* list = open->popup()) {
            // The hover goes to row 3 while the current index is 2, so the picture shows a
            // highlight away from the chosen entry. It must come before the grab in pastePopup.
            hoverOver(list, list->row(3)->rect.center());
            // QRect's bottom is its last row, not the one after it. With top at 600 the box covers
            // y 628..647, so the list is pasted at 649 and one row stays free between them.
            pastePopup(sheet, list, open->geometry().bottomLeft() + QPoint(0, 2));
        }
    }

    // The preset list: 30 presets, the current one below the first page.
    auto* presets = new CustomComboBoxController(
        sheet, QRect(QPoint(560, top + 28), QPoint(744, top + 47)), QPoint(165, 0), pulldown, 15, 1, true);
    styleList(presets);
    presets->setItemMargins(5, 5);
    // A QRect made from two points includes both corners. The first area is 156 x 319 and the
    // second 13 x 317, and the popup's width of 185 equals that of the box, which runs from x 560
    // to 744.
    presets->setPopupStyle(QSize(185, 326), QRect(QPoint(5, 2), QPoint(160, 320)),
        QRect(QPoint(167, 3), QPoint(179, 319)), QStringLiteral(":/images/iom_nsw_scr_up_1.png"),
        QStringLiteral(":/images/iom_nsw_scr_dow_1.png"), QStringLiteral(":/images/iom_skb_up.png"),
        QStringLiteral(":/images/iom_skb_dow.png"), QStringLiteral(":/images/iom_skb_mid.png"),
        QStringLiteral(":/images/iom_skb_gap.png"), true);
    // The numbers have two digits, and every third name ends in Dark: Hall 01 Bright, Hall 02
    // Bright, Hall 03 Dark.
    for (int i = 1; i <= 30; ++i)
        presets->addItem(QStringLiteral("Hall %1 %2")
                             .arg(i, 2, 10, QLatin1Char('0'))
                             .arg(i % 3 ? QStringLiteral("Bright") : QStringLiteral("Dark")));
    // Index 24 is the entry "Hall 25 Bright". It is chosen before the list opens, so that the
    // opened list has to scroll to it.
    presets->setCurrentIndex(24, false);
    presets->slotOpenPopup();
    if (ComboBoxListFrame* frame = presets->frame())
        pastePopup(sheet, frame, presets->geometry().bottomLeft() + QPoint(0, 1));

    // Popup boxes (effect type, insert point), one disabled and one without a choice.
    const char* const types[] = { "COMP", "GATE", "EQ", "AMP" };
    // Indexes into types: COMP, AMP, no choice, and GATE for the box that is disabled below.
    const int choices[] = { 0, 3, -1, 1 };
    for (int i = 0; i < 4; ++i) {
        auto* box = new PopupMenuBoxController2(sheet, QRect(12 + i * 70, top + 200, 60, 14), 13, 0);
        box->setFont(NS_QBUtilities::createFont(sheet, QStringLiteral("Orvane EBM7 Bold"), 7));
        box->background = QColor(20, 20, 22);
        box->disabledBackground = QColor(20, 20, 22);
        box->textColour = QColor(16, 155, 190);
        box->disabledTextColour = QColor(80, 80, 80);
        box->alignment = Qt::AlignCenter;
        for (const char* text : types)
            box->addItem(QString::fromLatin1(text));
        box->setCurrentIndex(choices[i], false);
        box->setEnabled(i != 3);
    }
    caption(sheet, QStringLiteral("popup boxes: COMP, AMP, none, disabled"), 12, top + 216, 280)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Labels: the server's value text, a plain text and a disabled one.
    api->setValue(qb::mem::ChSendMixBus1Pan, 0, -7, 0, 0, false);
    auto* bound = new LabelController(sheet, QRect(12, top + 240, 80, 14));
    bound->bindParameter(qb::mem::ChSendMixBus1Pan, 0, api);
    auto* plain = new LabelController(sheet, QRect(100, top + 240, 90, 14));
    plain->text = QStringLiteral("Scene: Live A");
    plain->background = QColor(0, 0, 0);
    plain->textColour = QColor(204, 204, 204);
    plain->alignment = Qt::AlignCenter;
    auto* disabled = new LabelController(sheet, QRect(200, top + 240, 80, 14));
    disabled->text = QStringLiteral("disabled");
    disabled->disabledTextColour = QColor(90, 90, 90);
    disabled->disabledBackground = QColor(0, 0, 0);
    disabled->alignment = Qt::AlignCenter;
    disabled->setEnabled(false);
    // The three labels share one font, so their differences come from text, colours and enabled
    // state alone.
    for (LabelController* label : { bound, plain, disabled })
        label->setFont(NS_QBUtilities::createFont(sheet, QStringLiteral("Orvane EBM8 Regular"), 8));
    caption(sheet, QStringLiteral("labels: server text (pan), text, disabled"), 12, top + 256, 280)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // List boxes of the scene dialogs: three-band rows, numbered.
    const char* const scenes[] = { "Live A", "Live B", "Rehearsal", "", "Podcast", "Mixdown", "", "" };
    // The two lists hold the same rows and differ only in the image behind them.
    for (int l = 0; l < 2; ++l) {
        auto* list = new ListBox(sheet);
        list->setGeometry(12 + l * 200, top + 280, 189, 8 * 15);
        list->setFont(NS_QBUtilities::createFont(sheet, QStringLiteral("Orvane EBM8 Regular"), 8));
        list->setRowImage(l == 0 ? QStringLiteral(":/images/qb_back_textbox.png")
                                 : QStringLiteral(":/images/iom_bak_textbox_store.png"));
        list->textColour = QColor(153, 153, 153);
        list->highlightTextColour = Qt::white;
        list->alignment = Qt::AlignLeft | Qt::AlignVCenter;
        list->firstNumber = 1;
        for (int k = 0; k < 8; ++k) {
            auto* row = new ListItemLayout;
            // Eight rows of 15 pixels fill the list's height of 120. Row 2 covers y 30..44, with
            // its number in x 0..21 and its text in x 28..182.
            row->rect = QRect(0, k * 15, 189, 15);
            row->numberRect = QRect(0, k * 15, 22, 15);
            row->textRect = QRect(28, k * 15, 155, 15);
            row->text = QString::fromLatin1(scenes[k]);
            // Must be read before the placeholder goes in: once the text is "(empty)", isEmpty()
            // is false and an unnamed scene would no longer be told apart by its italics.
            row->italic = row->text.isEmpty();
            if (row->text.isEmpty())
                row->text = QStringLiteral("(empty)");
            list->addItem(row);
        }
        // Comes after the rows are added, so that index 2, "Rehearsal", exists when it is chosen.
        list->setCurrentIndex(2);
    }
    caption(sheet, QStringLiteral("list boxes: highlighted row without the focus"), 12, top + 402, 380)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Scroll bars of the preset list at the top, half way and the end.
    for (int i = 0; i < 3; ++i) {
        auto* bar = new CScrollBar(sheet);
        bar->upArrow = QPixmap(QStringLiteral(":/images/iom_nsw_scr_up_1.png"));
        bar->downArrow = QPixmap(QStringLiteral(":/images/iom_nsw_scr_dow_1.png"));
        bar->handleTop = QPixmap(QStringLiteral(":/images/iom_skb_up.png"));
        bar->handleBottom = QPixmap(QStringLiteral(":/images/iom_skb_dow.png"));
        bar->handleGrip = QPixmap(QStringLiteral(":/images/iom_skb_mid.png"));
        bar->handleFill = QPixmap(QStringLiteral(":/images/iom_skb_gap.png"));
        bar->setGeometry(500 + i * 22, top + 200, 13, 150);
        // The outer bars run from 0 to 20 and stand at 0 and 20. The middle one runs from 0 to 4
        // and stands at 2, half way.
        bar->setRange(0, i == 1 ? 4 : 20);
        bar->setPageStep(1);
        bar->setValue(i == 0 ? 0 : i == 1 ? 2 : 20);
    }
    caption(sheet, QStringLiteral("scroll bars"), 484, top + 352, 80);

    // A menu in the console's menu style.
    static CMenuStyle style;
    auto* menu = new QMenu(sheet);
    // setStyle() does not take ownership, so the style must outlive the menu. The menu dies with
    // the sheet at the end of main, and a static object lives past that.
    menu->setStyle(&style);
    menu->setFont(NS_QBUtilities::createFont(sheet, QStringLiteral("Orvane EBM8 Regular"), 8));
    menu->addAction(QStringLiteral("&Open Scene..."));
    QAction* save = menu->addAction(QStringLiteral("&Save Scene"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    menu->addSeparator();
    QAction* cut = menu->addAction(QStringLiteral("Cu&t"));
    cut->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    QAction* paste = menu->addAction(QStringLiteral("&Paste"));
    paste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    paste->setEnabled(false);
    QAction* link = menu->addAction(QStringLiteral("Link Channels"));
    // One checkable entry is on and the other off, so the sheet shows both looks of the check mark
    // column.
    link->setCheckable(true);
    link->setChecked(true);
    QAction* meters = menu->addAction(QStringLiteral("Peak Hold"));
    meters->setCheckable(true);
    menu->addMenu(QStringLiteral("Recent Scenes"))->addAction(QStringLiteral("Live A"));
    // popup() returns at once, where exec() would wait for a user. The menu is shown first, then
    // gets its highlighted entry, is copied onto the sheet and is hidden only after that.
    menu->popup(QPoint(0, 0));
    menu->setActiveAction(save);
    pastePopup(sheet, menu, QPoint(300, top + 75));
    menu->hide();
}

// One button image and how to show it. image is the file's name without folder or ending;
// disabledFrame means four frames stacked in the image instead of three; push picks a push button
// over a toggle; text is written on the button, or null for none.
struct Strip {
    const char* image;
    bool disabledFrame;
    bool push;
    const char* text;
};

constexpr const char* kUsage
    = "usage: qb318-console-sheet OUT.png\n"
      "Saves a sheet of the console's dials, faders, buttons, text sliders, combo boxes, lists,\n"
      "labels, scroll bars and menus in several states, drawn from the application's generated\n"
      "images, as a PNG.\n";

} // namespace

// Builds the sheet section by section from fixed tables, lets the posted events run, then renders
// it to the file named on the command line. Returns 1 if saving fails, and startPictureTool's
// status if that gives no application.
int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
    int status = 0;
    // The application object must exist before any widget or pixmap. Being declared before the
    // sheet, it is also destroyed after it. argv[1] is used at the end on the strength of this
    // call having succeeded.
    auto app = tools::startPictureTool(argc, argv, kUsage, &status);
    if (!app)
        return status;

    // The memory server without a device: its value texts are the ones the console shows.
    auto* api = new qb::mem::MemAPI(qb::test::FakeModelService::create);
    // The server is reference counted: it is created with new but given up through Release() near
    // the end, never with delete.
    api->initialize();

    // The sheet is the parent of the controls and captions made with new below, so they are
    // deleted with it when main returns.
    Sheet sheet;
    caption(&sheet, QStringLiteral("Dials"), 12, 8, 200, true);
    const int pan[] = { -16, -8, 0, 8, 16 };
    for (int i = 0; i < 5; ++i) {
        auto* dial = new DialController(
            &sheet, QRect(20 + i * 44, 32, 28, 28), QStringLiteral(":/images/qb_knob_wh.png"));
        dial->dial()->setNSubImages(121);
        // The range comes before the value, so that a negative position such as -16 already lies
        // inside it when it is set.
        dial->dial()->setRange(-16, 16);
        dial->dial()->setValue(pan[i]);
        // A caption is 60 wide, so starting 16 left of the 28 wide dial puts both centres at x 34
        // for the first dial. The fader captions are placed by the same reckoning: 8 + 30 equals
        // 30 + 8.
        caption(&sheet, valueText(api, qb::mem::ChSendMixBus1Pan, pan[i]), 4 + i * 44, 62);
    }
    const int time[] = { 0, 35, 69 };
    for (int i = 0; i < 3; ++i) {
        auto* dial = new DialController(
            &sheet, QRect(250 + i * 44, 34, 25, 25), QStringLiteral(":/images/qb_knob_s_wh.png"));
        dial->dial()->setNSubImages(121);
        dial->dial()->setRange(0, 69);
        dial->dial()->setValue(time[i]);
        // These captions show the plain number; no parameter of the server stands behind the
        // dials.
        caption(&sheet, QStringLiteral("time %1").arg(time[i]), 232 + i * 44, 62);
    }

    caption(&sheet, QStringLiteral("Faders"), 12, 84, 200, true);
    const struct {
        const char* image;
        int value;
    } faders[] = { { "qb_fdr_silver", 127 }, { "qb_fdr_silver", 103 }, { "qb_fdr_silver", 64 },
        { "qb_fdr_silver", 0 }, { "qb_fdr_red", 103 } };
    for (int i = 0; i < 5; ++i) {
        const QRect r(30 + i * 52, 106, 16, 163);
        // Only notes where the background piece goes; it is painted when the sheet is rendered,
        // beneath the fader, because a parent paints before its children.
        sheet.slots << r;
        auto* fader = new FaderController(
            &sheet, r, QString(), QStringLiteral(":/images/%1.png").arg(QLatin1String(faders[i].image)));
        fader->setFaderValue(faders[i].value, false);
        caption(&sheet, valueText(api, qb::mem::ChSendMixBus1Level, faders[i].value), 8 + i * 52, 272);
    }

    caption(&sheet, QStringLiteral("Text sliders (server value texts)"), 300, 84, 300, true);
    // Sliders of one address each use a channel of their own, so storing the value for one does
    // not overwrite that of another in this table.
    const struct {
        std::uint16_t address;
        std::uint16_t channel;
        int value;
        bool enabled;
    } sliders[] = { { qb::mem::ChSendMixBus1Level, 0, 0, true }, { qb::mem::ChSendMixBus1Level, 1, 64, true },
        { qb::mem::ChSendMixBus1Level, 2, 103, true }, { qb::mem::ChSendMixBus1Level, 3, 127, true },
        { qb::mem::ChSendMixBus1Pan, 0, -16, true }, { qb::mem::ChSendMixBus1Pan, 1, 0, true },
        { qb::mem::ChSendMixBus1Pan, 2, 12, true }, { qb::mem::ChSendMixBus1Pan, 3, 5, false } };
    for (int i = 0; i < 8; ++i) {
        // The slider is not given its value directly: the value goes into the server, and the
        // binding below names the same address and channel.
        api->setValue(sliders[i].address, sliders[i].channel, sliders[i].value, 0, 0, false);
        // Four sliders to a row: number 5 is in column 1 of row 1, at x 310 + 56 = 366 and y 110 +
        // 22 = 132.
        auto* slider
            = new TextSliderController(&sheet, QRect(310 + (i % 4) * 56, 110 + (i / 4) * 22, 44, 13));
        slider->setFont(NS_QBUtilities::createFont(&sheet, QStringLiteral("Orvane EBM8 Regular"), 8));
        slider->alignment = Qt::AlignCenter;
        slider->disabledTextColour = QColor(122, 122, 122);
        slider->bindParameter(sliders[i].address, sliders[i].channel, api);
        slider->setEnabled(sliders[i].enabled);
    }
    caption(&sheet, QStringLiteral("level 0, 64, 103, 127 / pan -16, 0, 12, 5 (disabled)"), 300, 154, 300);

    caption(&sheet, QStringLiteral("Buttons"), 12, 290, 200, true);
    caption(&sheet,
        QStringLiteral(
            "toggles: off, on, pressed, disabled; mute and solo: off, on; push buttons: normal, pressed, "
            "disabled"),
        80, 292, 600)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const Strip strips[] = { { "qb_btn_mute", false, false, nullptr },
        { "qb_btn_solo", false, false, nullptr }, { "qb_btn_hpf", false, false, nullptr },
        { "qb_btn_phase", false, false, nullptr }, { "qb_btn_link", false, false, nullptr },
        { "qb_btn_on", false, false, nullptr }, { "qb_btn_e", true, false, nullptr },
        { "qb_btn_send", false, false, nullptr }, { "qb_btn_top_mix", true, false, nullptr },
        { "qb_btn_setting", true, false, nullptr }, { "qb_btn_info", true, false, nullptr },
        { "qb_btn_square", false, false, nullptr }, { "qb_output_tab", true, false, "MIX 1" },
        { "qb_btn_close", true, true, nullptr }, { "qb_btn_minimum", true, true, nullptr },
        { "qb_btn_file", true, true, nullptr }, { "qb_btn_pulldown", true, true, nullptr },
        { "qb_btn_question", true, true, nullptr }, { "qb_btn_folder", true, true, nullptr },
        { "qb_btn_store", true, true, nullptr }, { "qb_btn_ok", true, true, nullptr },
        { "qb_btn_cancel", true, true, nullptr }, { "qb_btn_import", true, true, nullptr },
        { "qb_btn_controlpanel", false, true, nullptr }, { "qb_btn_check_update", true, true, nullptr } };
    // x and y are where the next group starts. rowHeight is the tallest frame in the current row,
    // which decides how far down the next row begins.
    int x = 12, y = 320, rowHeight = 0;
    for (const Strip& s : strips) {
        const QString name = QLatin1String(s.image);
        const QString path = QStringLiteral(":/images/%1.png").arg(name);
        // Loaded only to measure it; the controls are given the path and not this image.
        const QImage image(path);
        const bool simple = name.contains(QLatin1String("mute")) || name.contains(QLatin1String("solo"));
        // The frames are stacked, so an image 80 pixels high with a disabled frame gives frames of
        // 20. Without one the height is divided by three.
        const int frame = image.height() / (s.disabledFrame ? 4 : 3);
        // The states the strip can show: push normal, pressed (disabled); toggle off, on,
        // pressed (disabled); mute and solo off and on.
        QList<int> states;
        // State 1 means switched on, which a push button does not have, so it goes from 0 straight
        // to 2, pressed. State 3, disabled, is added only when the image has a frame for it.
        if (s.push)
            states = { 0, 2 };
        else if (simple)
            states = { 0, 1 };
        else
            states = { 0, 1, 2 };
        if (s.disabledFrame)
            states << 3;
        const int cell = image.width() + 4;
        // Each state takes the image's width and a gap of 4. At least 90 pixels are kept for the
        // file name below: a button 20 wide takes 4 * 24 = 96 with four states, but 90 rather than
        // 48 with two.
        const int groupWidth = std::max(int(states.size()) * cell, 90);
        // The limit is 760 - 8 = 752, so a group of 90 starting at x 670 would end at 760 and
        // moves to the next row. The 20 added to y holds the caption, 2 below the frame and 12
        // high, and leaves 6 free. The group is measured before anything is placed, so its states
        // stay together.
        if (x + groupWidth > kWidth - 8) {
            x = 12;
            y += rowHeight + 20;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, frame);
        for (int i = 0; i < states.size(); ++i) {
            const int state = states[i];
            const QPoint at(x + i * cell, y);
            AbstractController* control = nullptr;
            if (s.push) {
                control = new PushButtonController(&sheet, at, path, s.disabledFrame);
            } else {
                // A simple toggle is made for the mute and solo images, which were recognised by
                // their names above.
                ToggleButtonController* button = simple
                    ? new SimpleToggleButtonController(&sheet, at, path, s.disabledFrame)
                    : new ToggleButtonController(&sheet, at, path, s.disabledFrame);
                if (s.text) {
                    button->setFont(
                        NS_QBUtilities::createFont(&sheet, QStringLiteral("Orvane EBM8 Expanded"), 8));
                    button->setText(QString::fromLatin1(s.text));
                }
                // The disabled state is shown switched on; the pressed one starts from off.
                button->setChecked(state == 1 || state == 3);
                control = button;
            }
            // The press reaches the control while it is enabled, as Qt withholds mouse input from
            // disabled widgets. State 2 and state 3 exclude each other, so a pressed button stays
            // enabled.
            if (state == 2)
                pressOn(control);
            control->setEnabled(state != 3);
        }
        // Placed by this group's own frame height and not by rowHeight, so the name stays close
        // under a small button even in a row with taller ones.
        auto* label = caption(&sheet, name + QStringLiteral(".png"), x, y + frame + 2, groupWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        x += groupWidth + 16;
    }

    // This top is fixed and does not follow y, so further button rows must still end above 600.
    // The section is built last, which puts its pasted popups over the earlier controls.
    addLists(&sheet, api, 600);

    // The controls get their first values through the event queue, as in the console.
    QCoreApplication::sendPostedEvents();
    // grab() renders the sheet with its children although the sheet is never shown. Popups appear
    // only because their pictures were pasted on as labels.
    const QImage shot = sheet.grab().toImage();
    api->Release();
    // The file name is decoded from the system's 8-bit encoding. On success the path is printed as
    // it was given, so a script can pick it up.
    if (!tools::savePicture(shot, QString::fromLocal8Bit(argv[1])))
        return 1;
    std::printf("%s\n", argv[1]);
    return 0;
}

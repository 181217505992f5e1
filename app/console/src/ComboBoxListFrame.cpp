/*
 * Shows a MenuBox inside a popup with a scroll area and an optional image scroll bar that counts
 * in rows, not pixels. The bar's value is the index of the top row; the wheel, the highlight and
 * the first positioning change it through setPosition(), and slotScrollOffset() turns it into a
 * pixel offset of the area. adjustLayout() has to run before ensureCurrentVisible(), since it sets
 * the range the area can scroll in. Without a bar the scrolling methods do nothing.
 */
#include "app/console/ComboBoxListFrame.h"

#include "app/console/CScrollBar.h"
#include "app/console/MenuBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qb::app {

CustomScrollArea::CustomScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
}

// An open popup also receives presses made outside it. Such a press closes the frame, and one on
// the frame's own border is swallowed, so neither reaches the normal press handling.
class ComboBoxListFrame::MyEventFilter : public QObject {
public:
    explicit MyEventFilter(ComboBoxListFrame* frame)
        : QObject(frame)
        , frame_(frame)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != frame_ || event->type() != QEvent::MouseButtonPress)
            return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!frame_->rect().contains(frame_->mapFromGlobal(press->globalPosition().toPoint())))
            frame_->close();
        return true;
    }

private:
    ComboBoxListFrame* frame_;
};

ComboBoxListFrame::ComboBoxListFrame(QWidget* parent, QSize popupSize, const QRect& listRect, int rowPitch,
    const QRect& scrollBarRect, const QStringList& imagePaths, int maxScroll, bool drawScrollBarBorder,
    const QColor& scrollBarBorderColour)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , rowPitch_(rowPitch)
    , listRect_(listRect)
    , scrollBarRect_(scrollBarRect)
    , popupSize_(popupSize)
    , drawScrollBarBorder_(drawScrollBarBorder)
    , scrollBarBorderColour_(scrollBarBorderColour)
{
    installEventFilter(new MyEventFilter(this));
    setAttribute(Qt::WA_DeleteOnClose);
    // The press that closes the frame must not reach the widget below it as well.
    setAttribute(Qt::WA_NoMouseReplay);
    setAutoFillBackground(true);
    setMouseTracking(true);
    resize(popupSize);

    area_ = new CustomScrollArea(this);
    area_->setGeometry(listRect);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::ClickFocus);
    list_ = new MenuBox(area_->viewport());
    list_->setAttribute(Qt::WA_DeleteOnClose);
    area_->setWidget(list_);

    // A default QRect has right() one less than left(), so it makes no bar and scrollBar_ must be
    // checked before use.
    if (scrollBarRect.right() >= scrollBarRect.left() && scrollBarRect.bottom() >= scrollBarRect.top()) {
        scrollBar_ = new CScrollBar(this);
        scrollBar_->setGeometry(scrollBarRect);
        scrollBar_->setFocusPolicy(Qt::ClickFocus);
        scrollBar_->setContextMenuPolicy(Qt::NoContextMenu);
        scrollBar_->setOrientation(Qt::Vertical);
        // The order has to match the image paths handed in; a path that is absent from the list
        // gives a null pixmap.
        QPixmap* images[] = { &scrollBar_->upArrow, &scrollBar_->downArrow, &scrollBar_->handleTop,
            &scrollBar_->handleBottom, &scrollBar_->handleGrip, &scrollBar_->handleFill };
        for (int i = 0; i < 6; ++i)
            *images[i] = i < imagePaths.size() ? QPixmap(imagePaths[i]) : QPixmap();
        scrollBar_->setMinimum(0);
        scrollBar_->setMaximum(std::max(maxScroll, 0));
        scrollBar_->setPageStep(1);
        scrollBar_->setValue(0);
        connect(scrollBar_, &QScrollBar::valueChanged, this, &ComboBoxListFrame::slotScrollOffset);
    }

    // Connected before the box adds its own slots, so a choice first closes the frame and then
    // reaches the box. That works because delete on close is deferred and the list still exists.
    connect(list_, &MenuBox::selected, this, &ComboBoxListFrame::slotItemSelected);
    connect(list_, &MenuBox::mouseWheelScrollUp, this, &ComboBoxListFrame::slotMouseWheelScrollUp);
    connect(list_, &MenuBox::mouseWheelScrollDown, this, &ComboBoxListFrame::slotMouseWheelScrollDown);
    connect(list_, &MenuBox::highlighted, this, &ComboBoxListFrame::slotHighlighted);
    connect(list_, &MenuBox::escapePressed, this, &QWidget::close);
}

ComboBoxListFrame::~ComboBoxListFrame() = default;

int ComboBoxListFrame::visibleRows() const
{
    // The last row needs no gap below it, and the 1 makes up for a gap of one pixel: a height of
    // 99 with a pitch of 20 gives 100 / 20 = 5 rows, not 4.
    return rowPitch_ > 0 ? (listRect_.height() + 1) / rowPitch_ : 0;
}

int ComboBoxListFrame::scrollPosition() const
{
    return scrollBar_ ? scrollBar_->value() : 0;
}

void ComboBoxListFrame::adjustLayout(int extraWidth, int overflow)
{
    // overflow is the height of the rows minus that of the list area. Above 0 the area keeps its
    // size and scrolls; at -40 both area and frame become 40 lower.
    const bool scrolling = overflow > 0;
    if (scrolling)
        overflow = 0;
    area_->resize(listRect_.width() + extraWidth, listRect_.height() + overflow);
    list_->resize(area_->width(), list_->height());
    if (scrollBar_) {
        scrollBar_->setVisible(scrolling);
        scrollBar_->move(scrollBarRect_.left() + extraWidth, scrollBarRect_.top());
        // ensureVisible() moves the area's own hidden bar within this range. It is set by hand,
        // along with the viewport size, because the frame is not shown yet and has to scroll
        // before that.
        area_->verticalScrollBar()->setRange(0, std::max(0, list_->height() - area_->height()));
        area_->viewport()->resize(area_->size());
        // Without scrolling the frame gives up the gap and the bar: a gap of 2 and a bar of 12
        // make it 14 narrower, and the margin right of the bar stays.
        const int gap = scrollBar_->x() - area_->x() - area_->width();
        if (!scrolling)
            extraWidth -= gap + scrollBar_->width();
    }
    resize(popupSize_.width() + extraWidth, popupSize_.height() + overflow);
}

void ComboBoxListFrame::setPosition(int position)
{
    if (scrollBar_)
        scrollBar_->setValue(std::clamp(position, scrollBar_->minimum(), scrollBar_->maximum()));
}

void ComboBoxListFrame::ensureCurrentVisible(int index)
{
    if (!scrollBar_)
        return;
    const int rows = visibleRows();
    // Moves just far enough to make the entry the last visible row: entry 7 with five rows gives
    // position 3. An index of -1 moves nothing.
    if (index > scrollBar_->value() + rows - 1)
        setPosition(index - rows + 1);
}

void ComboBoxListFrame::slotScrollOffset(int)
{
    if (!scrollBar_)
        return;
    const int p = scrollBar_->value();
    if (p == lastScrollPosition_)
        return;
    const bool up = p < lastScrollPosition_;
    lastScrollPosition_ = p;
    // Going up, the top of row p must show; going down, the lower edge of the window that starts
    // there. With a pitch of 20, a height of 99 and p = 3, y is 159 and the area scrolls to 159 -
    // 99 = 60, the top of row 3.
    const int y = up ? p * rowPitch_ : p * rowPitch_ + listRect_.height();
    area_->ensureVisible(0, y, 0, 0);
}

void ComboBoxListFrame::slotMouseWheelScrollUp()
{
    // Scroll up raises the position, which brings later rows into view; scroll down lowers it.
    if (scrollBar_)
        setPosition(scrollBar_->value() + 1);
}

void ComboBoxListFrame::slotMouseWheelScrollDown()
{
    if (scrollBar_)
        setPosition(scrollBar_->value() - 1);
}

void ComboBoxListFrame::slotHighlighted(int index)
{
    if (!scrollBar_)
        return;
    const int p = scrollBar_->value();
    const int last = p + visibleRows() - 1;
    // Shifts by the least that shows the row: with rows 2 to 6 visible, entry 1 gives position 1
    // and entry 8 gives 2 + (8 - 6) = 4.
    if (index < p)
        setPosition(index);
    else if (index > last)
        setPosition(p + (index - last));
}

void ComboBoxListFrame::slotItemSelected(int)
{
    close();
}

void ComboBoxListFrame::paintEvent(QPaintEvent*)
{
    if (!drawScrollBarBorder_ || !scrollBar_ || scrollBar_->isHidden())
        return;
    QPainter painter(this);
    painter.setPen(QPen(scrollBarBorderColour_, 1));
    const QRect bar = scrollBar_->geometry();
    // The line lies one pixel outside the bar, which would paint over it otherwise: a bar on
    // columns 100 to 111 gets lines at 99 and 112.
    painter.drawRect(bar.left() - 1, bar.top() - 1, bar.width() + 1, bar.height() + 1);
}

} // namespace qb::app

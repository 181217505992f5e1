/*
 * Provides a selection box and the means to replace its implementation. createChoiceBox asks an
 * installed factory first and falls back to PlainChoiceBox, which steps through its items on a
 * click. A user's choice goes through choose, which writes the value and emits selected; a
 * parameter change only alters the display.
 */
#include "app/mixer/ChoiceBox.h"

#include "app/console/ParamChangeEvent.h"

#include <QMouseEvent>
#include <QPainter>

namespace qb::app {

namespace {

ChoiceBoxFactory& factory()
{
    // A function-local static exists from its first use, so a factory can be installed at any
    // point of start-up.
    static ChoiceBoxFactory installed;
    return installed;
}

} // namespace

void ChoiceBox::choose(int index)
{
    setCurrentIndex(index, true);
    Q_EMIT selected(index);
}

PlainChoiceBox::PlainChoiceBox(QWidget* parent, const QRect& geometry)
    : ChoiceBox(parent)
{
    setGeometry(geometry);
}

void PlainChoiceBox::setLook(const ChoiceLook& look)
{
    look_ = look;
    setFont(look.font);
    update();
}

void PlainChoiceBox::clearItems()
{
    items_.clear();
    current_ = -1;
    update();
}

void PlainChoiceBox::addItem(const QString& text)
{
    items_.append(text);
    update();
}

void PlainChoiceBox::setCurrentIndex(int index, bool write)
{
    // -1 is allowed and means no selection, drawn as "---". Any other index outside the list
    // leaves the current choice as it was, and -1 is not written as a value.
    if (index < -1 || index >= count())
        return;
    current_ = index;
    if (write && index >= 0)
        setValue(index);
    update();
}

QString PlainChoiceBox::itemText(int index) const
{
    return index >= 0 && index < count() ? items_[index] : QString();
}

void PlainChoiceBox::drawControl(QPainter* painter)
{
    if (look_.background.isValid())
        painter->fillRect(rect(), look_.background);
    painter->setPen(look_.textColour.isValid() ? look_.textColour : QColor(Qt::white));
    painter->setFont(font());
    painter->drawText(rect(), int(look_.alignment), current_ >= 0 ? items_[current_] : QStringLiteral("---"));
}

void PlainChoiceBox::paramChangeEvent(ParamChangeEvent* event)
{
    // Passes false for write, so a value that came from the parameter is not sent back to it.
    if (event->value() >= -1 && event->value() < count())
        setCurrentIndex(event->value(), false);
}

void PlainChoiceBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || count() == 0 || (count() == 1 && !look_.openWithSingleItem))
        return;
    // Wraps round: with three items, 2 is followed by 0, and -1 also leads to 0. The test above
    // keeps an empty list from causing a division by zero.
    choose((current_ + 1) % count());
}

void setChoiceBoxFactory(ChoiceBoxFactory made)
{
    factory() = std::move(made);
}

ChoiceBox* createChoiceBox(QWidget* parent, const QRect& geometry)
{
    if (factory())
        if (ChoiceBox* box = factory()(parent, geometry))
            return box;
    return new PlainChoiceBox(parent, geometry);
}

} // namespace qb::app

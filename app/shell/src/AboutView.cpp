/*
 * Draws a fixed page of centred white text over a background picture set through the palette, at a
 * fixed size of 481 by 474.
 */
#include "app/shell/AboutView.h"

#include "app/console/QBUtilities.h"

#include <QPainter>
#include <QPixmap>

namespace qb::app {

AboutView::AboutView(QWidget* parent, SetupData* setupData)
    : BaseArea(parent, setupData)
{
    // Closing the page also destroys it, so a pointer kept to it must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = this->palette();
    palette.setBrush(
        QPalette::All, QPalette::Window, QBrush(QPixmap(QStringLiteral(":/images/qb_318_back_about.png"))));
    setPalette(palette);
    setAutoFillBackground(true);
    setGeometry(0, 0, 481, 474);
    setFont(NS_QBUtilities::createFont(this, QStringLiteral("Orvane EBM10 Bold"), 10));
}

QString AboutView::placeholderText()
{
    return tr("tarnQuil QB318\n\nThe about page (versions and software updates)\nis not part of this build.");
}

void AboutView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, placeholderText());
}

} // namespace qb::app

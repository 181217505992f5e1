/*
 * Shows the controller's writable parameters as rows of name, slider and value text, laid out in
 * columns. The constructor makes the rows once; from then on a timer runs refresh(), which reads
 * the controller and passes the values to showValue(). A slider moved by the user goes the other
 * way, through edit_. The controller is used without a null check and must outlive the page.
 */
#include "ParameterPage.h"

#include <QPalette>

#include "StandInBuild.h"

#include <algorithm>
#include <cmath>

namespace qb::fxeditors {

using namespace Kolvarden;
using namespace Kolvarden::Vst;

namespace {

constexpr int kRowHeight = 22;
constexpr int kColumnWidth = 300;
constexpr int kNameWidth = 120;
constexpr int kSliderWidth = 80;
constexpr int kMargin = 8;
constexpr int kContinuousSteps = 1000;
// The effect windows' narrowest editor: a narrower page would leave bare bands beside it.
constexpr int kMinWidth = 417;
// The controller follows the device on its own timer; the page reads it a little less often.
constexpr int kFollowMs = 100;

QString fromField(const String128 field)
{
    // The bound covers a field filled to all 128 characters with no terminating zero.
    int n = 0;
    while (n < 128 && field[n] != 0)
        ++n;
    return QString::fromUtf16(field, n).trimmed();
}

} // namespace

ParameterPage::ParameterPage(QWidget* parent, IEditController* controller, Edit edit)
    : QWidget(parent)
    , controller_(controller)
    , edit_(std::move(edit))
{
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(40, 40, 44));
    p.setColor(QPalette::WindowText, QColor(204, 204, 204));
    setPalette(p);
    setAutoFillBackground(true);
    // The parameters a user sets: meters and other read-only values are left out.
    for (int32 i = 0; i < controller_->getParameterCount(); ++i) {
        ParameterInfo info {};
        if (controller_->getParameterInfo(i, info) != kResultOk || (info.flags & ParameterInfo::kIsReadOnly))
            continue;
        const QString title = fromField(info.title);
        if (title.isEmpty())
            continue;
        QString units = fromField(info.units);
        if (units.isEmpty())
            units = QString::fromLatin1(extraUnit(info.id));
        // A stepCount of 0 means continuous. With stepCount 3 the slider runs 0..3 and position 2
        // gives 2/3; a continuous one at 250 gives 0.25.
        Row row { info.id, info.stepCount > 0 ? info.stepCount : kContinuousSteps, units,
            new QLabel(title, this), new QSlider(Qt::Horizontal, this), new QLabel(this) };
        row.slider->setRange(0, row.steps);
        const ParamID id = row.id;
        const int steps = row.steps;
        // Captures the id, not the row: rows_ still grows in this loop, and a reference into it
        // could dangle.
        connect(row.slider, &QSlider::valueChanged, this, [this, id, steps](int v) {
            edit_(id, double(v) / steps);
            for (Row& r : rows_)
                if (r.id == id)
                    showValue(r, double(v) / steps);
        });
        rows_.push_back(row);
    }
    const int perColumn = rowsPerColumn();
    for (size_t i = 0; i < rows_.size(); ++i) {
        // With 7 rows per column, i = 8 lands in column 1, row 1: x = 8 + 300 = 308, y = 8 + 22 =
        // 30.
        const int x = kMargin + int(i) / perColumn * kColumnWidth;
        const int y = kMargin + int(i) % perColumn * kRowHeight;
        rows_[i].name->setGeometry(x, y, kNameWidth, kRowHeight - 2);
        rows_[i].slider->setGeometry(x + kNameWidth + 4, y, kSliderWidth, kRowHeight - 2);
        rows_[i].value->setGeometry(x + kNameWidth + kSliderWidth + 8, y,
            kColumnWidth - kNameWidth - kSliderWidth - 16, kRowHeight - 2);
    }
    refresh();
    resize(sizeHint());
    follow_.setInterval(kFollowMs);
    connect(&follow_, &QTimer::timeout, this, &ParameterPage::refresh);
    follow_.start();
}

// One column for a short list, else columns of at most twelve rows.
int ParameterPage::rowsPerColumn() const
{
    const int n = int(rows_.size());
    // 13 rows give 2 columns of 7 and 6, not 12 and 1; an empty list gives 1 and 1, so callers can
    // divide by the result.
    const int columns = std::max(1, (n + 11) / 12);
    return std::max(1, (n + columns - 1) / columns);
}

QSize ParameterPage::sizeHint() const
{
    const int n = std::max(int(rows_.size()), 1);
    const int perColumn = rowsPerColumn();
    const int columns = (n + perColumn - 1) / perColumn;
    // 13 rows need 16 + 2 * 300 = 616 by 16 + 7 * 22 = 170; a single column's 316 is raised to
    // kMinWidth.
    return QSize(
        std::max(kMinWidth, 2 * kMargin + columns * kColumnWidth), 2 * kMargin + perColumn * kRowHeight);
}

void ParameterPage::refresh()
{
    for (Row& row : rows_)
        showValue(row, controller_->getParamNormalized(row.id));
}

void ParameterPage::showValue(Row& row, double normalized)
{
    {
        // Without the block, setValue would fire valueChanged and a mere refresh would send the
        // rounded value back as an edit: 0.12345 sits at 123 and would return as 0.123.
        QSignalBlocker block(row.slider);
        row.slider->setValue(int(std::lround(std::clamp(normalized, 0.0, 1.0) * row.steps)));
    }
    String128 text {};
    QString shown = controller_->getParamStringByValue(row.id, normalized, text) == kResultOk
        ? fromField(text)
        : QString::number(normalized, 'f', 3);
    // Text that already ends in the unit stays as it is, so "3.0 dB" does not become "3.0 dB dB".
    if (!row.units.isEmpty() && !shown.endsWith(row.units))
        shown += QLatin1Char(' ') + row.units;
    row.value->setText(shown);
}

} // namespace qb::fxeditors

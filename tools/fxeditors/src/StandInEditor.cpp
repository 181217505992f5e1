/*
 * Builds one row of name, slider and value text per device address and keeps the rows in step with
 * one unit of the device. A slider the user moves writes straight to api_. A change on the device
 * arrives through Observer as a posted ValueEvent, which customEvent() shows with the slider's
 * signals blocked, so that it is not written back. Replacing the device or the unit calls detach()
 * first, while api_ and unit_ still name the old registrations, and attach() afterwards.
 */
#include "StandInEditor.h"

#include "memapi/model/ParamTable.h"

#include <QCoreApplication>
#include <QPalette>

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace qb::fxeditors {

namespace {

constexpr int kRowHeight = 22;
constexpr int kColumnWidth = 260;
constexpr int kTitleHeight = 24;
constexpr int kNameWidth = 112;
constexpr int kSliderWidth = 72;
// Lies in Qt's range for custom events; customEvent() passes other types on to QWidget.
const QEvent::Type kValueEvent = QEvent::Type(QEvent::User + 301);

class ValueEvent : public QEvent {
public:
    ValueEvent(int address, int channel, int value)
        : QEvent(kValueEvent)
        , address(address)
        , channel(channel)
        , value(value)
    {
    }
    int address;
    int channel;
    int value;
};

// The device parameter's name from the server's table; the address where it has none.
QString parameterName(int address)
{
    const qb::mem::ParamDescriptor* d = qb::mem::paramDescriptor(std::uint16_t(address));
    return d && d->name ? QString::fromLatin1(d->name) : QString::number(address);
}

// The length of the leading text all names share, less what would leave a name empty.
qsizetype sharedPrefix(const QStringList& names)
{
    if (names.isEmpty())
        return 0;
    qsizetype length = names.front().size();
    for (const QString& name : names) {
        qsizetype same = 0;
        while (same < length && same < name.size() && name[same] == names.front()[same])
            ++same;
        length = std::min(length, same);
    }
    // A name that is nothing but the shared text cancels the cut for all rows, as a single name
    // always does. For "EQ Low" and "EQ High" the result is 3, which leaves "Low" and "High".
    for (const QString& name : names)
        if (name.size() <= length)
            return 0;
    return length;
}

} // namespace

class StandInEditor::Observer : public IMemObserver {
public:
    explicit Observer(QObject* receiver)
        : receiver_(receiver)
    {
    }
    virtual ~Observer() = default;
    HRESULT QueryInterface(REFIID, void**) override { return E_FAIL; }
    // The editor owns the observer through observer_, so reference counts mean nothing here: the
    // observer must be off the server before the editor frees it.
    ULONG AddRef() override { return 0; }
    ULONG Release() override { return 0; }
    // [any-thread, lock held] Only posts: the editor handles it on its own thread.
    HRESULT onValueChanged(uint16_t address, uint16_t channel, int32_t value, const char16_t*) override
    {
        // Qt takes ownership of the event and deletes it after delivery.
        QCoreApplication::postEvent(receiver_, new ValueEvent(address, channel, value));
        return S_OK;
    }

private:
    QObject* receiver_;
};

StandInEditor::StandInEditor(QWidget* parent, const StandInBuild& build)
    : QWidget(parent)
    , build_(build)
    , title_(new QLabel(this))
    , observer_(std::make_unique<Observer>(this))
{
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(40, 40, 44));
    p.setColor(QPalette::WindowText, QColor(204, 204, 204));
    setPalette(p);
    setAutoFillBackground(true);
    title_->setGeometry(8, 2, 2 * kColumnWidth, kTitleHeight - 4);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    // The effect's parameters share a prefix (their family and model): the rows show the rest,
    // the tool tip the whole name.
    QStringList names;
    for (int address : build_.addresses)
        names << parameterName(address);
    const qsizetype shared = sharedPrefix(names);
    const int perColumn = rowsPerColumn();
    for (size_t i = 0; i < build_.addresses.size(); ++i) {
        // Columns fill from the top down: with 22 addresses and 11 rows per column, index 11
        // starts the second column at x 268, y 24.
        int x = 8 + int(i) / perColumn * kColumnWidth;
        int y = kTitleHeight + int(i) % perColumn * kRowHeight;
        Row row { build_.addresses[i], new QLabel(names[qsizetype(i)].mid(shared), this),
            new QSlider(Qt::Horizontal, this), new QLabel(this) };
        row.name->setToolTip(names[qsizetype(i)]);
        row.name->setGeometry(x, y, kNameWidth, kRowHeight - 2);
        row.slider->setGeometry(x + kNameWidth + 4, y, kSliderWidth, kRowHeight - 2);
        // Stays disabled until attach() has given it the device's range.
        row.slider->setEnabled(false);
        row.text->setGeometry(x + kNameWidth + kSliderWidth + 8, y,
            kColumnWidth - kNameWidth - kSliderWidth - 16, kRowHeight - 2);
        int address = row.address;
        // Every unblocked change of the slider's value ends here, those made by code included,
        // hence the signal blockers in attach() and show().
        connect(row.slider, &QSlider::valueChanged, this, [this, address](int v) {
            if (api_)
                api_->setValue(uint16_t(address), uint16_t(unit_), v, 0, 0, true);
        });
        rows_.push_back(row);
    }
    updateTitle();
    resize(sizeHint());
}

StandInEditor::~StandInEditor()
{
    // Runs while rows_ and observer_ still exist, so the observers are removed and the reference
    // is dropped before the members go.
    setMemoryApi(nullptr);
}

// One column for a short list, else two of equal length.
int StandInEditor::rowsPerColumn() const
{
    int n = int(build_.addresses.size());
    // 19 addresses give 10 rows, the second column being one shorter. The minimum of 1 keeps the
    // divisions by this value from dividing by zero.
    return n <= 12 ? std::max(n, 1) : (n + 1) / 2;
}

QSize StandInEditor::sizeHint() const
{
    int n = int(build_.addresses.size());
    int perColumn = rowsPerColumn();
    // Rounds up: 22 addresses give 2 columns and a size of 536 x 272. An empty list gives no
    // column but keeps the height of one row.
    int columns = (n + perColumn - 1) / perColumn;
    return QSize(16 + columns * kColumnWidth, kTitleHeight + perColumn * kRowHeight + 6);
}

void StandInEditor::setMemoryApi(IQBMemAPI* api)
{
    if (api == api_)
        return;
    // The observers have to come off the old server while api_ still holds a reference to it.
    detach();
    if (api)
        api->AddRef();
    if (api_)
        api_->Release();
    api_ = api;
    attach();
}

void StandInEditor::setUnit(int unit)
{
    if (unit == unit_)
        return;
    // detach() removes the observers by unit_, so the old unit must still be set here.
    detach();
    unit_ = unit;
    attach();
    updateTitle();
}

void StandInEditor::setLinked(bool linked)
{
    linked_ = linked;
    updateTitle();
}

void StandInEditor::setSampleRate(int hz)
{
    sampleRate_ = hz;
    updateTitle();
}

void StandInEditor::updateTitle()
{
    QString text = QString::fromLatin1(build_.name);
    if (build_.family == Family::kChannelEffect)
        text += QStringLiteral("  unit %1").arg(unit_);
    if (linked_)
        text += QStringLiteral("  linked");
    if (sampleRate_ > 0)
        text += QStringLiteral("  %1 Hz").arg(sampleRate_);
    title_->setText(text);
}

void StandInEditor::attach()
{
    if (!api_)
        return;
    for (Row& row : rows_) {
        int32_t min = 0, max = 0, isSigned = 0, value = 0;
        api_->getRange(uint16_t(row.address), &min, &max, &isSigned);
        {
            // setRange() may clamp the current value and emit valueChanged, which would write the
            // clamped value to the device.
            QSignalBlocker block(row.slider);
            row.slider->setRange(min, max);
        }
        row.slider->setEnabled(true);
        if (api_->getValue(uint16_t(row.address), uint16_t(unit_), &value, 0) == S_OK)
            show(row, value);
        // Only accepted registrations are noted, so that detach() removes exactly these.
        if (api_->addObserver(uint16_t(row.address), uint16_t(unit_), observer_.get()) == S_OK)
            registered_.push_back(row.address);
    }
}

void StandInEditor::detach()
{
    if (api_)
        for (int address : registered_)
            api_->removeObserver(uint16_t(address), uint16_t(unit_), observer_.get());
    registered_.clear();
    for (Row& row : rows_)
        row.slider->setEnabled(false);
}

void StandInEditor::show(Row& row, int value)
{
    {
        QSignalBlocker block(row.slider);
        row.slider->setValue(value);
    }
    // The text is handed over to the caller, who frees it with CoTaskMemFree. Without a text the
    // row shows the bare number.
    char16_t* text = nullptr;
    if (api_ && api_->getValueText(uint16_t(row.address), uint16_t(unit_), value, &text) == S_OK && text) {
        row.text->setText(QString::fromUtf16(text));
        CoTaskMemFree(text);
    } else {
        row.text->setText(QString::number(value));
    }
}

void StandInEditor::customEvent(QEvent* event)
{
    if (event->type() != kValueEvent)
        return QWidget::customEvent(event);
    auto* e = static_cast<ValueEvent*>(event);
    // Events posted for the previous unit may still be queued after setUnit().
    if (e->channel != unit_)
        return;
    for (Row& row : rows_)
        if (row.address == e->address)
            show(row, e->value);
}

} // namespace qb::fxeditors

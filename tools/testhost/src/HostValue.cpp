/*
 * Implements one host value object that can be of four kinds: on/off, stepped, text list or
 * matrix. The kind decides which interface id it answers and how text turns into a number. Text
 * given to setValueText ends in setValue, which clamps, remembers the former value and may tell
 * the attached controller. One mutex guards the fields; it is released before calls to the
 * controller, the matrix definition or the string representation, so these can call back into the
 * object.
 */
#include "testhost/HostValue.h"

#include <algorithm>
#include <climits>

#include "text/Number.h"
#include "text/U16.h"
#include "text/Utf.h"

namespace qb::testhost {

using namespace Kolvarden;

namespace {

const char* kindName(HostValue::Kind kind)
{
    // Indexed by the enum's number, so the names must keep the order in which Kind declares its
    // members.
    static constexpr const char* kNames[] = { "onoff", "stepped", "textlist", "matrix" };
    return kNames[int(kind)];
}

} // namespace

const int8* HostValue::kindIid(Kind kind)
{
    switch (kind) {
    case Kind::OnOff:
        return kOnOffValueKind;
    case Kind::Stepped:
        return kSteppedValueKind;
    case Kind::TextList:
        return kTextListValueKind;
    case Kind::Matrix:
        // Leaves through the return after the switch, which gives the function a result on every
        // path without a default case.
        break;
    }
    return kMatrixValueKind;
}

HostValue::HostValue(std::shared_ptr<CallLog> log, Kind kind)
    : log_(std::move(log))
    , kind_(kind)
{
    // On/off runs from 0 to 1 and a matrix takes the full int32 range. The other two kinds keep
    // the members' initial range until setRange, setList or clearList changes it.
    if (kind == Kind::OnOff)
        maximum_ = 1;
    else if (kind == Kind::Matrix) {
        minimum_ = INT32_MIN;
        maximum_ = INT32_MAX;
    }
}

tresult HostValue::queryInterface(const TUID iid, void** obj)
{
    // Only the id of this object's own kind is answered here, with a counted reference; other ids
    // go to the base class.
    if (obj && iidEqual(iid, kindIid(kind_))) {
        addRef();
        *obj = static_cast<IHostValue*>(this);
        return kResultOk;
    }
    return HostObject::queryInterface(iid, obj);
}

std::string HostValue::tag(const char* op) const
{
    return std::string(kindName(kind_)) + " " + log_->label(static_cast<const IHostValue*>(this)) + "." + op;
}

// std::clamp requires a minimum not above the maximum, hence the test. With a range of 0 to 4, 9
// becomes 4 and -2 becomes 0; with the empty range 0 to -1, any value becomes 0.
int32 HostValue::clamp(int32 value) const
{
    // An empty range (a list without texts) holds only its minimum.
    return maximum_ < minimum_ ? minimum_ : std::clamp(value, minimum_, maximum_);
}

std::u16string HostValue::textOf(int32 value) const
{
    // An index outside the list gives an empty text, as value 0 does on an empty list.
    if (kind_ == Kind::TextList)
        return value >= 0 && size_t(value) < texts_.size() ? texts_[size_t(value)] : std::u16string();
    return qb::text::formatIntU16(value);
}

int32 HostValue::getId()
{
    log_->add(tag("getId"));
    std::lock_guard guard(mutex_);
    return id_;
}

int32 HostValue::getValue()
{
    log_->add(tag("getValue"));
    std::lock_guard guard(mutex_);
    return value_;
}

tresult HostValue::setValue(int32 value, TBool notify)
{
    log_->add(tag("setValue") + " " + std::to_string(value) + (notify ? " notify" : ""));
    IPlugController* controller = nullptr;
    int32 id;
    {
        std::lock_guard guard(mutex_);
        value = clamp(value);
        // Compared after clamping: with a maximum of 10 and a current value of 10, setting 50
        // returns here, without a callback and with before_ unchanged.
        if (value == value_)
            return kResultOk;
        // This is what reset returns to, one step back.
        before_ = value_;
        value_ = value;
        // Controller and id are copied under the lock and used after it, so valueChanged can read
        // or set this value in turn.
        if (notify)
            controller = controller_;
        id = id_;
    }
    if (controller) {
        log_->add("controller " + log_->label(controller) + ".valueChanged "
            + log_->label(static_cast<IHostValue*>(this)) + " " + std::to_string(id));
        controller->valueChanged(this, id);
    }
    return kResultOk;
}

tresult HostValue::setValueText(const char16* text)
{
    std::u16string wanted(text ? text : u"", qb::text::u16Length(text));
    log_->add(tag("setValueText") + " \"" + qb::text::utf16ToUtf8(wanted) + "\"");
    int32 value = 0;
    {
        std::lock_guard guard(mutex_);
        // A list needs an exact match, case included, and takes the first of equal entries: in
        // "Sine", "Saw", "Saw" the text "Saw" gives 1. The other kinds parse a whole number.
        if (kind_ == Kind::TextList) {
            auto it = std::find(texts_.begin(), texts_.end(), wanted);
            if (it == texts_.end())
                return kResultFalse;
            value = int32(it - texts_.begin());
        } else {
            auto parsed = qb::text::parseInteger(wanted, qb::text::Spaces::Trim);
            // Tested before the cast to int32: 3000000000 is refused here, while 500 with a
            // maximum of 100 passes and is clamped to 100 by setValue.
            if (!parsed || *parsed < INT32_MIN || *parsed > INT32_MAX)
                return kResultFalse;
            value = int32(*parsed);
        }
    }
    // Called after the locked block because setValue takes the same mutex. The 1 asks for the
    // controller to be told.
    return setValue(value, 1);
}

tresult HostValue::getValueText(char16* text, int32 size)
{
    log_->add(tag("getValueText"));
    if (!text || size <= 0)
        return kInvalidArgument;
    std::u16string s;
    {
        std::lock_guard guard(mutex_);
        s = textOf(value_);
    }
    // The size passed on is capped at 257 units: a caller's 1000 becomes 257, while 20 stays 20.
    qb::text::u16Copy(text, size_t(std::min(size, 257)), s.c_str());
    return kResultOk;
}

tresult HostValue::setRange(int32 minimum, int32 maximum)
{
    log_->add(tag("setRange") + " " + std::to_string(minimum) + " " + std::to_string(maximum));
    std::lock_guard guard(mutex_);
    minimum_ = minimum;
    maximum_ = maximum;
    // The current value is pulled into the new range without telling the controller: 9 becomes 4
    // after setRange(0, 4).
    value_ = clamp(value_);
    return kResultOk;
}

tresult HostValue::attach(IPlugController* controller, int32 id)
{
    log_->add(tag("attach") + " " + log_->label(controller) + " " + std::to_string(id));
    std::lock_guard guard(mutex_);
    // Attaching null ends the callbacks, since setValue tests this pointer.
    controller_ = controller;
    id_ = id;
    return kResultOk;
}

tresult HostValue::reset(int32 mode)
{
    log_->add(tag("reset") + " " + std::to_string(mode));
    std::lock_guard guard(mutex_);
    // After a change from 3 to 7 this gives 3 again, without a callback. before_ stays, so a
    // second reset in a row changes nothing; the mode is only logged.
    value_ = before_;
    return kResultOk;
}

tresult HostValue::setDefault(float value)
{
    log_->add(tag("setDefault") + " " + qb::text::formatShortest(value));
    std::lock_guard guard(mutex_);
    // Only stored for defaultValue to return; the current value does not move.
    default_ = value;
    return kResultOk;
}

tresult HostValue::setFlags(int32 flags)
{
    log_->add(tag("setFlags") + " " + std::to_string(flags));
    std::lock_guard guard(mutex_);
    flags_ = flags;
    return kResultOk;
}

tresult HostValue::clearList()
{
    log_->add(tag("clearList"));
    std::lock_guard guard(mutex_);
    texts_.clear();
    minimum_ = 0;
    // A maximum below the minimum marks the empty range that clamp tests for. setList without
    // texts arrives at the same one.
    maximum_ = -1;
    value_ = 0;
    return kResultOk;
}

tresult HostValue::setList(const char16* const* texts)
{
    std::lock_guard guard(mutex_);
    texts_.clear();
    // The array ends at its first null pointer, and a null array counts as an empty list. Three
    // texts give the range 0 to 2.
    for (int32 i = 0; texts && texts[i]; ++i)
        texts_.emplace_back(texts[i], qb::text::u16Length(texts[i]));
    log_->add(tag("setList") + " " + std::to_string(texts_.size()));
    minimum_ = 0;
    maximum_ = int32(texts_.size()) - 1;
    value_ = clamp(value_);
    return kResultOk;
}

float HostValue::defaultValue() const
{
    std::lock_guard guard(mutex_);
    return default_;
}

int32 HostValue::flags() const
{
    std::lock_guard guard(mutex_);
    return flags_;
}

int32 HostValue::minimum() const
{
    std::lock_guard guard(mutex_);
    return minimum_;
}

int32 HostValue::maximum() const
{
    std::lock_guard guard(mutex_);
    return maximum_;
}

std::vector<std::u16string> HostValue::texts() const
{
    std::lock_guard guard(mutex_);
    return texts_;
}

IPlugController* HostValue::controller() const
{
    std::lock_guard guard(mutex_);
    return controller_;
}

// Says no in one case only, the matrix interface on a value that is not a matrix.
bool HostValue::answers(const TUID iid) const
{
    return kind_ == Kind::Matrix || !iidEqual(iid, IMatrixValue::iid);
}

tresult HostValue::setMatrixDef(IMatrixDef* definition)
{
    log_->add(tag("setMatrixDef"));
    std::lock_guard guard(mutex_);
    matrixDef_ = definition;
    return kResultOk;
}

tresult HostValue::refreshRow(int32 row)
{
    log_->add(tag("refreshRow") + " " + std::to_string(row));
    std::lock_guard guard(mutex_);
    // Rows are kept in call order, repeats included, for refreshedRows to return.
    refreshed_.push_back(row);
    return kResultOk;
}

int32 HostValue::getRowCount()
{
    std::lock_guard guard(mutex_);
    return rows_;
}

tresult HostValue::setRepresentation(IValueStringRepresentation* representation)
{
    log_->add(tag("setRepresentation"));
    std::lock_guard guard(mutex_);
    representation_ = representation;
    return kResultOk;
}

// A string representation, if set, takes the text and its answer is final; otherwise the text goes
// the way of setValueText.
tresult HostValue::typeText(const std::u16string& text)
{
    if (IValueStringRepresentation* r = representation())
        return r->textToValue(this, text.c_str());
    return setValueText(text.c_str());
}

std::optional<std::u16string> HostValue::cellText(int32 row, const char* column)
{
    IMatrixDef* def = matrixDef();
    const char16* text = nullptr;
    // A missing definition, a failed call and a null text all give nullopt, which keeps them apart
    // from an empty cell, whose result is an empty string.
    if (!def || def->getCellText(row, column, &text) != kResultOk || !text)
        return std::nullopt;
    return std::u16string(text, qb::text::u16Length(text));
}

std::optional<bool> HostValue::cellState(int32 row, const char* column)
{
    // matrixDef holds the lock only while it reads the pointer, so the definition is called
    // unlocked and can call refreshRow from there.
    IMatrixDef* def = matrixDef();
    uint8 state = 0;
    if (!def || def->getCellState(row, column, &state) != kResultOk)
        return std::nullopt;
    return state != 0;
}

tresult HostValue::typeIntoCell(int32 row, const char* column, const std::u16string& text)
{
    IMatrixDef* def = matrixDef();
    return def ? def->setCellText(row, column, text.c_str()) : kResultFalse;
}

tresult HostValue::markCell(int32 row, const char* column)
{
    IMatrixDef* def = matrixDef();
    // The state handed over is 0 whatever the cell showed before; its effect is up to the
    // definition.
    return def ? def->setCellState(row, column, 0) : kResultFalse;
}

void HostValue::setRowCount(int32 rows)
{
    std::lock_guard guard(mutex_);
    rows_ = rows;
}

IMatrixDef* HostValue::matrixDef() const
{
    std::lock_guard guard(mutex_);
    return matrixDef_;
}

IValueStringRepresentation* HostValue::representation() const
{
    std::lock_guard guard(mutex_);
    return representation_;
}

std::vector<int32> HostValue::refreshedRows() const
{
    std::lock_guard guard(mutex_);
    return refreshed_;
}

} // namespace qb::testhost

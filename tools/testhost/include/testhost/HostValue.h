#pragma once
// A host value object of one kind (on/off, stepped, text list or matrix), handed out new by
// the locator. It locks itself, so modules may set it from the memory server's threads; the
// controller's notification runs on the setting thread, without the lock. [any-thread]

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extension/IHostValue.h"
#include "extension/IMatrixDef.h"
#include "extension/IValueStringRepresentation.h"
#include "testhost/CallLog.h"
#include "testhost/HostObject.h"

namespace qb::testhost {

class HostValue : public HostObject<Kolvarden::IHostValue, Kolvarden::IValueAttributes,
                      Kolvarden::IValueTextList, Kolvarden::IMatrixValue, Kolvarden::IValueRepresentation> {
public:
    enum class Kind { OnOff, Stepped, TextList, Matrix };

    HostValue(std::shared_ptr<CallLog> log, Kind kind);

    // Also answers the id of its own kind with IHostValue.
    Kolvarden::tresult queryInterface(const Kolvarden::TUID iid, void** obj) override;

    Kolvarden::int32 getId() override;
    Kolvarden::int32 getValue() override;
    Kolvarden::tresult setValue(Kolvarden::int32 value, Kolvarden::TBool notify) override;
    Kolvarden::tresult setValueText(const Kolvarden::char16* text) override;
    Kolvarden::tresult getValueText(Kolvarden::char16* text, Kolvarden::int32 size) override;
    Kolvarden::tresult setRange(Kolvarden::int32 minimum, Kolvarden::int32 maximum) override;
    Kolvarden::tresult attach(Kolvarden::IPlugController* controller, Kolvarden::int32 id) override;
    Kolvarden::tresult reset(Kolvarden::int32 mode) override;
    Kolvarden::tresult setDefault(float value) override;
    Kolvarden::tresult setFlags(Kolvarden::int32 flags) override;
    Kolvarden::tresult clearList() override;
    Kolvarden::tresult setList(const Kolvarden::char16* const* texts) override;
    // IMatrixValue (a matrix value's only): the definition is not held.
    Kolvarden::tresult setMatrixDef(Kolvarden::IMatrixDef* definition) override;
    Kolvarden::tresult refreshRow(Kolvarden::int32 row) override;
    Kolvarden::int32 getRowCount() override;
    // IValueRepresentation: not held.
    Kolvarden::tresult setRepresentation(Kolvarden::IValueStringRepresentation* representation) override;

    // ---- the host's controls, as a user works them ----
    // A value box: the typed text goes through the representation when one is set, else
    // setValueText. What it answered.
    Kolvarden::tresult typeText(const std::u16string& text);
    // A matrix cell's text (UTF-16), or nullopt when the definition gives none.
    std::optional<std::u16string> cellText(Kolvarden::int32 row, const char* column);
    std::optional<bool> cellState(Kolvarden::int32 row, const char* column);
    Kolvarden::tresult typeIntoCell(Kolvarden::int32 row, const char* column, const std::u16string& text);
    Kolvarden::tresult markCell(Kolvarden::int32 row, const char* column);
    void setRowCount(Kolvarden::int32 rows);
    Kolvarden::IMatrixDef* matrixDef() const;
    Kolvarden::IValueStringRepresentation* representation() const;
    // Rows refreshed so far, in order.
    std::vector<Kolvarden::int32> refreshedRows() const;

    Kind kind() const { return kind_; }
    float defaultValue() const;
    Kolvarden::int32 flags() const;
    Kolvarden::int32 minimum() const;
    Kolvarden::int32 maximum() const;
    std::vector<std::u16string> texts() const;
    Kolvarden::IPlugController* controller() const;

    // The id a kind is requested by.
    static const Kolvarden::int8* kindIid(Kind kind);

protected:
    bool answers(const Kolvarden::TUID iid) const override;

private:
    std::string tag(const char* op) const;
    Kolvarden::int32 clamp(Kolvarden::int32 value) const;
    std::u16string textOf(Kolvarden::int32 value) const;

    std::shared_ptr<CallLog> log_;
    const Kind kind_;
    mutable std::mutex mutex_;
    Kolvarden::int32 id_ = -1;
    Kolvarden::int32 value_ = 0;
    Kolvarden::int32 before_ = 0; // the value before the last change
    Kolvarden::int32 minimum_ = 0;
    Kolvarden::int32 maximum_ = 0;
    float default_ = 0;
    Kolvarden::int32 flags_ = 0;
    std::vector<std::u16string> texts_;
    Kolvarden::IPlugController* controller_ = nullptr;
    Kolvarden::IMatrixDef* matrixDef_ = nullptr;
    Kolvarden::IValueStringRepresentation* representation_ = nullptr;
    Kolvarden::int32 rows_ = 1;
    std::vector<Kolvarden::int32> refreshed_;
};

} // namespace qb::testhost

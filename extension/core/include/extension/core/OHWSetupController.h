#pragma once
// The controller of the hardware-setup window: it hands the window its values by name, passes
// the user's changes and the window's feature questions to the extension, serves the window's
// sub-view "hardware...", defines the reverb-routing matrix and reads typed reverb times by
// the device's own rule. The extension makes one per opened window; the window holds it.
// [main-thread]

#include <memory>
#include <vector>

#include "extension/IMatrixDef.h"
#include "extension/IPlugController2.h"
#include "extension/IPlugController3.h"
#include "extension/IValueStringRepresentation.h"
#include "extension/base/RefCounted.h"
#include "extension/core/OHWSetupManager.h"
#include "extension/core/PValueContainer.h"

namespace qb::extension {

// The cells of a matrix: fixed texts and host values by row and column.
class OMatrixItemContainer {
public:
    struct Item {
        Kolvarden::int32 row;
        const char* column; // "name" or "value"
        Kolvarden::int32 kind; // kFixedText or kHostValue
        const Kolvarden::char16* text; // kFixedText: static text
        Kolvarden::int32 valueId; // kHostValue: id of a value of the window's container
        Kolvarden::int32 parameter; // device parameter a typed text is read as (value items)
    };
    static constexpr Kolvarden::int32 kFixedText = 0;
    static constexpr Kolvarden::int32 kHostValue = 1;

    virtual ~OMatrixItemContainer() = default;
    // False, adding nothing, when the row has a name (value) item already.
    bool addNameItem(Kolvarden::int32 row, const Kolvarden::char16* text);
    bool addValueItem(Kolvarden::int32 row, Kolvarden::int32 valueId);
    // The first item of row and column, or null.
    const Item* findItem(Kolvarden::int32 row, const char* column) const;

private:
    std::vector<std::unique_ptr<Item>> items_;
};

// A matrix definition over the items: four operations of its own behind the host's.
class OMatrixDefBase : public Kolvarden::IMatrixDef, public OMatrixItemContainer {
public:
    Kolvarden::tresult getCellText(
        Kolvarden::int32 row, const Kolvarden::char8* column, const Kolvarden::char16** text) override
    {
        return cellText(row, column, text);
    }
    Kolvarden::tresult setCellText(
        Kolvarden::int32 row, const Kolvarden::char8* column, const Kolvarden::char16* text) override
    {
        return setText(row, column, text);
    }
    Kolvarden::tresult getCellState(
        Kolvarden::int32 row, const Kolvarden::char8* column, Kolvarden::uint8* state) override
    {
        return cellState(row, column, state);
    }
    Kolvarden::tresult setCellState(
        Kolvarden::int32 row, const Kolvarden::char8* column, Kolvarden::int32 unused) override
    {
        return setState(row, column, unused);
    }
    // The id of the value whose number is the marked row; -1 until set.
    Kolvarden::int32 stateValueId = -1;

protected:
    virtual Kolvarden::tresult cellText(
        Kolvarden::int32 row, const char* column, const Kolvarden::char16** text)
        = 0;
    virtual Kolvarden::tresult setText(
        Kolvarden::int32 row, const char* column, const Kolvarden::char16* text)
        = 0;
    virtual Kolvarden::tresult cellState(Kolvarden::int32 row, const char* column, Kolvarden::uint8* state)
        = 0;
    virtual Kolvarden::tresult setState(Kolvarden::int32 row, const char* column, Kolvarden::int32 unused)
        = 0;
};

class OReverbMatrixDef : public OMatrixDefBase { };
class OMasterLevelMatrixDef : public OMatrixDefBase { };

// A value box's text read by a device parameter's rule.
class ORevebTimeRepresentation : public Kolvarden::IValueStringRepresentation {
public:
    Kolvarden::tresult valueToText(Kolvarden::IHostValue* value, Kolvarden::char16* text) override
    {
        return toText(value, text);
    }
    Kolvarden::tresult textToValue(Kolvarden::IHostValue* value, const Kolvarden::char16* text) override
    {
        return fromText(value, text);
    }
    // The device parameter; -1 until set.
    Kolvarden::int32 parameter = -1;

protected:
    virtual Kolvarden::tresult toText(Kolvarden::IHostValue* value, Kolvarden::char16* text) = 0;
    virtual Kolvarden::tresult fromText(Kolvarden::IHostValue* value, const Kolvarden::char16* text) = 0;
};

class OHWSetupController final
    : public RefCountedUnknown<
          Answers<Kolvarden::IPlugController, Kolvarden::IPlugController2, Kolvarden::IPlugController3>>,
      public OReverbMatrixDef,
      public ORevebTimeRepresentation {
public:
    // One reference for the caller; creates the page's values through manager (not held).
    OHWSetupController(Kolvarden::IZRPXHostAccess* locator, OHWSetupManager* manager);

    Kolvarden::tresult getValueByName(const Kolvarden::char8* name, Kolvarden::IHostValue** value) override;
    Kolvarden::tresult valueChanged(Kolvarden::IHostValue* value, Kolvarden::int32 id) override;
    Kolvarden::tresult hasFeature(const Kolvarden::char8* name) override;
    // Names beginning with "hardware": this controller.
    Kolvarden::tresult getSubController(
        const Kolvarden::char8* name, Kolvarden::FUnknown** controller) override;

    PValueContainer* container() { return &container_; }
    OReverbMatrixDef& reverbMatrix() { return *this; }
    OMasterLevelMatrixDef& masterLevelMatrix() { return masterLevel_; }
    ORevebTimeRepresentation& reverbTimeRepresentation() { return *this; }

    // The manager goes away before the host lets go of this controller: from now on the
    // controller answers as one without values.
    void detachManager() { manager_ = nullptr; }

private:
    ~OHWSetupController();

    // The master-level matrix: cell texts only; its other operations answer kResultFalse.
    class MasterLevel final : public OMasterLevelMatrixDef {
    public:
        explicit MasterLevel(OHWSetupController& owner)
            : owner_(owner)
        {
        }

    protected:
        Kolvarden::tresult cellText(
            Kolvarden::int32 row, const char* column, const Kolvarden::char16** text) override;
        Kolvarden::tresult setText(Kolvarden::int32, const char*, const Kolvarden::char16*) override
        {
            return Kolvarden::kResultFalse;
        }
        Kolvarden::tresult cellState(Kolvarden::int32, const char*, Kolvarden::uint8*) override
        {
            return Kolvarden::kResultFalse;
        }
        Kolvarden::tresult setState(Kolvarden::int32, const char*, Kolvarden::int32) override
        {
            return Kolvarden::kResultFalse;
        }

    private:
        OHWSetupController& owner_;
        Kolvarden::char16 buffer_[256] {};
    };

    Kolvarden::tresult cellText(
        Kolvarden::int32 row, const char* column, const Kolvarden::char16** text) override;
    Kolvarden::tresult setText(
        Kolvarden::int32 row, const char* column, const Kolvarden::char16* text) override;
    Kolvarden::tresult cellState(Kolvarden::int32 row, const char* column, Kolvarden::uint8* state) override;
    Kolvarden::tresult setState(Kolvarden::int32 row, const char* column, Kolvarden::int32 unused) override;
    Kolvarden::tresult toText(Kolvarden::IHostValue* value, Kolvarden::char16* text) override;
    Kolvarden::tresult fromText(Kolvarden::IHostValue* value, const Kolvarden::char16* text) override;

    OHWSetupManager* manager_;
    PValueContainer container_;
    MasterLevel masterLevel_;
    Kolvarden::char16 reverbBuffer_[256] {};
};

} // namespace qb::extension

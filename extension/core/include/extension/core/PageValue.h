#pragma once
// The host values of the extension's two pages, the hardware-setup window and a channel pane:
// for each its id and name, how it is made, the device parameter it stands for and what else
// it does. One table per page, in creation order; creating the values, writing the user's
// changes and following the device's changes all read them, so a value is described once.
// The tables hold constants only: programs that look at the pages may read them too.

#include <array>
#include <cstdint>
#include <span>

#include "extension/core/ValueIds.h"
#include "memapi/model/ParamAddress.h"
#include "sdk/base/Types.h"

namespace qb::extension {

inline constexpr std::uint16_t kNoAddress = 0xFFFF;

// How the host value is made.
enum class ValueKind : std::uint8_t {
    kOnOff,
    kStepped, // 0..steps, starting at initial
    kFixedTexts, // a list of the module's texts
    kDeviceTexts, // the value texts of the parameter, read once per process, with its default
    kLiveTexts, // the value texts of the parameter, read from the live memory when they change
    kMatrix, // the host's matrix value
};

// The module's fixed text lists (GlobalConstants.h).
enum class ValueTexts : std::uint8_t {
    kNone,
    kReverbTypes,
    kInputLevels,
    kHpfFrequencies,
    kEffectTypes, // a pair row offers the channel strip only
};

// Which unit of its device parameter a value stands for.
enum class ValueUnit : std::uint8_t {
    kNone, // no device parameter
    kFixed, // unit
    kChannel, // the row's first device channel
    kHeadAmp, // the head amp of the row's first channel (channel / 2)
    kEffect, // the DSP instance of the row's channel effect while that is effect row `unit`
};

// Where a user's change of the value is written.
enum class ValueWrite : std::uint8_t {
    kUnit, // the value's unit
    kBothOfPair, // the row's channels: both of a pair
    kEveryChannel, // device channels 0-3
    kNever, // shown only
};

// What a value does besides reading and writing its device parameter.
enum class ValueRole : std::uint8_t {
    kParameter, // nothing else
    kSetupTab, // the hardware-setup window's button of page `tab`
    kSetupPage, // the hardware-setup window's page; starts at the stored one
    kReverbWindow, // 1 while the reverb editor window is open; the user's change opens or closes it
    kEffectWindow, // the same for the row's channel effect window
    kOpensReverbSetup, // opens the hardware-setup window on its reverb page
    kReverbMatrix, // the reverb-routing matrix
    kMatrixLevel, // the level of the matrix's row 0: the row is shown anew on a device change
    kMatrixState, // the matrix's marked row: made only for a window with a matrix definition
    kReverbType, // the reverb model: the hosted reverb and its editor follow it
    kInsertMode, // the channel effect's insert position: 0 none, 1 post-fader, 2 pre-fader
    kEffectType, // the channel effect: 0 strip, 1-4 amps
};

struct PageValue {
    Kolvarden::int32 id;
    const char* name;
    ValueKind kind;
    ValueRole role = ValueRole::kParameter;
    std::uint16_t address = kNoAddress; // device parameter (ParamAddress)
    ValueUnit where = ValueUnit::kNone;
    std::uint16_t unit = 0; // kFixed: the unit; kEffect: the effect row (0 strip, 1-4 amps)
    ValueWrite write = ValueWrite::kUnit;
    bool followed = true; // a device change of the parameter reaches the value
    Kolvarden::int32 steps = 0; // kStepped
    Kolvarden::int32 initial = 0; // kStepped
    ValueTexts texts = ValueTexts::kNone; // kFixedTexts
    Kolvarden::int32 tab = -1; // kSetupTab
};

inline constexpr std::array<PageValue, 12> kHWSetupValues { {
    { .id = kValuePageSelectRR,
        .name = "pageSelectRR",
        .kind = ValueKind::kOnOff,
        .role = ValueRole::kSetupTab,
        .tab = 0 },
    { .id = kValuePageSelectSt,
        .name = "pageSelectSt",
        .kind = ValueKind::kOnOff,
        .role = ValueRole::kSetupTab,
        .tab = 1 },
    { .id = kValuePageSelect,
        .name = "pageSelect",
        .kind = ValueKind::kStepped,
        .role = ValueRole::kSetupPage,
        .steps = 4 },
    { .id = kValueReverbMatrix,
        .name = "reverbMatrix",
        .kind = ValueKind::kMatrix,
        .role = ValueRole::kReverbMatrix },
    { .id = kValueReverbLevel0,
        .name = "reverbLevel0",
        .kind = ValueKind::kDeviceTexts,
        .role = ValueRole::kMatrixLevel,
        .address = qb::mem::FxRevBus1Level,
        .where = ValueUnit::kFixed },
    { .id = kValueEButton, .name = "eButton", .kind = ValueKind::kOnOff, .role = ValueRole::kReverbWindow },
    { .id = kValueReverbType,
        .name = "reverbType",
        .kind = ValueKind::kFixedTexts,
        .role = ValueRole::kReverbType,
        .address = qb::mem::FxRevType,
        .where = ValueUnit::kFixed,
        .texts = ValueTexts::kReverbTypes },
    { .id = kValueReverbTime,
        .name = "reverbTime",
        .kind = ValueKind::kLiveTexts,
        .address = qb::mem::FxRevTime,
        .where = ValueUnit::kFixed },
    { .id = kValueReverbDestination,
        .name = "reverbDestination",
        .kind = ValueKind::kStepped,
        .role = ValueRole::kMatrixState,
        .address = qb::mem::PatchFxSend,
        .where = ValueUnit::kFixed },
    { .id = kValueInputLevel,
        .name = "inputLevel",
        .kind = ValueKind::kFixedTexts,
        .address = qb::mem::HaInputGain,
        .where = ValueUnit::kFixed,
        .unit = 1,
        .texts = ValueTexts::kInputLevels },
    { .id = kValueHpf,
        .name = "hpf",
        .kind = ValueKind::kFixedTexts,
        .address = qb::mem::ChHpfFreq,
        .where = ValueUnit::kFixed,
        .write = ValueWrite::kEveryChannel,
        .texts = ValueTexts::kHpfFrequencies },
    // The device's loopback mode is set here only.
    { .id = kValueLoopBack,
        .name = "loopBack",
        .kind = ValueKind::kOnOff,
        .address = qb::mem::PatchLoopbackMode,
        .where = ValueUnit::kFixed,
        .followed = false },
} };

inline constexpr std::array<PageValue, 15> kCustomPaneValues { {
    { .id = kValuePhaseInvert,
        .name = "phaseInvert",
        .kind = ValueKind::kOnOff,
        .address = qb::mem::ChPhaseOnf,
        .where = ValueUnit::kChannel,
        .write = ValueWrite::kBothOfPair },
    { .id = kValueHighPassFilter,
        .name = "highPassFilter",
        .kind = ValueKind::kOnOff,
        .address = qb::mem::ChHpfOnf,
        .where = ValueUnit::kChannel },
    { .id = kValueReverbSend,
        .name = "reverbSend",
        .kind = ValueKind::kDeviceTexts,
        .address = qb::mem::ChSendFxBusLevel,
        .where = ValueUnit::kChannel },
    { .id = kValueEditReverb,
        .name = "editReverb",
        .kind = ValueKind::kOnOff,
        .role = ValueRole::kReverbWindow },
    { .id = kValuePageReverb,
        .name = "pageReverb",
        .kind = ValueKind::kOnOff,
        .role = ValueRole::kOpensReverbSetup },
    { .id = kValuePhantomPower,
        .name = "phantomPower",
        .kind = ValueKind::kOnOff,
        .address = qb::mem::HaP48VOnf,
        .where = ValueUnit::kHeadAmp,
        .write = ValueWrite::kNever },
    { .id = kValueInsertMode,
        .name = "insertMode",
        .kind = ValueKind::kStepped,
        .role = ValueRole::kInsertMode,
        .steps = 2,
        .initial = 1 },
    { .id = kValueDriveAmount,
        .name = "driveAmount",
        .kind = ValueKind::kDeviceTexts,
        .address = qb::mem::FxCompDrive,
        .where = ValueUnit::kEffect,
        .unit = 0 },
    { .id = kValueMorphFactor,
        .name = "morphFactor",
        .kind = ValueKind::kDeviceTexts,
        .address = qb::mem::FxMorphValue,
        .where = ValueUnit::kEffect,
        .unit = 0 },
    { .id = kValueEditInsert,
        .name = "editInsert",
        .kind = ValueKind::kOnOff,
        .role = ValueRole::kEffectWindow },
    { .id = kValueEffectType,
        .name = "effectType",
        .kind = ValueKind::kFixedTexts,
        .role = ValueRole::kEffectType,
        .texts = ValueTexts::kEffectTypes },
    { .id = kValueCleanOutput,
        .name = "gcleanOutputLevel",
        .kind = ValueKind::kDeviceTexts,
        .address = qb::mem::GtrFxCleanOutput,
        .where = ValueUnit::kEffect,
        .unit = 1 },
    { .id = kValueCrunchOutput,
        .name = "gcrunchOutputLevel",
        .kind = ValueKind::kDeviceTexts,
        .address = qb::mem::GtrFxCrunchOutput,
        .where = ValueUnit::kEffect,
        .unit = 2 },
    { .id = kValueLeadOutput,
        .name = "gleadOutputLevel",
        .kind = ValueKind::kDeviceTexts,
        .address = qb::mem::GtrFxLeadOutput,
        .where = ValueUnit::kEffect,
        .unit = 3 },
    { .id = kValueDriveOutput,
        .name = "gdriveOutputLevel",
        .kind = ValueKind::kDeviceTexts,
        .address = qb::mem::GtrFxDriveOutput,
        .where = ValueUnit::kEffect,
        .unit = 4 },
} };

// The value of that id on the page; null for none.
constexpr const PageValue* findPageValue(std::span<const PageValue> page, Kolvarden::int32 id)
{
    for (const PageValue& value : page)
        if (value.id == id)
            return &value;
    return nullptr;
}

// The value of the page that follows the device parameter at address; null for none.
constexpr const PageValue* findFollowingValue(std::span<const PageValue> page, std::uint16_t address)
{
    for (const PageValue& value : page)
        if (value.followed && value.where != ValueUnit::kNone && value.address == address)
            return &value;
    return nullptr;
}

} // namespace qb::extension

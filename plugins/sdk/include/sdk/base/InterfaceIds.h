/*
 * Gives each listed interface its 16-byte id at compile time. An interface class names itself in
 * QB_TABLE_IID, which turns that name into an Iid enumerator, uses iidWords to fetch the row at
 * that position and builds the class's constant iid from the four words. queryAs and other id
 * comparisons then work on that constant, so nothing searches the table at run time.
 */
#pragma once
// The interface ids this SDK answers or calls, as four-word data (one table, one truth).

#include "sdk/base/Types.h"

namespace Kolvarden {

// Each enumerator's value is its row number in kInterfaceIds, so a new interface goes at the same
// place in both lists. The spelling must equal the class name, because QB_TABLE_IID pastes it
// after Iid::.
enum class Iid : int {
    FUnknown,
    IDependent,
    IPluginBase,
    IConnectionPoint,
    IComponent,
    IAudioProcessor,
    IEditController,
    IEditController2,
    IUnitInfo,
    IUnitHandler,
    IPluginFactory,
    IPluginFactory2,
    IPluginFactory3,
    IHostApplication,
    IMessage,
    IComponentHandler2,
    IComponentHandler3,
    IUpdateHandler,
    IUpdateManager,
    IPlugView,
    IMidiMapping,
    IXmlRepresentationController,
    IParameterFinder,
    // Stays last and has no row; its value is the number of interfaces.
    Count
};

struct InterfaceIdEntry {
    const char* name;
    IidWords words;
};

// Rows are found by position, not by the name text: Iid::IPluginBase is 2, so it reads the third
// row, starting 0x22888DDB.
inline constexpr InterfaceIdEntry kInterfaceIds[] = {
    { "FUnknown", { 0x00000000, 0x00000000, 0xC0000000, 0x00000046 } },
    { "IDependent", { 0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E } },
    { "IPluginBase", { 0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625 } },
    { "IConnectionPoint", { 0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1 } },
    { "IComponent", { 0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802 } },
    { "IAudioProcessor", { 0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D } },
    { "IEditController", { 0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E } },
    { "IEditController2", { 0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038 } },
    { "IUnitInfo", { 0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1 } },
    { "IUnitHandler", { 0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56 } },
    { "IPluginFactory", { 0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F } },
    { "IPluginFactory2", { 0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB } },
    { "IPluginFactory3", { 0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931 } },
    { "IHostApplication", { 0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5 } },
    { "IMessage", { 0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613 } },
    { "IComponentHandler2", { 0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC } },
    { "IComponentHandler3", { 0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB } },
    { "IUpdateHandler", { 0xF5246D56, 0x86544D60, 0xB026AFB5, 0x7B697B37 } },
    { "IUpdateManager", { 0x030B780C, 0xD6E6418D, 0x8CE00BC2, 0x09C834D4 } },
    { "IPlugView", { 0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29 } },
    { "IMidiMapping", { 0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5 } },
    { "IXmlRepresentationController", { 0xA81A0471, 0x48C34DC4, 0xAC30C9E1, 0x3C8393D5 } },
    { "IParameterFinder", { 0x0F618302, 0x215D4587, 0xA512073C, 0x77B9D383 } },
};
// Catches a missing or extra row, but not two swapped ones, which would give both interfaces the
// wrong id.
static_assert(sizeof(kInterfaceIds) / sizeof(kInterfaceIds[0]) == static_cast<int>(Iid::Count));

// Iid::Count is not a valid argument, as it indexes one past the last row.
constexpr IidWords iidWords(Iid id)
{
    return kInterfaceIds[static_cast<int>(id)].words;
}

} // namespace Kolvarden

// Declares `static constexpr TUID iid` of an interface listed in the table.
#define QB_TABLE_IID(Name)                                                                                   \
    static constexpr ::Kolvarden::TUID iid = QB_TUID_W(::Kolvarden::iidWords(::Kolvarden::Iid::Name))

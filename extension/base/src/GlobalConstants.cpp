#include "extension/base/GlobalConstants.h"

#include "extension/base/SystemCodePage.h"
#include "sdk/base/ConstWideStringTable.h"

namespace qb::extension {

using Kolvarden::char16;
using Kolvarden::char8;
using Kolvarden::int32;

namespace {

// Made before anything below, so every text of the module converts through the extension's
// code pages.
const bool kCodePagesInstalled = (installSystemCodePage(), true);

const char16* text(const char8* literal)
{
    return Kolvarden::ConstWideStringTable::instance()->getString(literal);
}

// Both effect lists show this one literal, so they share one UTF-16 text.
constexpr char8 kChannelStrip[] = "ChStrp";

} // namespace

// Load-time initialisation, in this order: the lists, the single texts, the empty texts.
const char16* const kReverbTypeTexts[4] = { text("Hall"), text("Room"), text("Plate"), nullptr };
const char16* const kHpfTexts[6]
    = { text(" 40Hz"), text(" 60Hz"), text(" 80Hz"), text(" 100Hz"), text(" 120Hz"), nullptr };
const char16* const kInputLevelTexts[3] = { text(" +4dBu"), text("-10dBV"), nullptr };
const char16* const kEffectTypeTexts[6]
    = { text(kChannelStrip), text("Clean"), text("Crnch"), text("Lead"), text("Drive"), nullptr };
const char16* const kChannelStripOnlyTexts[2] = { text(kChannelStrip), nullptr };
const char16* const kReverbOutputTexts[2] = { text(" Mix 1 L/R"), nullptr };
const char16* const kInputPortNames[4]
    = { text("QB318 Input 1"), text("QB318 Input 2"), text("QB318 Input 3"), text("QB318 Input 4") };

const char16* const kOwnAsioDriverName = text("Orvane Kolvarden USB ASIO");
const char16* const kSkinResourceName = text("qb318.krf");
const char16* const kPorlixHostName = text("Porlix");

const char16* const kEmptyText = text("");

const char16* inputPortName(int32 index)
{
    return index >= 0 && index < kInputPortCount ? kInputPortNames[index] : nullptr;
}

int32 optionCount(const char16* const* list)
{
    int32 n = 0;
    while (list && list[n])
        ++n;
    return n;
}

} // namespace qb::extension

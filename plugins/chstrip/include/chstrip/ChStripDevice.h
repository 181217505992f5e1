#pragma once
// The channel strip's side of the device memory: which device parameter each plug-in
// parameter is, where its meters lie in the device's meter array, and the reads and writes
// that only the channel strip makes (stereo link, the copy of a whole strip between two
// memory servers, the morph name, identifier and block, the device's number for a value).
// Functions over a memory server the caller holds; every one does nothing (or answers the
// neutral value stated) without a server. The server serialises its own calls, so any
// thread may call them; the storage calls them on the host's main thread.

#include <array>
#include <cstdint>
#include <string>

#include "chstrip/ChStripMorphTable.h"
#include "framework/OJ7QParameterStorage.h"
#include "framework/ParameterRecord.h"
#include "memapi/IQBMemAPI.h"

namespace qb::chstrip {

// Device parameter kinds the channel strip touches besides its parameters' own.
enum ChStripDeviceKind : uint16_t {
    kFxStereoLinkOnf = 27,
    kFxMorphValue = 39,
    kMorphSystemId = 64,
    kMorphSystemName = 65,
    kMorphFirstSlotKind = 66, // MorphCompAttack .. MorphEqPeqGain (66 + column)
    kDeviceKindCount = 163, // kinds at or above this are never sent
};

// One entry of the parameter-to-device map; the map ends with an entry of index
// kAddressMapEnd (-2).
using ChStripAddressEntry = AddressMapEntry;

// The map in its table order: Compressor Bypass first, Bypass (164, plug-in only) last.
const ChStripAddressEntry* chStripAddressMap();

// Meter parameters: "Compressor GR", "Equalizer VU L", "Equalizer VU R" (mono: "Compressor
// GR", "Equalizer VU"), continuous 0..8191 "dB" with the meter texts and conversions.
const ParameterDescriptor* meterDescriptors(bool mono);
int32_t meterCount(bool mono);
// Position of meter in the device's meter array for a strip on unit 0..3; -1 for a meter
// the build does not have or unit 4 and above.
int32_t meterToDeviceMeter(int32_t meter, int32_t unit, bool mono);

// FxStereoLinkOnf on channel 0, sent: 1 for the stereo build, 0 for the mono one.
void writeStereoLink(IQBMemAPI* server, bool mono);

// Copies unit's channel-strip memory from source to target, each value written with
// setValue(kind, channel, value, index, 0, send): MorphSystemName 0..255, the 17 slot kinds
// of slots 0..8 (channel unit x 9 + slot on each side), FxMorphValue, then kinds 28..48
// without 39. Values come from source's initial image when useInitial is set and source's
// device is open, else from its current image; a value source cannot give is not written.
// Nothing when source and target are the same object or either is null. Answers useInitial.
bool copyProgram(
    IQBMemAPI* source, uint16_t sourceUnit, IQBMemAPI* target, uint16_t targetUnit, bool useInitial);

// A device text as the editor shows it: the infinity sign becomes "INF", every other code
// unit its low 8 bits; at most 255 characters.
std::string wideToDisplayText(const char16_t* text);

// The number the device's text of raw stands for: the leading number of the text; times
// 1000 after a "k" for the frequencies (Side Chain F, High F, Mid F, Low F); 3000 for a
// Ratio of "INF"; raw itself without a server, without a text or for anything else.
double deviceValueNumber(IQBMemAPI* server, uint16_t unit, int32_t parameter, int32_t raw);

// MorphSystemName of unit read element by element up to the first 0 (or 255 elements, cut
// so that no UTF-8 sequence is split); zero-filled. All zero without a server.
void readMorphName(IQBMemAPI* server, uint16_t unit, MorphName& name);
// The four MorphSystemId elements of unit, one byte each; zero without a server.
void readMorphId(IQBMemAPI* server, uint16_t unit, std::array<uint8_t, 4>& id);

// Writes a morph block (and its data set's name) into unit's morph memory through
// setMorphingTable: a MorphBlockResult (kMorphBlockNoDevice without a server). With
// recompute the server then sets unit's compressor and EQ values from the new slots at its
// morph position; without, it only reports the block (the caller writes those values).
int32_t sendMorphBlock(IQBMemAPI* server, uint16_t unit, const char* name, const uint8_t* block, int64_t size,
    bool recompute = true);

// Whether the server says unit's compressor or EQ values differ from its morph position.
bool isMorphEdited(IQBMemAPI* server, uint16_t unit);

} // namespace qb::chstrip

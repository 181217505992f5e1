// The constant parameter table. Rows were taken from the device's parameter map; the layout
// test compares them with testdata/param_map.txt.
#include "memapi/model/ParamTable.h"

#include "memapi/model/ParamStatus.h"

#include <array>
#include <cstdint>

namespace qb::mem {
namespace {

// Anchors the whole lookup path: each row of kTable points into this array, imageOffset turns that
// pointer back into a byte offset by subtracting the array's start, and placeOffset adds the
// channel and element strides to reach one stored value. Block and group lookups work from the
// same offsets and group ids, so kTable, kGroups and kBlocks have to describe one layout. The data
// is constant and has static storage, so lookups need no setup, and the pointers, references and
// spans handed out stay valid for the whole run.
constexpr std::uint8_t kReferenceBlockBytes[kImageSize] = {};
// A row writes its place as kRef plus a byte offset, such as kRef + 197 for FxRevType. The sum has
// to land inside the array, because imageOffset reports a place outside it as kImageSize and
// placeOffset then refuses the row.
constexpr const std::uint8_t* kRef = kReferenceBlockBytes;
// Every row carries this in its second column, so no address listed here has an alternate.
constexpr std::uint16_t kNone = kNoAlternate;
constexpr std::uint32_t kCat = kAllCategories;

// Rows run in address order, while the number after kRef gives the position in the image, and the
// two orders differ: ChGtrFxInsPrePatch is next to last here but sits at byte 7, and FxMorphValue
// at byte 69 follows FxCompScQual at byte 84. The three numbers before the place are maximum,
// minimum and default, so ChSendMixBus1Pan runs from -16 to 16 with default 0. Two-byte values sit
// at even offsets, which leaves spare bytes such as 81 and 91. A grouped row gives the place in
// the first instance only; placeOffset works out the others.
constexpr ParamDescriptor kTable[] = {
    { ChPairOnf, kNone, 1, 1, 0, 1, -1, kCat, 0x1, 1, 0, 0, kRef + 0, "ChPairOnf" },
    { ChFaderLinkOnf, kNone, 1, 1, 0, 1, -1, kCat, 0x1, 1, 0, 1, kRef + 1, "ChFaderLinkOnf" },
    { ChPhaseOnf, kNone, 1, 1, 0, 1, 0, kCat, 0x1, 1, 0, 0, kRef + 2, "ChPhaseOnf" },
    { ChHpfOnf, kNone, 1, 1, 0, 1, 0, kCat, 0x1, 1, 0, 0, kRef + 3, "ChHpfOnf" },
    { ChHpfFreq, kNone, 1, 1, 0, 1, 0, kCat, 0x1, 4, 0, 2, kRef + 4, "ChHpfFreq" },
    { ChFxInsPrePatch, kNone, 1, 1, 0, 1, 0, kCat, 0x1, 4, 0, 0, kRef + 5, "ChFxInsPrePatch" },
    { ChFxInsPostPatch, kNone, 1, 1, 0, 1, 0, kCat, 0x1, 4, 0, 0, kRef + 6, "ChFxInsPostPatch" },
    { ChSendMixBus1SoloOnf, kNone, 1, 1, 0, 1, 2, kCat, 0x2, 1, 0, 0, kRef + 9, "ChSendMixBus1SoloOnf" },
    { ChSendMixBus1Onf, kNone, 1, 1, 0, 1, 2, kCat, 0x2, 1, 0, 1, kRef + 10, "ChSendMixBus1Onf" },
    { ChSendFxBusOnf, kNone, 1, 1, 0, 1, 0, kCat, 0x2, 1, 0, 1, kRef + 13, "ChSendFxBusOnf" },
    { ChSendMixBus1Level, kNone, 1, 1, 0, 1, 0, kCat, 0x2, 127, 0, 103, kRef + 11, "ChSendMixBus1Level" },
    { ChSendFxBusLevel, kNone, 1, 1, 0, 1, 0, kCat, 0x2, 127, 0, 0, kRef + 14, "ChSendFxBusLevel" },
    { ChSendMixBus1Pan, kNone, 1, 0, 0, 1, 0, kCat, 0x2, 16, -16, 0, kRef + 12, "ChSendMixBus1Pan" },
    { DawSendMixBus1SoloOnf, kNone, 1, 1, 0, 0, 2, kCat, 0x100, 1, 0, 0, kRef + 60, "DawSendMixBus1SoloOnf" },
    { DawSendMixBus1Onf, kNone, 1, 1, 0, 0, 2, kCat, 0x100, 1, 0, 1, kRef + 61, "DawSendMixBus1Onf" },
    { DawSendMixBus1Level, kNone, 1, 1, 0, 0, 0, kCat, 0x100, 127, 0, 103, kRef + 62, "DawSendMixBus1Level" },
    { DawSendMixBus1Bal, kNone, 1, 0, 0, 0, 0, kCat, 0x100, 16, -16, 0, kRef + 63, "DawSendMixBus1Bal" },
    { DawSendFxBusOnf, kNone, 1, 1, 0, 0, 0, kCat, 0x100, 1, 0, 1, kRef + 64, "DawSendFxBusOnf" },
    { DawSendFxBusLevel, kNone, 1, 1, 0, 0, 0, kCat, 0x100, 127, 0, 0, kRef + 65, "DawSendFxBusLevel" },
    { DawSendFxBusBal, kNone, 1, 0, 0, 0, 0, kCat, 0x100, 16, -16, 0, kRef + 66, "DawSendFxBusBal" },
    { MasterMixBus1Onf, kNone, 1, 1, 0, 0, 0, kCat, 0x800, 1, 0, 1, kRef + 285, "MasterMixBus1Onf" },
    { MasterMixBus1Level, kNone, 1, 1, 0, 0, 0, kCat, 0x800, 127, 0, 103, kRef + 286, "MasterMixBus1Level" },
    { MasterMixBus1Bal, kNone, 1, 0, 0, 0, 0, kCat, 0x800, 16, -16, 0, kRef + 287, "MasterMixBus1Bal" },
    { SysFsCode, kNone, 1, 1, 0, 0, 4, kCat, 0x10000, 5, 0, 0, kRef + 296, "SysFsCode" },
    { SysSoloOnf, kNone, 1, 1, 0, 0, 2, kCat, 0x10000, 1, 0, 0, kRef + 297, "SysSoloOnf" },
    { HaP48VOnf, kNone, 1, 1, 0, 4, 0, kCat, 0x2000, 1, 0, 0, kRef + 292, "HaP48VOnf" },
    { HaInputGain, kNone, 1, 1, 0, 4, 0, kCat, 0x2000, 1, 0, 1, kRef + 293, "HaInputGain" },
    { FxStereoLinkOnf, kNone, 1, 1, 0, 2, 1, kCat, 0x200, 1, 0, 0, kRef + 68, "FxStereoLinkOnf" },
    { FxCompBypass, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 1, 0, 0, kRef + 70, "FxCompBypass" },
    { FxCompDrive, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 200, 0, 100, kRef + 71, "FxCompDrive" },
    { FxCompAttack, kNone, 2, 1, 0, 2, 0, kCat, 0x200, 283, 57, 57, kRef + 72, "FxCompAttack" },
    { FxCompRelease, kNone, 2, 1, 0, 2, 0, kCat, 0x200, 300, 24, 24, kRef + 74, "FxCompRelease" },
    { FxCompRatio, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 120, 0, 0, kRef + 76, "FxCompRatio" },
    { FxCompKnee, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 2, 0, 0, kRef + 77, "FxCompKnee" },
    { FxCompThreshOfst, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 200, 0, 0, kRef + 78, "FxCompThreshOfst" },
    { FxCompMakeupOfst, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 200, 0, 0, kRef + 79, "FxCompMakeupOfst" },
    { FxCompScFreq, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 124, 4, 4, kRef + 80, "FxCompScFreq" },
    { FxCompScGain, kNone, 2, 1, 0, 2, 0, kCat, 0x200, 360, 0, 180, kRef + 82, "FxCompScGain" },
    { FxCompScQual, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 60, 0, 0, kRef + 84, "FxCompScQual" },
    { FxMorphValue, kNone, 1, 1, 0, 2, -1, kCat, 0x200, 120, 0, 0, kRef + 69, "FxMorphValue" },
    { FxEqBypass, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 1, 0, 0, kRef + 85, "FxEqBypass" },
    { FxEqHsvFreq, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 124, 60, 60, kRef + 86, "FxEqHsvFreq" },
    { FxEqHsvGain, kNone, 2, 1, 0, 2, 0, kCat, 0x200, 360, 0, 180, kRef + 88, "FxEqHsvGain" },
    { FxEqMidFreq, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 124, 4, 4, kRef + 90, "FxEqMidFreq" },
    { FxEqMidGain, kNone, 2, 1, 0, 2, 0, kCat, 0x200, 360, 0, 180, kRef + 92, "FxEqMidGain" },
    { FxEqMidQual, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 60, 0, 0, kRef + 94, "FxEqMidQual" },
    { FxEqLsvFreq, kNone, 1, 1, 0, 2, 0, kCat, 0x200, 72, 4, 4, kRef + 95, "FxEqLsvFreq" },
    { FxEqLsvGain, kNone, 2, 1, 0, 2, 0, kCat, 0x200, 360, 0, 180, kRef + 96, "FxEqLsvGain" },
    { FxEqPeqGain, kNone, 2, 1, 0, 2, 0, kCat, 0x200, 360, 0, 180, kRef + 98, "FxEqPeqGain" },
    { FxRevBypass, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 1, 0, 0, kRef + 196, "FxRevBypass" },
    { FxRevType, kNone, 1, 1, 0, 0, -1, kCat, 0x400, 2, 0, 0, kRef + 197, "FxRevType" },
    { FxRevTime, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 69, 0, 23, kRef + 198, "FxRevTime" },
    { FxRevDiff, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 10, 0, 10, kRef + 199, "FxRevDiff" },
    { FxRevIniDly, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 127, 0, 2, kRef + 200, "FxRevIniDly" },
    { FxRevHpf, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 52, 0, 4, kRef + 201, "FxRevHpf" },
    { FxRevLpf, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 60, 34, 50, kRef + 202, "FxRevLpf" },
    { FxRevRoomSize, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 31, 0, 29, kRef + 203, "FxRevRoomSize" },
    { FxRevHighRatio, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 10, 1, 8, kRef + 204, "FxRevHighRatio" },
    { FxRevLowRatio, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 14, 1, 12, kRef + 205, "FxRevLowRatio" },
    { FxRevDecay, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 63, 0, 27, kRef + 206, "FxRevDecay" },
    { FxRevBal, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 127, 1, 127, kRef + 207, "FxRevBal" },
    { FxRevLowFreq, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 59, 1, 32, kRef + 208, "FxRevLowFreq" },
    { FxRevMixBus1Onf, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 1, 0, 1, kRef + 209, "FxRevMixBus1Onf" },
    { FxRevBus1Level, kNone, 1, 1, 0, 0, 0, kCat, 0x400, 127, 0, 103, kRef + 210, "FxRevBus1Level" },
    { MorphSystemId, kNone, 1, 0, 0x8000 + 4, 6, 0, kCat, 0x40000, 255, 0, 0, kRef + 298, "MorphSystemId" },
    { MorphSystemName, kNone, 1, 0, 0x8000 + 256, 6, 0, kCat, 0x40000, 255, 0, 0, kRef + 302,
        "MorphSystemName" },
    { MorphCompAttack, kNone, 2, 1, 0, 5, 0, kCat, 0x20000, 283, 57, 57, kRef + 1338, "MorphCompAttack" },
    { MorphCompRelease, kNone, 2, 1, 0, 5, 0, kCat, 0x20000, 300, 24, 24, kRef + 1340, "MorphCompRelease" },
    { MorphCompRatio, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 120, 0, 0, kRef + 1342, "MorphCompRatio" },
    { MorphCompKnee, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 2, 0, 0, kRef + 1343, "MorphCompKnee" },
    { MorphCompThreshOfst, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 200, 0, 0, kRef + 1344,
        "MorphCompThreshOfst" },
    { MorphCompMakeupOfst, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 200, 0, 0, kRef + 1345,
        "MorphCompMakeupOfst" },
    { MorphCompScFreq, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 124, 4, 4, kRef + 1346, "MorphCompScFreq" },
    { MorphCompScGain, kNone, 2, 1, 0, 5, 0, kCat, 0x20000, 360, 0, 180, kRef + 1348, "MorphCompScGain" },
    { MorphCompScQual, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 60, 0, 0, kRef + 1350, "MorphCompScQual" },
    { MorphEqHsvFreq, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 124, 60, 60, kRef + 1351, "MorphEqHsvFreq" },
    { MorphEqHsvGain, kNone, 2, 1, 0, 5, 0, kCat, 0x20000, 360, 0, 180, kRef + 1352, "MorphEqHsvGain" },
    { MorphEqMidFreq, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 124, 4, 4, kRef + 1354, "MorphEqMidFreq" },
    { MorphEqMidGain, kNone, 2, 1, 0, 5, 0, kCat, 0x20000, 360, 0, 180, kRef + 1356, "MorphEqMidGain" },
    { MorphEqMidQual, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 60, 0, 0, kRef + 1358, "MorphEqMidQual" },
    { MorphEqLsvFreq, kNone, 1, 1, 0, 5, 0, kCat, 0x20000, 72, 4, 4, kRef + 1359, "MorphEqLsvFreq" },
    { MorphEqLsvGain, kNone, 2, 1, 0, 5, 0, kCat, 0x20000, 360, 0, 180, kRef + 1360, "MorphEqLsvGain" },
    { MorphEqPeqGain, kNone, 2, 1, 0, 5, 0, kCat, 0x20000, 360, 0, 180, kRef + 1362, "MorphEqPeqGain" },
    { PatchDawMeter, kNone, 1, 1, 0, 0, 0, kCat, 0x1000, 0, 0, 0, kRef + 288, "PatchDawMeter" },
    { PatchMasterMeter, kNone, 1, 1, 0, 0, 0, kCat, 0x1000, 0, 0, 0, kRef + 289, "PatchMasterMeter" },
    { PatchFxSend, kNone, 1, 1, 0, 0, 0, kCat, 0x1000, 0, 0, 0, kRef + 290, "PatchFxSend" },
    { PatchLoopbackMode, kNone, 1, 1, 0, 0, 0, kCat, 0x1000, 1, 0, 0, kRef + 291, "PatchLoopbackMode" },
    { GtrFxBypass, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 1, 0, 0, kRef + 211, "GtrFxBypass" },
    { GtrFxType, kNone, 1, 1, 0, 3, -1, kCat, 0x4000, 3, 0, 0, kRef + 212, "GtrFxType" },
    { GtrFxCleanBlend, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 50, kRef + 213, "GtrFxCleanBlend" },
    { GtrFxCleanVolume, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 19, kRef + 214, "GtrFxCleanVolume" },
    { GtrFxCleanDistortion, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 215,
        "GtrFxCleanDistortion" },
    { GtrFxCleanBass, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 61, kRef + 216, "GtrFxCleanBass" },
    { GtrFxCleanMiddle, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 50, kRef + 217, "GtrFxCleanMiddle" },
    { GtrFxCleanTreble, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 40, kRef + 218, "GtrFxCleanTreble" },
    { GtrFxCleanHiTreble, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 30, kRef + 219, "GtrFxCleanHiTreble" },
    { GtrFxCleanUserParam07, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 220,
        "GtrFxCleanUserParam07" },
    { GtrFxCleanOutput, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 127, 0, 64, kRef + 221, "GtrFxCleanOutput" },
    { GtrFxCleanUserParam09, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 0, 0, 0, kRef + 222,
        "GtrFxCleanUserParam09" },
    { GtrFxCleanSpType, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 10, 0, 8, kRef + 223, "GtrFxCleanSpType" },
    { GtrFxCleanSpAir, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 2, 0, 2, kRef + 224, "GtrFxCleanSpAir" },
    { GtrFxCleanMicPosition, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 1, 0, 0, kRef + 225,
        "GtrFxCleanMicPosition" },
    { GtrFxCleanChorus, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 2, 0, 1, kRef + 226, "GtrFxCleanChorus" },
    { GtrFxCleanVibSpeed, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 50, kRef + 227, "GtrFxCleanVibSpeed" },
    { GtrFxCleanVibDepth, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 50, kRef + 228, "GtrFxCleanVibDepth" },
    { GtrFxCleanHidInput, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 88, 40, 64, kRef + 229, "GtrFxCleanHidInput" },
    { GtrFxCleanHidMaxOut, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 64, 34, 64, kRef + 230,
        "GtrFxCleanHidMaxOut" },
    { GtrFxCrunchType, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 1, 0, 1, kRef + 231, "GtrFxCrunchType" },
    { GtrFxCrunchVolume, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 46, kRef + 232, "GtrFxCrunchVolume" },
    { GtrFxCrunchUserParam02, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 233,
        "GtrFxCrunchUserParam02" },
    { GtrFxCrunchBass, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 47, kRef + 234, "GtrFxCrunchBass" },
    { GtrFxCrunchMiddle, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 70, kRef + 235, "GtrFxCrunchMiddle" },
    { GtrFxCrunchTreble, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 53, kRef + 236, "GtrFxCrunchTreble" },
    { GtrFxCrunchPresence, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 28, kRef + 237,
        "GtrFxCrunchPresence" },
    { GtrFxCrunchUserParam07, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 238,
        "GtrFxCrunchUserParam07" },
    { GtrFxCrunchOutput, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 127, 0, 47, kRef + 239, "GtrFxCrunchOutput" },
    { GtrFxCrunchUserParam09, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 0, 0, 0, kRef + 240,
        "GtrFxCrunchUserParam09" },
    { GtrFxCrunchSpType, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 10, 0, 4, kRef + 241, "GtrFxCrunchSpType" },
    { GtrFxCrunchSpAir, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 2, 0, 2, kRef + 242, "GtrFxCrunchSpAir" },
    { GtrFxCrunchMicPosition, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 1, 0, 0, kRef + 243,
        "GtrFxCrunchMicPosition" },
    { GtrFxCrunchUserParam13, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 2, 0, 0, kRef + 244,
        "GtrFxCrunchUserParam13" },
    { GtrFxCrunchUserParam14, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 245,
        "GtrFxCrunchUserParam14" },
    { GtrFxCrunchUserParam15, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 246,
        "GtrFxCrunchUserParam15" },
    { GtrFxCrunchHidInput, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 88, 40, 64, kRef + 247,
        "GtrFxCrunchHidInput" },
    { GtrFxnCrunchHidMaxOut, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 64, 34, 64, kRef + 248,
        "GtrFxnCrunchHidMaxOut" },
    { GtrFxLeadSensitivity, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 1, 0, 0, kRef + 249, "GtrFxLeadSensitivity" },
    { GtrFxLeadPreAmp, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 100, kRef + 250, "GtrFxLeadPreAmp" },
    { GtrFxLeadUserParam02, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 251,
        "GtrFxLeadUserParam02" },
    { GtrFxLeadBass, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 66, kRef + 252, "GtrFxLeadBass" },
    { GtrFxLeadMiddle, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 80, kRef + 253, "GtrFxLeadMiddle" },
    { GtrFxLeadTreble, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 30, kRef + 254, "GtrFxLeadTreble" },
    { GtrFxLeadPresence, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 29, kRef + 255, "GtrFxLeadPresence" },
    { GtrFxLeadMaster, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 49, kRef + 256, "GtrFxLeadMaster" },
    { GtrFxLeadOutput, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 127, 0, 42, kRef + 257, "GtrFxLeadOutput" },
    { GtrFxLeadUserParam09, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 0, 0, 0, kRef + 258, "GtrFxLeadUserParam09" },
    { GtrFxLeadSpType, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 10, 0, 1, kRef + 259, "GtrFxLeadSpType" },
    { GtrFxLeadSpAir, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 2, 0, 2, kRef + 260, "GtrFxLeadSpAir" },
    { GtrFxLeadMicPosition, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 1, 0, 0, kRef + 261, "GtrFxLeadMicPosition" },
    { GtrFxLeadUserParam13, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 2, 0, 0, kRef + 262, "GtrFxLeadUserParam13" },
    { GtrFxLeadUserParam14, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 263,
        "GtrFxLeadUserParam14" },
    { GtrFxLeadUserParam15, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 264,
        "GtrFxLeadUserParam15" },
    { GtrFxLeadHidInput, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 88, 40, 64, kRef + 265, "GtrFxLeadHidInput" },
    { GtrFxLeadHidMaxOut, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 64, 34, 64, kRef + 266, "GtrFxLeadHidMaxOut" },
    { GtrFxDriveType, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 5, 0, 3, kRef + 267, "GtrFxDriveType" },
    { GtrFxDriveGain, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 75, kRef + 268, "GtrFxDriveGain" },
    { GtrFxDriveUserParam02, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 269,
        "GtrFxDriveUserParam02" },
    { GtrFxDriveBass, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 40, kRef + 270, "GtrFxDriveBass" },
    { GtrFxDriveMiddle, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 50, kRef + 271, "GtrFxDriveMiddle" },
    { GtrFxDriveTreble, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 80, kRef + 272, "GtrFxDriveTreble" },
    { GtrFxDrivePresence, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 90, kRef + 273, "GtrFxDrivePresence" },
    { GtrFxDriveMaster, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 40, kRef + 274, "GtrFxDriveMaster" },
    { GtrFxDriveOutput, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 127, 0, 43, kRef + 275, "GtrFxDriveOutput" },
    { GtrFxDriveUserParam09, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 0, 0, 0, kRef + 276,
        "GtrFxDriveUserParam09" },
    { GtrFxDriveSpType, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 10, 0, 6, kRef + 277, "GtrFxDriveSpType" },
    { GtrFxDriveSpAir, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 2, 0, 2, kRef + 278, "GtrFxDriveSpAir" },
    { GtrFxDriveMicPosition, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 1, 0, 0, kRef + 279,
        "GtrFxDriveMicPosition" },
    { GtrFxDriveUserParam13, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 2, 0, 0, kRef + 280,
        "GtrFxDriveUserParam13" },
    { GtrFxDriveUserParam14, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 281,
        "GtrFxDriveUserParam14" },
    { GtrFxDriveUserParam15, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 100, 0, 0, kRef + 282,
        "GtrFxDriveUserParam15" },
    { GtrFxDriveHidInput, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 88, 40, 64, kRef + 283, "GtrFxDriveHidInput" },
    { GtrFxDriveHidMaxOut, kNone, 1, 1, 0, 3, 0, kCat, 0x4000, 64, 34, 64, kRef + 284,
        "GtrFxDriveHidMaxOut" },
    { ChGtrFxInsPrePatch, kNone, 1, 1, 0, 1, 0, kCat, 0x1, 1, 0, 0, kRef + 7, "ChGtrFxInsPrePatch" },
    { ChGtrFxInsPostPatch, kNone, 1, 1, 0, 1, 0, kCat, 0x1, 1, 0, 0, kRef + 8, "ChGtrFxInsPostPatch" },
};
// A row added without its address constant, or the reverse, stops the build here. paramDescriptor
// relies on this, since it checks an address against ParamAddressCount and not against the size of
// the table.
static_assert(std::size(kTable) == ParamAddressCount, "one descriptor per address");

// Runs at compile time through the static_assert below and compares each row's address with its
// position. Swapping the first two rows, for example, would put ChFaderLinkOnf at position 0 and
// give false at once. A duplicated address fails too, because one value cannot equal two
// positions. Only addresses are compared; image offsets, sizes and ranges are not looked at.
constexpr bool addressesInOrder()
{
    for (std::size_t i = 0; i < std::size(kTable); ++i)
        if (kTable[i].address != i)
            return false;
    return true;
}
// This is what lets paramDescriptor index the table directly instead of searching it. A new
// parameter therefore has to go in at the position its address constant names.
static_assert(addressesInOrder(), "a descriptor's address is its index");

// Each entry holds a group id, the number of instances and the bytes from one instance to the
// next. The stride includes padding: a channel strip takes 32 bytes, from 68 up to 100, with bytes
// 81 and 91 unused. The 32 and 26 byte strides are even, so the two-byte values stay at even
// offsets in every instance. The row with id 0 ends the list for findGroup and has to stay last,
// as entries behind it would not be found.
constexpr ParamGroup kGroups[] = {
    { InputChannelGroup, 4, 15 },
    { ChannelStripGroup, 4, 32 },
    { GuitarEffectGroup, 1, 74 },
    { HeadAmpGroup, 2, 2 },
    { MorphSlotGroup, 36, 26 },
    { MorphSetGroup, 4, 260 },
    { 0, 0, 0 },
};

// Each entry covers the bytes from its first byte up to first byte plus instances times record
// size. The ranges do not overlap: four input channels of 15 bytes end at 60, where the DAW send
// begins, and four morph sets of 260 bytes starting at 298 end at 1338, where the morph slots
// begin. Byte 67 belongs to no block, which lets the channel strips start at an even offset.
// Counts and record sizes repeat those in kGroups and have to change together with them, because
// placeOffset strides by kGroups while paramBlock matches against these ranges.
constexpr ParamBlockInfo kBlocks[] = {
    { ParamBlock::InputChannel, "input channel", InputChannelGroup, 4, 15, 0, 0x1 | 0x2 },
    { ParamBlock::DawSend, "DAW send", NoGroup, 1, 7, 60, 0x100 },
    { ParamBlock::ChannelStrip, "channel strip", ChannelStripGroup, 4, 32, 68, 0x200 },
    { ParamBlock::Reverb, "reverb", NoGroup, 1, 15, 196, 0x400 },
    { ParamBlock::GuitarEffect, "guitar effect", GuitarEffectGroup, 1, 74, 211, 0x4000 },
    { ParamBlock::Master, "master", NoGroup, 1, 3, 285, 0x800 },
    { ParamBlock::Patch, "patch", NoGroup, 1, 4, 288, 0x1000 },
    { ParamBlock::HeadAmp, "head amp", HeadAmpGroup, 2, 2, 292, 0x2000 },
    { ParamBlock::System, "system", NoGroup, 1, 2, 296, 0x10000 },
    { ParamBlock::MorphSet, "morph set", MorphSetGroup, 4, 260, 298, 0x40000 },
    { ParamBlock::MorphSlot, "morph slot", MorphSlotGroup, 36, 26, 1338, 0x20000 },
};
// This compares the number of entries only. It does not check that they stand in the order of the
// enum, so code should not index the list by ParamBlock on the strength of it.
static_assert(std::size(kBlocks) == static_cast<std::size_t>(ParamBlock::Count), "one entry per block");

// The order matters: entry i is the channel strip parameter that matches the morph slot value at
// address MorphCompAttack + i. Entry 0 pairs FxCompAttack with MorphCompAttack, and entry 9 pairs
// FxEqHsvFreq with MorphEqHsvFreq. The list is needed because the strip addresses are not
// consecutive; FxMorphValue and FxEqBypass lie between FxCompScQual and FxEqHsvFreq. Paired rows
// in kTable have the same size and range, so a value fits on both sides. Dropping an entry would
// still compile and leave a trailing 0, which is the address of ChPairOnf.
constexpr std::uint16_t kMorphControlled[kMorphValueCount] = {
    FxCompAttack,
    FxCompRelease,
    FxCompRatio,
    FxCompKnee,
    FxCompThreshOfst,
    FxCompMakeupOfst,
    FxCompScFreq,
    FxCompScGain,
    FxCompScQual,
    FxEqHsvFreq,
    FxEqHsvGain,
    FxEqMidFreq,
    FxEqMidGain,
    FxEqMidQual,
    FxEqLsvFreq,
    FxEqLsvGain,
    FxEqPeqGain,
};
// Ties the count to the run of morph slot addresses: from MorphCompAttack to MorphEqPeqGain there
// are 17 consecutive rows, so the last one is the first plus 16. It checks the length of the run,
// not that each pair matches, so the order above has to be kept by hand.
static_assert(MorphCompAttack + kMorphValueCount - 1 == MorphEqPeqGain, "one morph-slot value per entry");

} // namespace

// The length is part of the return type, so a caller can walk this list and the morph slot
// addresses with one index below kMorphValueCount.
std::span<const std::uint16_t, kMorphValueCount> morphControlledParams()
{
    return std::span(kMorphControlled);
}

// The position in the span equals the parameter address, so a caller may use the loop index as the
// address.
std::span<const ParamDescriptor> paramTable()
{
    return kTable;
}

// Gives null for an address of ParamAddressCount or above, so callers with an address from outside
// have to test the result. A valid address costs one array access, with no search.
const ParamDescriptor* paramDescriptor(std::uint16_t address)
{
    return address < ParamAddressCount ? &kTable[address] : nullptr;
}

// The span includes the closing row with id 0 and zero sizes. A caller that loops over it has to
// stop there, as findGroup does, or it will take that row for a group without instances.
std::span<const ParamGroup> paramGroups()
{
    return kGroups;
}

// Searches the short list from the front and returns null when the id is unknown. An id of 0 also
// gives null, since it marks a parameter without a group.
const ParamGroup* findGroup(std::int16_t id)
{
    for (const ParamGroup& g : kGroups) {
        // The end test has to come before the comparison. With the two swapped, a search for id 0
        // would return the closing row, whose count and record size are zero, instead of null.
        if (g.id == 0)
            break;
        if (g.id == id)
            return &g;
    }
    return nullptr;
}

std::span<const ParamBlockInfo> paramBlocks()
{
    return kBlocks;
}

// Finds the block by image position and not by group or category bits. FxRevType at offset 197,
// for example, lies in the reverb range from 196 up to 211. The offset is that of the first
// instance, so the answer is the same for every channel. Since the ranges do not overlap, the
// first match is the only one.
const ParamBlockInfo& paramBlock(const ParamDescriptor& d)
{
    const std::uint32_t offset = imageOffset(d);
    for (const ParamBlockInfo& b : kBlocks)
        if (offset >= b.firstByte && offset < b.firstByte + b.instances * b.recordSize)
            return b;
    // A descriptor that is not from the table and points outside the image ends up here too. It
    // gets the input channel entry and no error, so a caller that accepts such descriptors should
    // check imageOffset first.
    return kBlocks[0]; // unreachable for table rows: every offset lies in a block
}

// The array is kImageSize bytes long, and offsets from imageOffset and placeOffset count from this
// pointer.
const std::uint8_t* referenceBlock()
{
    return kReferenceBlockBytes;
}

// Returns kImageSize, one past the last valid offset, to say that the descriptor does not point
// into the reference block. Callers have to test for that value before using the result as an
// index.
std::uint32_t imageOffset(const ParamDescriptor& d)
{
    // Integer arithmetic: a foreign descriptor may point anywhere, and comparing unrelated
    // pointers is undefined.
    const auto place = reinterpret_cast<std::uintptr_t>(d.defaultPlace);
    const auto start = reinterpret_cast<std::uintptr_t>(kReferenceBlockBytes);
    // The first test keeps the unsigned subtraction from wrapping for a place in front of the
    // array. The second also rejects a pointer to just past the last byte.
    if (place < start || place - start >= kImageSize)
        return kImageSize;
    // For a row written as kRef + 197 this gives back 197.
    return static_cast<std::uint32_t>(place - start);
}

// Tells how many channel numbers placeOffset accepts for a descriptor, counted from 0: 2 for
// HaInputGain, 36 for MorphCompRatio and 1 for an ungrouped row such as FxRevTime. An unknown
// group also yields 1 here, whereas placeOffset answers it with StatusBadGroup, so a count of 1
// does not prove that the descriptor is usable.
std::uint32_t instanceCount(const ParamDescriptor& d)
{
    if (d.group == 0)
        return 1;
    const ParamGroup* g = findGroup(d.group);
    return g ? g->count : 1;
}

// Adds the channel stride and then the element stride to the offset of the first instance.
// FxEqMidGain for channel 2 is 92 + 2 * 32 = 156; MorphSystemName for channel 3, element 10 is 302
// + 3 * 260 + 10 = 1092. The checks run in the order place, group, channel, index, end of value,
// and the first that fails decides the status. Channel and index both count from 0.
int placeOffset(const ParamDescriptor& d, std::uint16_t channel, std::uint16_t index, std::uint32_t& offset)
{
    std::uint32_t at = imageOffset(d);
    // Catches the marker imageOffset returns for a foreign place before any stride is added to it.
    if (at >= kImageSize)
        return StatusBadPlace;
    if (d.group != 0) {
        const ParamGroup* g = findGroup(d.group);
        // A count of zero would fail the channel test below anyway, but here it is reported as a
        // fault of the group and not of the caller's channel. A record size of zero would put
        // every channel on the same bytes.
        if (!g || g->count == 0 || g->recordSize == 0)
            return StatusBadGroup;
        if (channel >= g->count)
            return StatusBadChannel;
        // The channel is already below the count, so the sum stays within the group's records. The
        // last morph slot, 35, puts MorphEqPeqGain at 1362 + 35 * 26 = 2272.
        at += channel * g->recordSize;
    } else if (channel != 0) {
        // A parameter without a group exists once, so a nonzero channel is an error. Ignoring it
        // would let several channel numbers read or change the same value unnoticed.
        return StatusBadChannel;
    }
    // For a parameter that is not an array the index is ignored, whatever its value, and does not
    // lead to StatusBadIndex.
    if (isArray(d)) {
        if (index >= elementCount(d))
            return StatusBadIndex;
        // Elements follow each other without gaps. MorphSystemId takes four bytes from 298, which
        // is why MorphSystemName starts at 302.
        at += index * d.size;
    }
    // The earlier test covered only where the first instance begins; this one covers the end of
    // the chosen value after both strides. A two-byte value starting at the image's last byte is
    // refused, while one that ends exactly at kImageSize passes.
    if (d.size == 0 || at + d.size > kImageSize)
        return StatusBadPlace;
    // The output is written only here, after all checks, so on failure the caller's variable keeps
    // its old value and the status has to be tested before the offset is used.
    offset = at;
    return StatusOk;
}

} // namespace qb::mem

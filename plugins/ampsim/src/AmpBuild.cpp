/*
 * Holds one constant record of identity and editor data per amp model and hands it out by model.
 * The records are built at compile time, so they can be read during static initialisation and the
 * returned references stay valid for the whole run.
 */
#include "ampsim/AmpBuild.h"

namespace qb::ampsim {

namespace {

// Packs four characters into 32 bits, the first in the top byte: "dg01" becomes 0x64673031. The
// array type admits exactly four characters and the terminator, so a literal of another length
// does not compile. The casts through uint8_t keep a negative char from spreading its sign over
// the higher bytes.
constexpr uint32_t fourCharacterCode(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16
        | uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

constexpr const char* kVersion = "1.0.0.0";
// Written out apart from kVersion; neither is derived from the other, so both have to change
// together.
constexpr const char* kShortVersion = "1.0.0";
constexpr const char* kLegalText = "Copyright Kolvarden Media Technologies. All rights reserved.";
constexpr const char* kVendor = "Kolvarden Media Technologies";
constexpr const char* kVendorUrl = "https://www.kolvarden.example/";
constexpr const char* kVendorEmail = "support@kolvarden.example";
constexpr const char* kCategory = "Fx|Distortion";

// Indexed by AmpModel.
constexpr AmpBuild kBuilds[int(AmpModel::kCount)] = {
    { AmpModel::kClean, "QB318-TK_Heritage_CLEAN", "TK Heritage - CLEAN", fourCharacterCode("dg01"), kVersion,
        kShortVersion, kLegalText, kVendor, kVendorUrl, kVendorEmail, kCategory, 2, 4, false,
        { 0xBB0F2796, 0xAB9A48AE, 0x9EED903E, 0x0FFA8E6E },
        { 0xAA896EA8, 0x41754512, 0xA7F4F794, 0x21194D37 }, 12, 5, false, 691, 250, 8, 3,
        { "qb_bak_clean.png", "qb_about_clean.png", "qb_knb_3.png" }, 32 },
    { AmpModel::kCrunch, "QB318-TK_Heritage_CRUNCH", "TK Heritage - CRUNCH", fourCharacterCode("dg02"),
        kVersion, kShortVersion, kLegalText, kVendor, kVendorUrl, kVendorEmail, kCategory, 2, 4, false,
        { 0xEFBCB98C, 0x315B4E39, 0x8214B411, 0x6918765A },
        { 0xAAAA53A7, 0xFFCF465D, 0xA012EB22, 0x6BE971BF }, 8, 6, false, 691, 190, 0, 2,
        { "qb_bak_crunch.png", "qb_about_crunch.png", "qb_knb_2.png" }, 64 },
    { AmpModel::kLead, "QB318-TK_Heritage_LEAD", "TK Heritage - LEAD", fourCharacterCode("dg03"), kVersion,
        kShortVersion, kLegalText, kVendor, kVendorUrl, kVendorEmail, kCategory, 2, 4, false,
        { 0xFF676927, 0x94E74EA5, 0xA6DDDE0F, 0x88E30C22 },
        { 0xAAEBB182, 0x31E54010, 0x8D40ABB5, 0x87BB60F3 }, 9, 7, true, 691, 190, 0, 2,
        { "qb_bak_lead.png", "qb_about_lead.png", "qb_knb_2.png" }, 64 },
    { AmpModel::kDrive, "QB318-TK_Heritage_DRIVE", "TK Heritage - DRIVE", fourCharacterCode("dg04"), kVersion,
        kShortVersion, kLegalText, kVendor, kVendorUrl, kVendorEmail, kCategory, 2, 4, false,
        { 0x58AD88EF, 0xC71D4BCA, 0xB6CFAF4D, 0xF7B44833 },
        { 0xAA7B4B94, 0xF0A74D97, 0xB7AC7747, 0xBABB74EA }, 9, 8, true, 691, 190, 0, 6,
        { "qb_bak_drive.png", "qb_about_drive.png", "qb_knb_6.png" }, 32 },
};

} // namespace

// A value outside the enumeration gets the kLead record instead of reading past the table, so a
// caller cannot tell from the reference alone that its model was unknown. The record's own model
// field shows which one was returned.
const AmpBuild& ampBuild(AmpModel model)
{
    const int m = int(model);
    return kBuilds[m >= 0 && m < int(AmpModel::kCount) ? m : int(AmpModel::kLead)];
}

} // namespace qb::ampsim

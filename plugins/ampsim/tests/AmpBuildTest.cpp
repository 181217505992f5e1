// The four amp builds: the description values the factory and host adapters read, the
// class ids (each module's pair its own), and what differs between the models beside the
// engines.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ampsim/AmpBuild.h"
#include "ampsim/AmpParameters.h"
#include "sdk/base/FUID.h"

namespace qb::test {
namespace {

using namespace ampsim;

// Looks up each of the four models through ampBuild and holds the returned record against a table
// of literal values, one row per model. Two helpers turn the record's class ids and numeric code
// into text, so they compare as strings and can be gathered in sets. The first test checks
// identity and then uniqueness across all rows; the second also reads ampParameters and ampModel,
// so that the build record and the parameter tables cannot drift apart.
std::string idText(const AmpClassId& id)
{
    // 32 hex digits and the terminating null.
    char text[33] = {};
    Kolvarden::FUID(id.w1, id.w2, id.w3, id.w4).toString(text);
    return text;
}

std::string codeText(uint32_t code)
{
    // The highest byte comes first, and each cast keeps only the low eight bits of the shifted
    // value: 0x64673033 >> 16 is 0x6467, which leaves 0x67, 'g', and the whole code reads "dg03".
    return { char(code >> 24), char(code >> 16), char(code >> 8), char(code) };
}

TEST(AmpBuildTest, DescriptionValuesAndClassIds)
{
    struct Row {
        AmpModel model;
        const char* module;
        const char* name;
        const char* code;
        uint32_t codeValue;
        const char* processor;
        const char* controller;
    };
    const Row rows[] = {
        { AmpModel::kLead, "QB318-TK_Heritage_LEAD", "TK Heritage - LEAD", "dg03", 0x64673033,
            "FF67692794E74EA5A6DDDE0F88E30C22", "AAEBB18231E540108D40ABB587BB60F3" },
        { AmpModel::kCrunch, "QB318-TK_Heritage_CRUNCH", "TK Heritage - CRUNCH", "dg02", 0x64673032,
            "EFBCB98C315B4E398214B4116918765A", "AAAA53A7FFCF465DA012EB226BE971BF" },
        { AmpModel::kClean, "QB318-TK_Heritage_CLEAN", "TK Heritage - CLEAN", "dg01", 0x64673031,
            "BB0F2796AB9A48AE9EED903E0FFA8E6E", "AA896EA841754512A7F4F79421194D37" },
        { AmpModel::kDrive, "QB318-TK_Heritage_DRIVE", "TK Heritage - DRIVE", "dg04", 0x64673034,
            "58AD88EFC71D4BCAB6CFAF4DF7B44833", "AA7B4B94F0A74D97B7AC7747BABB74EA" },
    };
    // Filled across all rows and counted after the loop: a set drops duplicates, so a repeated
    // value shows as a smaller size.
    std::set<std::string> ids, names, codes;
    for (const Row& row : rows) {
        const AmpBuild& b = ampBuild(row.model);
        SCOPED_TRACE(row.name);
        // Catches a lookup that returns another model's record.
        EXPECT_EQ(b.model, row.model);
        EXPECT_STREQ(b.moduleName, row.module);
        EXPECT_STREQ(b.pluginName, row.name);
        EXPECT_EQ(b.uniqueId, row.codeValue);
        EXPECT_EQ(codeText(b.uniqueId), row.code);
        EXPECT_EQ(idText(b.processorId), row.processor);
        EXPECT_EQ(idText(b.controllerId), row.controller);
        EXPECT_STREQ(b.version, "1.0.0.0") << "the class version";
        EXPECT_STREQ(b.shortVersion, "1.0.0") << "the about box's";
        EXPECT_STREQ(b.vendor, "Kolvarden Media Technologies");
        EXPECT_STREQ(b.category, "Fx|Distortion");
        EXPECT_NE(b.stereo, 0);
        EXPECT_EQ(b.meterCount, kAmpMeterCount);
        EXPECT_FALSE(b.eventInput) << "no Midi In bus";
        EXPECT_NE(std::string(b.vendorUrl), "");
        EXPECT_NE(std::string(b.vendorEmail).find('@'), std::string::npos);
        EXPECT_NE(std::string(b.legalText), "");
        // Processor and controller ids share one set, so a processor id equal to any controller id
        // is caught too: four models with two ids each must leave eight.
        ids.insert(idText(b.processorId));
        ids.insert(idText(b.controllerId));
        names.insert(b.pluginName);
        codes.insert(codeText(b.uniqueId));
    }
    EXPECT_EQ(ids.size(), 8u) << "no module names another's class";
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(codes.size(), 4u);
}

TEST(AmpBuildTest, WhatDiffersBetweenTheModels)
{
    struct Row {
        AmpModel model;
        // In each row bypass is parameters - 1, the last index; adding a parameter to a model
        // moves both numbers.
        int32_t parameters, bypass, effectType;
        bool oversampling;
        int32_t height;
        const char* switchName;
        int32_t switchPositions;
        const char* background;
        const char* switchStrip;
    };
    const Row rows[] = {
        { AmpModel::kLead, 9, 8, 7, true, 190, "TYPE", 2, "qb_bak_lead.png", "qb_knb_2.png" },
        { AmpModel::kCrunch, 8, 7, 6, false, 190, "TYPE", 2, "qb_bak_crunch.png", "qb_knb_2.png" },
        { AmpModel::kClean, 12, 11, 5, false, 250, "CHORUS", 3, "qb_bak_clean.png", "qb_knb_3.png" },
        { AmpModel::kDrive, 9, 8, 8, true, 190, "AMP TYPE", 6, "qb_bak_drive.png", "qb_knb_6.png" },
    };
    for (const Row& row : rows) {
        const AmpBuild& b = ampBuild(row.model);
        const AmpParameterSet& set = ampParameters(row.model);
        SCOPED_TRACE(b.pluginName);
        EXPECT_EQ(b.parameterCount, row.parameters);
        EXPECT_EQ(int32_t(set.parameters.size()), row.parameters);
        EXPECT_EQ(ampModel(row.model).bypassIndex, row.bypass);
        EXPECT_EQ(b.effectTypeId, row.effectType);
        // The effect type is held in both the build record and the parameter set, and the two must
        // agree.
        EXPECT_EQ(set.effectTypeId, row.effectType);
        EXPECT_EQ(b.toneOversampling, row.oversampling);
        EXPECT_EQ(b.editorWidth, 691);
        EXPECT_EQ(b.editorHeight, row.height);
        // switchParameter is an index into this model's parameter list, so a reordered list shows
        // up here as a wrong name.
        EXPECT_STREQ(set.parameters[size_t(b.switchParameter)].name, row.switchName);
        EXPECT_EQ(b.switchPositions, row.switchPositions);
        EXPECT_STREQ(b.bitmaps.background, row.background);
        EXPECT_STREQ(b.bitmaps.switchStrip, row.switchStrip);
        // Only the nine-character prefix is compared; the rest of the file name is left open.
        EXPECT_EQ(std::string(b.bitmaps.about).substr(0, 9), "qb_about_");
    }
}

} // namespace
} // namespace qb::test

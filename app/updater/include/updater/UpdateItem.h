// One package offered by the update list, and the part of it that travels with the package
// through the confirmation dialog and the update actions.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

namespace qb::updater {

// Copied whole wherever it goes.
struct UpdateItemInfo {
    enum Flag : std::uint32_t {
        kHasPackNumbers = 1, // packNumbers is filled
        kHasGroups = 2, // groups is filled
        kManual = 4, // the package must be installed by hand
    };
    std::uint32_t flags = 0;
    QList<std::int32_t> packNumbers; // in document order, duplicates kept
    QMap<std::int32_t, std::int32_t> groups; // group number -> order; the first entry of a group stays
    std::uint8_t firmware = 0; // 1 for firmware items, 0 for software items
    QString displayName;

    friend bool operator==(const UpdateItemInfo&, const UpdateItemInfo&) = default;
};

struct UpdateItem {
    QString versionText; // firmware: offered hex versions joined by "/"; software: the "ver" text
    QString remark; // nothing in the list fills it
    QString file; // download address, never empty in a read item
    QString releaseNotes; // may be empty
    UpdateItemInfo info;

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

// True when a and b share a pack number.
bool packsOverlap(const UpdateItemInfo& a, const UpdateItemInfo& b);

// The first group number of a (ascending) that b also holds: true with both orders, false when
// they share no group (the orders are then left alone).
bool firstSharedGroupOrders(const QMap<std::int32_t, std::int32_t>& a,
    const QMap<std::int32_t, std::int32_t>& b, std::int32_t& orderA, std::int32_t& orderB);

} // namespace qb::updater

// Where each hive lives and how it is read and changed on disk.
#pragma once

#include <functional>
#include <string>

#include "Hive.h"
#include "registry/Registry.h"

namespace qb::registry {

enum class HiveId { Classes, User, Machine, Count };

std::string hivePath(HiveId hive);

// Loads the hive into root (empty when the file does not exist yet). detail explains a
// failure (the file and line for ERROR_REGISTRY_CORRUPT).
LSTATUS readHive(HiveId hive, Key& root, std::string& detail);

// Runs change on the current hive under the hive's lock, and writes the result when change
// succeeds and sets changed. Nothing is written when the file cannot be read or parsed.
LSTATUS modifyHive(
    HiveId hive, const std::function<LSTATUS(Key& root, bool& changed)>& change, std::string& detail);

// Removes the hive's file and lock file, and its folder when that is left empty, if the hive
// holds no key and no value; a hive that holds anything is left as it is. ERROR_SUCCESS then
// too, and when there is no hive.
LSTATUS deleteEmptyHive(HiveId hive, std::string& detail);

} // namespace qb::registry

#pragma once
// The two kinds of event and mutex objects that must behave alike within one process.

#include <gtest/gtest.h>

#include <string>

struct ObjectKind {
    const char* label;
    const char* name; // null: process-local
};

inline const ObjectKind kObjectKinds[] = {
    { "Local", nullptr },
    { "Named", "test.object" },
};

inline std::string objectKindLabel(const ::testing::TestParamInfo<ObjectKind>& info)
{
    return info.param.label;
}

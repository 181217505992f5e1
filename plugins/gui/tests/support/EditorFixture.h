#pragma once
// The harness editor opened on its storage and meters, run by the editor harness.

#include <gtest/gtest.h>

#include <memory>

#include "framework/OParameterStorageBase.h"
#include "framework/OVuBuffer.h"
#include "gui/testsupport/EditorHarness.h"
#include "gui/testsupport/HarnessEditor.h"
#include "gui/testsupport/HarnessWidgets.h"
#include "gui/testsupport/TestHostLink.h"

namespace qb::test {

inline OPoint centre(const ORect& r)
{
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

struct EditorFixture : ::testing::Test {
    std::unique_ptr<OParameterStorageBase> storage = makeHarnessStorage();
    OVuBuffer meterValues { 2, 0.0f };
    TestHostLink link { &harnessResources() };
    HarnessEditor editor { &link };
    EditorHarness harness { editor };

    void SetUp() override
    {
        link.storage = storage.get();
        link.vuBuffer = &meterValues;
        harness.open();
    }

    // A double click on the edit field, which then tracks.
    void startEditing()
    {
        harness.click(centre(HarnessEditor::kFieldRect));
        harness.input.advance(100);
        harness.click(centre(HarnessEditor::kFieldRect));
    }
};

} // namespace qb::test

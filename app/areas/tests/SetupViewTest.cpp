// The setup page over the recording fake server: what each selection writes to the device or
// the setup data, and the control panel that starts only from its configured absolute path and
// otherwise says why it did not.
#include "app/testsupport/SceneFixture.h"

#include "app/areas/SetupView.h"
#include "app/console/ComboBoxController.h"
#include "app/resources/AppResources.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "registry/Registry.h"
#include "testsupport/TempDir.h"
#include "testsupport/TempRegistry.h"
#include "testsupport/Wait.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace qb::app;
using namespace qb::test;

// The device writes of the journal as "address:channel=value".
std::set<std::string> writes(const std::vector<std::string>& calls)
{
    // As a set, the result ignores order and counts repeated writes once.
    std::set<std::string> result;
    for (const std::string& call : calls) {
        int address = 0, channel = 0, value = 0;
        // All three numbers must be read for a call to count, which skips other journal entries.
        // "setValue(26,1,1" becomes "26:1=1".
        if (std::sscanf(call.c_str(), "setValue(%d,%d,%d", &address, &channel, &value) == 3)
            result.insert(
                std::to_string(address) + ":" + std::to_string(channel) + "=" + std::to_string(value));
    }
    return result;
}

// Both modes are listed in every row, so a selection that changes the wrong setting is noticed as
// well.
struct SelectRow {
    const char* name;
    int box; // high-pass, knob mode, slider mode, input 3/4 level
    int entry;
    std::set<std::string> deviceWrites;
    int knobMode;
    int sliderMode;
};

class SetupViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::initResources();
        page = new SetupView(nullptr, &fixture.setup());
        // Building the page may already call the device; clearing the journal leaves only the
        // calls of the selection.
        fixture.clearCalls();
    }
    void TearDown() override { delete page; }

    SceneFixture fixture;
    ScriptedMessageBoxes boxes;
    QPointer<SetupView> page;
};

class SetupViewSelectTest : public SetupViewTest, public ::testing::WithParamInterface<SelectRow> { };

TEST_P(SetupViewSelectTest, SelectionWritesWhatItControls)
{
    const SelectRow& row = GetParam();
    QSignalSpy knob(&fixture.setup(), &SetupData::knobMouseControlChanged);

    // Calls the slot a click on the list entry would reach, so no popup has to be opened.
    page->comboBoxes().at(row.box)->slotItemSelected(row.entry);

    EXPECT_EQ(writes(fixture.journal()), row.deviceWrites);
    EXPECT_EQ(fixture.setup().knobMouseControl(), row.knobMode);
    EXPECT_EQ(fixture.setup().sliderMouseControl(), row.sliderMode);
    // The knob mode starts at 0, so a change signal is expected only in the row that sets it to 1.
    EXPECT_EQ(knob.count(), row.knobMode == 1 ? 1 : 0);

    // A new page shows the application settings as they are now.
    delete page;
    // Assigned to the fixture's page, so TearDown() deletes the new one.
    page = new SetupView(nullptr, &fixture.setup());
    EXPECT_EQ(page->comboBoxes().at(1)->currentIndex(), row.knobMode);
    EXPECT_EQ(page->comboBoxes().at(2)->currentIndex(), row.sliderMode);
}

// Entry 3 of box 0 writes the value 3 to address 4 on channels 0 to 3. Entry 1 of box 3 makes a
// single write, on channel 1 of address 26. The knob and slider rows expect an empty set: these
// modes must not reach the device.
const SelectRow kSelectRows[] = {
    { "HundredHertzOnAllFourInputs", 0, 3, { "4:0=3", "4:1=3", "4:2=3", "4:3=3" }, 0, 0 },
    { "MinusTenOnInputsThreeAndFourOnly", 3, 1, { "26:1=1" }, 0, 0 },
    { "LinearKnobsStayInTheApplication", 1, 1, {}, 1, 0 },
    { "JumpingFadersStayInTheApplication", 2, 1, {}, 0, 1 },
};
INSTANTIATE_TEST_SUITE_P(Rows, SetupViewSelectTest, ::testing::ValuesIn(kSelectRows),
    [](const auto& info) { return std::string(info.param.name); });

// One value for each state the panel's installation can be in; only kInstalled may start a
// program.
enum class Program { kNoPath, kMissing, kRelative, kNotExecutable, kInstalled };

struct PanelRow {
    const char* name;
    Program program;
    const char* why; // the second line of the box, %1 the program's path
};

class SetupViewPanelTest : public SetupViewTest, public ::testing::WithParamInterface<PanelRow> {
protected:
    // Writes the folder to the machine-wide key. The fixture's TempRegistry member already exists
    // by then and takes the write. Without a call to this the path is unregistered, which is the
    // kNoPath case.
    void setPath(const std::string& folder)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Orvane\\Orvane Kolvarden USB Driver", 0,
                      nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        const std::u16string text = QString::fromStdString(folder).toStdU16String();
        // The size is in bytes and includes the closing null: "control-panel/" has 14 characters,
        // so (14 + 1) * 2 = 30 bytes.
        ASSERT_EQ(RegSetValueEx(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      DWORD((text.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The stand-in program leaves a file behind when it runs.
    void writeProgram(bool executable)
    {
        QFile file(QString::fromStdString(dir.file("kvusb_cp.exe")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The shell expands $0 to the script's own path, so a run creates kvusb_cp.exe.ran beside
        // it.
        file.write("#!/bin/sh\ntouch \"$0.ran\"\n");
        file.close();
        // The content is the same in both cases; only the execute permission differs.
        file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
    }

    TempRegistry registry;
    TempDir dir { "control-panel" };
};

TEST_P(SetupViewPanelTest, StartsOnlyTheConfiguredProgramOrSaysItCouldNot)
{
    const Program program = GetParam().program;
    switch (program) {
    case Program::kNoPath:
        break;
    case Program::kMissing:
        // The folder ends with a slash, as the program's name is joined directly to it in the
        // expected paths below.
        setPath(dir.path() + "/");
        break;
    case Program::kRelative:
        setPath("control-panel/");
        break;
    case Program::kNotExecutable:
        setPath(dir.path() + "/");
        writeProgram(false);
        break;
    case Program::kInstalled:
        setPath(dir.path() + "/");
        writeProgram(true);
        break;
    }

    page->slotControlPanelButtonClicked();

    if (program == Program::kInstalled) {
        EXPECT_TRUE(boxes.shown().empty());
        // The program runs as a separate process, so its file may appear some time after the slot
        // returns; the wait allows up to 30 seconds.
        EXPECT_TRUE(waitUntil(
            [&] { return QFile::exists(QString::fromStdString(dir.file("kvusb_cp.exe.ran"))); }, 30000));
        return;
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The first line of the box is fixed and the second depends on the row. For the row without a
    // %1 marker arg() leaves the text as it is.
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral("Could not start Control Panel.\n")
            + QString::fromLatin1(GetParam().why)
                  .arg(program == Program::kRelative ? QStringLiteral("control-panel/kvusb_cp.exe")
                                                     : QString::fromStdString(dir.file("kvusb_cp.exe"))));
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Ok);
}

// The last text stays empty because an installed program shows no box and the test returns before
// comparing it.
const PanelRow kPanelRows[] = {
    { "NoFolderConfigured", Program::kNoPath,
        "No control panel of the USB driver is registered on this computer." },
    { "ProgramMissing", Program::kMissing, "%1 does not exist." },
    { "RelativeFolder", Program::kRelative, "The control panel's folder is not a full path: %1" },
    { "NotExecutable", Program::kNotExecutable, "%1 is not a program." },
    { "Installed", Program::kInstalled, "" },
};
INSTANTIATE_TEST_SUITE_P(Rows, SetupViewPanelTest, ::testing::ValuesIn(kPanelRows),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The console's small services: fonts, threads and opening documents (through the test's
// opener, with the warning box answered by the test and the desktop's programs looked up in
// folders of the test's own).
#include "app/console/QBUtilities.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedMessageBoxes.h"

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace util = qb::app::NS_QBUtilities;
using qb::test::ScriptedMessageBoxes;

// Calls the console's helper functions directly and checks their answers: scaled point sizes,
// fonts, the GUI thread test, the modifier override and the opening of documents. The document
// tests share a fixture that puts a recorder in place of the opener, points the desktop's data
// folders into a temporary directory and catches the warning boxes. A test makes its files, calls
// a helper, then checks the paths the opener received and the boxes shown.
struct SizeRow {
    const char* name;
    int pointSize;
    int dpi;
    int expected;
};

// The size is scaled by 96 / dpi: 9 * 96 / 120 = 7.2 gives 7, 8 * 96 / 144 = 5.3 gives 5, and 7 *
// 96 / 72 = 9.3 gives 9. A dpi of 0 leaves the size as it is.
const SizeRow kSizeRows[] = {
    { "At96Unchanged", 9, 96, 9 },
    { "At120NineBecomesSeven", 9, 120, 7 },
    { "At144EightBecomesFive", 8, 144, 5 },
    { "At72Larger", 7, 72, 9 },
    { "NoDpiUnchanged", 10, 0, 10 },
};

class ScaledSize : public testing::TestWithParam<SizeRow> { };

TEST_P(ScaledSize, KeepsThePixelSize)
{
    EXPECT_EQ(util::scaledPointSize(GetParam().pointSize, GetParam().dpi), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(QBUtilities, ScaledSize, testing::ValuesIn(kSizeRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QBUtilitiesTest, FontIsNotAntialiasedAndKeepsItsSizeAt96Dpi)
{
    QWidget widget;
    // The size check below holds at 96 dpi, where scaling changes nothing, so another resolution
    // stops the test here.
    ASSERT_EQ(widget.logicalDpiX(), 96) << "tests run with QT_FONT_DPI=96";
    const QFont font = util::createFont(&widget, QStringLiteral("Orvane EBM8 Regular"), 8);
    // QFont::family gives back the requested name, so the font need not be installed.
    EXPECT_EQ(font.family(), QStringLiteral("Orvane EBM8 Regular"));
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_EQ(font.styleStrategy(), QFont::NoAntialias);
    EXPECT_EQ(font.styleHint(), QFont::AnyStyle);
    EXPECT_FALSE(font.italic());
}

TEST(QBUtilitiesTest, GuiThreadIsTheApplicationsThread)
{
    EXPECT_TRUE(util::isGuiThread());
    // Starts as true, so the check fails if the thread never writes it. join waits for the write
    // before the value is read.
    bool elsewhere = true;
    std::thread([&] { elsewhere = util::isGuiThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(QBUtilitiesTest, NoModifierIsHeldInATest)
{
    EXPECT_EQ(util::keyboardModifiers(), 0);
    util::setKeyboardModifiersOverride(int(Qt::ControlModifier | Qt::ShiftModifier));
    // Qt's Shift is 0x02000000 and its Control 0x04000000.
    EXPECT_EQ(util::keyboardModifiers(), 0x06000000);
    // The override is not tied to this test; left in place, it would make later tests see both
    // keys held.
    util::setKeyboardModifiersOverride(std::nullopt);
}

class Documents : public testing::Test {
protected:
    void SetUp() override
    {
        // The desktop's programs are declared in these folders only; the types of files are
        // the system's, through a folder that holds them and nothing else.
        const QString types = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation, QStringLiteral("mime"), QStandardPaths::LocateDirectory);
        // The lookup above has to come before the variables are changed, since it searches the
        // system's own folders. This folder must exist before a link can be made in it.
        QDir().mkpath(QString::fromStdString(dir.file("types")));
        if (!types.isEmpty())
            QFile::link(types, QString::fromStdString(dir.file("types/mime")));
        // Neither home nor system declares a program until a test puts a file there, so what is
        // installed on the machine cannot change a result.
        env.set("XDG_DATA_HOME", dir.path() + "/home");
        env.set("XDG_DATA_DIRS", dir.path() + "/system:" + dir.path() + "/types");
        // The function keeps a pointer to the fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        util::setDocumentOpener([this](const QString& path) {
            opened.push_back(path);
            return openerAnswer;
        });
    }
    void TearDown() override { util::setDocumentOpener({}); }

    // Makes the folders on the way as well, so the name may contain slashes, and returns the full
    // path.
    QString makeFile(const QString& name, const QByteArray& content = "%PDF-1.4\n")
    {
        const QString path = QString::fromStdString(dir.path()) + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // EXPECT is needed here, because ASSERT returns without a value and this function returns
        // a QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Members are destroyed in reverse order, so env goes before the folder its variables point
    // into.
    qb::test::TempDir dir { "documents" };
    qb::test::ScopedEnv env;
    ScriptedMessageBoxes boxes;
    std::vector<QString> opened;
    bool openerAnswer = true;
};

TEST_F(Documents, AnExistingFileIsOpenedWhateverItsPath)
{
    const QString spaced = makeFile(QStringLiteral("Operation Manual (v1).pdf"));
    EXPECT_TRUE(util::openDocumentOrWarn(nullptr, spaced));
    // Longer than the 260 characters a fixed path buffer would hold.
    const QString deep = makeFile(QString(120, QLatin1Char('d')) + QLatin1Char('/')
        + QString(150, QLatin1Char('e')) + QStringLiteral(".pdf"));
    // Below the test's folder the path has 120 + 1 + 150 + 4 = 275 characters, while each part
    // stays under the 255 that common file systems allow.
    EXPECT_TRUE(util::openDocument(deep, nullptr));
    EXPECT_EQ(opened, (std::vector<QString> { spaced, deep }));
    EXPECT_TRUE(boxes.shown().empty());
}

// A document that cannot be opened: the box names the file, then what is missing.
struct FailedOpenRow {
    const char* name;
    const char* file; // made in the test's folder; null: a null path
    bool present;
    const char* declared; // a program's declaration as "FOLDER/NAME: LINE", or none
    const char* why;
};

class DocumentsFailedOpen : public Documents, public testing::WithParamInterface<FailedOpenRow> { };

TEST_P(DocumentsFailedOpen, TheWarningNamesTheFileAndWhatIsMissing)
{
    const FailedOpenRow& row = GetParam();
    // The opener reports failure, so a file that exists ends in a warning too.
    openerAnswer = false;
    QString path;
    if (row.file)
        path = row.present ? makeFile(QString::fromLatin1(row.file))
                           : QString::fromStdString(dir.file(row.file));
    if (row.declared) {
        const QString declared = QString::fromLatin1(row.declared);
        // Splits at the first colon and space: the left part becomes a file below the test's
        // folder, the right part its single line.
        const qsizetype colon = declared.indexOf(QStringLiteral(": "));
        makeFile(declared.left(colon), declared.mid(colon + 2).toLatin1() + '\n');
    }

    EXPECT_FALSE(util::openDocumentOrWarn(nullptr, path));

    // A missing file has to be noticed before the opener is asked.
    EXPECT_EQ(opened.size(), row.present ? 1u : 0u);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const qb::test::ShownBox& box = boxes.shown()[0];
    EXPECT_EQ(box.title, QStringLiteral("tarnQuil QB318"));
    EXPECT_EQ(box.text,
        QStringLiteral("Failed to load \"%1\" document.\n").arg(path) + QString::fromLatin1(row.why));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(box.hasParent);
}

// The first text applies when no program declares the type, the second when one does but the
// opener returned false.
const char kNoViewer[] = "No program that opens PDF document (application/pdf) is installed.";
const char kViewerFailed[] = "The program that opens PDF document (application/pdf) did not start.";

// A viewer counts when its own desktop file lists application/pdf, even after another type, or
// when mimeinfo.cache maps the type to it. One that lists image/png alone does not.
const FailedOpenRow kFailedOpenRows[] = {
    { "MissingFile", "gone.pdf", false, nullptr, "The file does not exist." },
    { "NullPath", nullptr, false, nullptr, "The file does not exist." },
    { "NoViewerInstalled", "QB318_OperationManual.pdf", true, nullptr, kNoViewer },
    { "OnlyAViewerOfOtherTypes", "manual.pdf", true,
        "system/applications/pictures.desktop: MimeType=image/png;", kNoViewer },
    { "ViewerOfTheUser", "manual.pdf", true,
        "home/applications/reader.desktop: MimeType=text/plain;application/pdf;", kViewerFailed },
    { "ViewerInTheDesktopCache", "manual.pdf", true,
        "system/applications/mimeinfo.cache: application/pdf=reader.desktop;", kViewerFailed },
};
INSTANTIATE_TEST_SUITE_P(Rows, DocumentsFailedOpen, testing::ValuesIn(kFailedOpenRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Documents, TheManualIsLookedForBesideTheProgram)
{
    // Needs a folder without this manual beside the test program. The path in the message shows
    // where the helper looked.
    EXPECT_FALSE(util::openOperationManual(
        nullptr, QStringLiteral("QB318_OperationManual.pdf"), QStringLiteral("tarnQuil_QB318")));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral("Failed to load \"%1/QB318_OperationManual.pdf\" document.\nThe file does not exist.")
            .arg(QCoreApplication::applicationDirPath()));
}

} // namespace

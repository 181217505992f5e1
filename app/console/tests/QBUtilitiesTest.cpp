// The console's small services: fonts, threads and opening documents (through the test's
// opener, with the warning box answered by the test).
#include "app/console/QBUtilities.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/ScriptedMessageBoxes.h"

#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace util = qb::app::NS_QBUtilities;
using qb::test::ScriptedMessageBoxes;

struct SizeRow {
    const char* name;
    int pointSize;
    int dpi;
    int expected;
};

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
    ASSERT_EQ(widget.logicalDpiX(), 96) << "tests run with QT_FONT_DPI=96";
    const QFont font = util::createFont(&widget, QStringLiteral("Orvane EBM8 Regular"), 8);
    EXPECT_EQ(font.family(), QStringLiteral("Orvane EBM8 Regular"));
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_EQ(font.styleStrategy(), QFont::NoAntialias);
    EXPECT_EQ(font.styleHint(), QFont::AnyStyle);
    EXPECT_FALSE(font.italic());
}

TEST(QBUtilitiesTest, GuiThreadIsTheApplicationsThread)
{
    EXPECT_TRUE(util::isGuiThread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = util::isGuiThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(QBUtilitiesTest, NoModifierIsHeldInATest)
{
    EXPECT_EQ(util::keyboardModifiers(), 0);
    util::setKeyboardModifiersOverride(int(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(util::keyboardModifiers(), 0x06000000);
    util::setKeyboardModifiersOverride(std::nullopt);
}

class Documents : public testing::Test {
protected:
    void SetUp() override
    {
        util::setDocumentOpener([this](const QString& path) {
            opened.push_back(path);
            return openerAnswer;
        });
    }
    void TearDown() override { util::setDocumentOpener({}); }

    QString makeFile(const QString& name)
    {
        const QString path = QString::fromStdString(dir.path()) + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    qb::test::TempDir dir { "documents" };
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
    EXPECT_TRUE(util::openDocument(deep, nullptr));
    EXPECT_EQ(opened, (std::vector<QString> { spaced, deep }));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Documents, AFailedOpenWarnsWithThePath)
{
    const QString missing = QString::fromStdString(dir.file("gone.pdf"));
    EXPECT_FALSE(util::openDocumentOrWarn(nullptr, missing));
    EXPECT_TRUE(opened.empty());
    openerAnswer = false;
    const QString present = makeFile(QStringLiteral("refused.pdf"));
    EXPECT_FALSE(util::openDocumentOrWarn(nullptr, present));
    EXPECT_FALSE(util::openDocumentOrWarn(nullptr, QString()));

    ASSERT_EQ(boxes.shown().size(), 3u);
    const qb::test::ShownBox& box = boxes.shown()[0];
    EXPECT_EQ(box.title, QStringLiteral("tarnQuil QB318"));
    EXPECT_EQ(box.text, QStringLiteral("Failed to load \"%1\" document.").arg(missing));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(box.hasParent);
    EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("Failed to load \"%1\" document.").arg(present));
    EXPECT_EQ(boxes.shown()[2].text, QStringLiteral("Failed to load \"\" document."));
}

TEST_F(Documents, TheManualIsLookedForBesideTheProgram)
{
    EXPECT_FALSE(util::openOperationManual(
        nullptr, QStringLiteral("QB318_OperationManual.pdf"), QStringLiteral("tarnQuil_QB318")));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
        QStringLiteral("Failed to load \"%1/QB318_OperationManual.pdf\" document.")
            .arg(QCoreApplication::applicationDirPath()));
}

} // namespace

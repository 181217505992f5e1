// The about page over the recording fake of the memory server: the firmware versions as the
// device's thread reports them, the wait for them, the credits, the running state around an
// update and what the page does at its end, and its destruction while answers come.
#include "updater/AboutView.h"
#include "updater/ConfirmUpdate.h"
#include "updater/EasterEgg.h"

#include "app/console/ToggleButtonController.h"
#include "app/core/SetupData.h"
#include "memapi/testsupport/FakeMemApi.h"
#include "support/TestFiles.h"

#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using updater::AboutView;
using updater::EasterEgg;

// The area manager as the page sees it.
class FakeHost : public updater::AboutPageHost {
public:
    bool mask = false;
    QStringList opened;
    bool isMaskShown() const override { return mask; }
    // The same path whatever is dropped: the drop test checks that the page passes on the host's
    // answer, not how a drop is read.
    QString sceneFileFromDrop(const QDropEvent*) const override
    {
        return QStringLiteral("/scenes/live.QB318");
    }
    void openSceneFile(const QString& path) override { opened << path; }
};

// Gives each test a SetupData on the fake server, and a page on demand. The page holds bare
// pointers to setup_ and host_, so it has to go before them.
class AboutViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::SetupDataParts parts;
        // Both interfaces come from the one fake, so what the page sends and what the device
        // reports meet in api_. The lambda refers to this fixture, which outlives setup_.
        parts.createServer = [this](IQBMemAPI*& memApi, IModelService*& model) {
            api_.QueryInterface(IID_IQBMemAPI, reinterpret_cast<void**>(&memApi));
            api_.QueryInterface(IID_IModelService, reinterpret_cast<void**>(&model));
            return true;
        };
        setup_ = std::make_unique<app::SetupData>(nullptr, parts);
    }
    void TearDown() override
    {
        // The page first: it was built on setup_.get().
        page_.reset();
        setup_.reset();
    }

    // A test calls this once and then uses the reference or page_. The default of a minute keeps
    // the timeout out of the tests that are about answers.
    AboutView& page(int versionTimeoutMs = 60000)
    {
        page_ = std::make_unique<AboutView>(nullptr, setup_.get(), &host_);
        page_->setVersionTimeout(versionTimeoutMs);
        page_->show();
        return *page_;
    }
    // Name and value of each row joined by a space, for instance "Boot V1.00".
    QStringList rows() const
    {
        QStringList out;
        for (int row = 0; row < 3; ++row)
            out << page_->nameLabel(row)->text() + u' ' + page_->valueLabel(row)->text();
        return out;
    }
    int versionRequests() const
    {
        int n = 0;
        // Other commands may be sent too; only those whose first argument is the version request
        // count. The check for empty arguments must precede the access to args[0].
        for (const FakeMemCall& call : api_.calls())
            n += call.op == "sendCommand" && !call.args.empty() && call.args[0] == kCmdVersionRequest;
        return n;
    }

    FakeMemApi api_;
    FakeHost host_;
    std::unique_ptr<app::SetupData> setup_;
    std::unique_ptr<AboutView> page_;
};

TEST_F(AboutViewTest, DeviceVersionsFillTheRows)
{
    AboutView& about = page();
    EXPECT_EQ(about.titleLabel()->text(), QStringLiteral("tarnQuil QB318 V1.0.1"));
    // Off until the device has reported, since there is nothing to compare an update with before.
    EXPECT_FALSE(about.updateButton()->isEnabled());
    // The request doesn't have to be out when show() returns, so the event loop runs until it is
    // seen; only then does the device answer.
    ASSERT_TRUE(pumpUntil([&] { return versionRequests() == 1; }));
    api_.versionsFromDevice({ u"V1.00", u"V1.02", u"V1.01" });
    ASSERT_TRUE(pumpUntil([&] { return about.updateButton()->isEnabled(); }));
    EXPECT_EQ(rows(),
        (QStringList {
            QStringLiteral("Boot V1.00"), QStringLiteral("Main V1.02"), QStringLiteral("Sub V1.01") }));
    EXPECT_EQ(api_.statusObserverCount(), 1);

    // A null second text: the first and third fill rows 1 and 2, the third row keeps its text,
    // and the sub firmware's version is what the update check gets in slot 1.
    api_.versionsFromDevice({ u"V2.00", std::nullopt, u"V2.05" });
    // The button is on since the first report and can't tell when the second has arrived, so this
    // waits for a changed text.
    ASSERT_TRUE(pumpUntil([&] { return about.valueLabel(0)->text() == u"V2.00"; }));
    EXPECT_EQ(rows(),
        (QStringList {
            QStringLiteral("Boot V2.00"), QStringLiteral("Sub V2.05"), QStringLiteral("Sub V1.01") }));
    const updater::InstalledVersions versions = updater::collectInstalledVersions(about.firmwareTexts());
    // Slot 1 holds "V2.05": 2 in the top byte, 5 in the next.
    EXPECT_EQ(versions[updater::kMainFirmware], 0x02050000u);
    // Only two texts were given, so slot 2 stays 0 although the third row still shows the old
    // V1.01.
    EXPECT_EQ(versions[updater::kSubFirmware], 0u);
    EXPECT_EQ(versionRequests(), 1) << "asked once per page";
}

TEST_F(AboutViewTest, NoAnswerInTimeThenALateOne)
{
    // With 1 ms the wait runs out, as the fake reports nothing until told to.
    AboutView& about = page(1);
    ASSERT_TRUE(pumpUntil([&] { return about.valueLabel(2)->text() == AboutView::versionUnknownText(); }));
    EXPECT_EQ(rows(),
        (QStringList { QStringLiteral("Boot cannot get version."), QStringLiteral("Main cannot get version."),
            QStringLiteral("Sub cannot get version.") }));
    EXPECT_FALSE(about.updateButton()->isEnabled());
    // The timeout doesn't end the listening: a late report still replaces the texts and turns the
    // button on.
    api_.versionsFromDevice({ u"V1.00", u"V1.02", u"V1.00" });
    ASSERT_TRUE(pumpUntil([&] { return about.updateButton()->isEnabled(); }));
    EXPECT_EQ(rows()[1], QStringLiteral("Main V1.02"));
}

TEST_F(AboutViewTest, WithoutAServerNothingIsAsked)
{
    AboutView about(nullptr, nullptr, nullptr);
    // There is no event to wait for when nothing should happen, so the loop runs for 20 ms to let
    // a wrong request or timer show itself.
    bool settled = false;
    QTimer::singleShot(20, [&] { settled = true; });
    ASSERT_TRUE(pumpUntil([&] { return settled; }));
    EXPECT_EQ(about.nameLabel(0)->text(), QString());
    EXPECT_FALSE(about.updateButton()->isEnabled());
}

TEST_F(AboutViewTest, CreditsComeAndGoWithPresses)
{
    AboutView& about = page();
    // Lies below the credits' rectangle, which ends at y 329, so the second press there lands on
    // the bare page and not on the credits.
    const QPoint spot(366, 341);
    QTest::mouseClick(&about, Qt::LeftButton, {}, spot);
    ASSERT_NE(about.credits(), nullptr);
    EXPECT_EQ(about.credits()->geometry(), QRect(200, 80, 300, 250));
    QTest::mouseClick(&about, Qt::LeftButton, {}, spot);
    EXPECT_EQ(about.credits(), nullptr);
    // Elsewhere: nothing appears; once shown, any press takes it away, one on it too.
    QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(100, 300));
    EXPECT_EQ(about.credits(), nullptr);
    QTest::mouseClick(&about, Qt::LeftButton, {}, spot);
    ASSERT_NE(about.credits(), nullptr);
    EXPECT_TRUE(about.credits()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "presses go to the page";
    QTest::mouseClick(&about, Qt::LeftButton, {}, about.credits()->geometry().center());
    EXPECT_EQ(about.credits(), nullptr);
    // The update button takes it away too.
    QTest::mouseClick(&about, Qt::LeftButton, {}, spot);
    ASSERT_NE(about.credits(), nullptr);
    // Called directly because no versions were reported: the button is still disabled and would
    // ignore a click.
    about.slotUpdateButtonClicked(true);
    EXPECT_EQ(about.credits(), nullptr);
    // Ends the update check that the slot started, so that none is under way when the fixture is
    // torn down.
    about.updateCheck()->canceled();
}

TEST(EasterEggTest, LinesScrollFadeAndStartOver)
{
    EasterEgg credits(nullptr, 200, 80);
    // From here the lines move only when the test calls updateEgg(), which makes the step counts
    // exact.
    credits.timer()->stop();
    const auto lines = EasterEgg::creditsOf(QStringLiteral("QB318"));
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(EasterEgg::creditsOf(QStringLiteral("QB56")).size(), 16u);
    EXPECT_EQ(EasterEgg::creditsOf(QStringLiteral("other")).size(), 15u);
    // The last two lines are thanks, not names. In the others a comma separates two names, so a
    // line with two commas counts 3.
    int names = 0;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        names += int(lines[i].first.count(u',')) + 1;
    EXPECT_EQ(names, 25);
    EXPECT_EQ(lines[12].first, QStringLiteral("Special thanks to all colleagues in "));
    EXPECT_TRUE(lines[13].first.startsWith(QStringLiteral("      "))
        && lines[13].first.endsWith(QStringLiteral(" !")));
    std::vector<int> ys;
    for (const EasterEgg::Line& line : credits.lines())
        ys.push_back(line.y);
    EXPECT_EQ(
        ys, (std::vector<int> { 255, 280, 305, 330, 355, 380, 405, 430, 455, 480, 505, 530, 570, 585 }));
    EXPECT_EQ(credits.lines()[0].color, QColor(192, 192, 192, 0)) << "nothing shows at first";

    for (int step = 0; step < 55; ++step)
        credits.updateEgg();
    // Each step moves a line up by one: 255 - 55 = 200, where the fade in is complete.
    EXPECT_EQ(credits.lines()[0].y, 200);
    EXPECT_EQ(credits.lines()[0].color.alpha(), 255);
    // The fade out starts below 50.
    for (int step = 0; step < 150; ++step)
        credits.updateEgg();
    // 200 - 150 = 50 is the last position at full strength; the next step takes 6 off the alpha.
    EXPECT_EQ(credits.lines()[0].y, 50);
    EXPECT_EQ(credits.lines()[0].color.alpha(), 255);
    credits.updateEgg();
    EXPECT_EQ(credits.lines()[0].color.alpha(), 249);
    // In the step the last line reaches 0 the list starts over.
    for (int step = 206; step < 584; ++step)
        credits.updateEgg();
    // 206 steps are done before the loop and 584 after it, so the last line stands at 585 - 584 =
    // 1.
    EXPECT_EQ(credits.lines().back().y, 1);
    credits.updateEgg();
    EXPECT_EQ(credits.lines()[0].y, 255);
    EXPECT_EQ(credits.lines()[0].color.alpha(), 0);
}

// The application's fonts are drawn without anti-aliasing; a fading line must still come out
// between its ink and the panel behind it, never darker than the panel.
TEST(EasterEggTest, AFadingLineIsDrawnBetweenItsInkAndThePanel)
{
    const QColor panel(0x34, 0x38, 0x3e);
    // The lines' own colour. In red the panel has 52 and the ink 192, so at alpha 42 a fully
    // covered pixel lies about 140 * 42 / 255 = 23 above the panel, well under the limit of 70
    // used below.
    const QColor ink(192, 192, 192);
    QWidget page;
    page.resize(500, 400);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, panel);
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    // At 0,0 the credits' coordinates are also those of the grabbed page, so line.y and x index
    // the image directly.
    EasterEgg credits(&page, 0, 0);
    credits.timer()->stop();
    // The first line alone in the box, 42 of 255 faded in.
    for (int step = 0; step < 12; ++step)
        credits.updateEgg();
    const EasterEgg::Line& line = credits.lines()[0];
    ASSERT_EQ(line.color.alpha(), 42);

    const QImage shot = page.grab().toImage();
    const QFontMetrics metrics(credits.font());
    int drawn = 0;
    // The line's y is taken as its baseline, so the scan covers the ascent above it and the
    // descent below.
    for (int y = line.y - metrics.ascent(); y <= line.y + metrics.descent(); ++y)
        for (int x = 0; x < credits.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Untouched background says nothing about the blending, so it is neither checked nor
            // counted.
            if (pixel == panel)
                continue;
            ++drawn;
            // Works in either direction, whichever of panel and ink is the larger in a channel.
            const auto between
                = [](int value, int a, int b) { return value >= std::min(a, b) && value <= std::max(a, b); };
            ASSERT_TRUE(between(pixel.red(), panel.red(), ink.red())
                && between(pixel.green(), panel.green(), ink.green())
                && between(pixel.blue(), panel.blue(), ink.blue()))
                << "pixel " << x << "," << y << " is " << pixel.name().toStdString();
            // Much nearer the panel than the ink at this alpha.
            EXPECT_LT(pixel.red() - panel.red(), (ink.red() - panel.red()) / 2) << x << "," << y;
        }
    // Without this count a page that draws no text would pass, because each of its pixels is
    // skipped above.
    EXPECT_GT(drawn, 20) << "the line shows";
}

TEST_F(AboutViewTest, RunningStateAndItsEnd)
{
    AboutView& about = page();
    api_.versionsFromDevice({ u"V1.00", u"V1.02", u"V1.00" });
    ASSERT_TRUE(pumpUntil([&] { return about.updateButton()->isEnabled(); }));
    // What holds before the run, and whether blind stays on after it.
    struct Case {
        bool deviceAway;
        bool mask;
        bool blindAfter;
    };
    // Blind goes off again only in the plain case; a device that is away or a mask on show keeps
    // it on.
    for (const Case c :
        { Case { false, false, false }, Case { true, false, true }, Case { false, true, true } }) {
        setup_->setDeviceAway(c.deviceAway);
        host_.mask = c.mask;
        // The case before may have left blind on; cleared here, so that the click alone accounts
        // for it being on.
        setup_->setBlindEnabled(false);
        QTest::mouseClick(about.updateButton(), Qt::LeftButton, {}, QPoint(10, 5));
        EXPECT_TRUE(setup_->blindState());
        EXPECT_TRUE(about.mouseBlocker()->isVisible());
        EXPECT_TRUE(about.updateButton()->isChecked());
        // Blind and locked: nothing else turns it off while the run goes on.
        setup_->setBlindEnabled(false);
        EXPECT_TRUE(setup_->blindState());
        // Created after the click, so it sees only the end of the run, where the button must pop
        // up without reporting a toggle.
        QSignalSpy toggles(about.updateButton(), &app::ToggleButtonController::toggled);
        // Ends the run at once, with no answer needed from a server or a person.
        about.updateCheck()->canceled();
        EXPECT_EQ(setup_->blindState(), c.blindAfter);
        EXPECT_FALSE(about.mouseBlocker()->isVisible());
        EXPECT_FALSE(about.updateButton()->isChecked());
        EXPECT_TRUE(toggles.isEmpty());
    }
}

TEST_F(AboutViewTest, DroppedSceneFilesGoToTheAreaManager)
{
    AboutView& about = page();
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/scenes/live.QB318")) });
    // Drag and drop are sent as plain events. The acceptance is checked by itself because in a
    // real drag the drop follows only an accepted enter.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&about, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&about, &drop);
    EXPECT_EQ(host_.opened, QStringList { QStringLiteral("/scenes/live.QB318") });
}

TEST_F(AboutViewTest, DestroyedWhileTheDeviceThreadReports)
{
    page();
    // The fake calls the observer with its lock held, as the server does; the page's lock is
    // taken inside. Unregistering under the page's lock would wait for the fake's forever.
    for (int i = 0; i < 2000; ++i)
        api_.versionsFromDevice({ u"V1.00", u"V1.02", u"V1.00" });
    // Makes sure that reports have begun to reach the page before it is destroyed, so that the two
    // really overlap.
    ASSERT_TRUE(pumpUntil([&] { return !page_->firmwareTexts().isEmpty(); }));
    page_.reset();
    // The destructor has to take its observer away, or the device's thread would call into a dead
    // page.
    EXPECT_EQ(api_.statusObserverCount(), 0);
    // A deadlock between the two locks would show here as a thread that doesn't finish within the
    // minute.
    EXPECT_TRUE(api_.waitForDeviceThread(60000));
}

} // namespace
} // namespace qb::test

// Every image of the application that holds several frames, against the controls that the
// application really builds from it: each control cuts the image into the frames it uses, one
// frame as tall as the control draws it, and nothing may be left over or missing.
#include "app/areas/ImportSceneDlg.h"
#include "app/areas/SceneStoreDlg.h"
#include "app/areas/ToolArea.h"
#include "app/console/CDial.h"
#include "app/console/CScrollBar.h"
#include "app/console/ComboBoxController.h"
#include "app/console/ComboBoxListFrame.h"
#include "app/console/CustomComboBoxController.h"
#include "app/console/EffectEditorWindow.h"
#include "app/console/LabelController.h"
#include "app/console/ListBox.h"
#include "app/console/PushButtonController.h"
#include "app/console/ToggleButtonController.h"
#include "app/core/SceneMemory.h"
#include "app/mixer/testsupport/OfflineConsole.h"
#include "app/resources/AppResources.h"
#include "app/shell/AreaManager.h"
#include "app/shell/MainWindow.h"
#include "app/testsupport/SceneFixture.h"
#include "app/testsupport/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qb::app;

// One control's use of an image: frames rows of frameHeight pixels each.
struct Cut {
    QImage image;
    int frames;
    int frameHeight;
    std::string control;
};

void addCut(std::vector<Cut>& cuts, const QImage& image, int frames, int frameHeight, const QObject* control)
{
    if (!image.isNull())
        cuts.push_back({ image, frames, frameHeight, control->metaObject()->className() });
}

// What the controls below root cut their images into.
void collectCuts(QWidget* root, std::vector<Cut>& cuts)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (auto* push = qobject_cast<PushButtonController*>(widget)) {
            addCut(cuts, push->image(), push->frameCount(), push->height(), push);
        } else if (auto* toggle = qobject_cast<ToggleButtonController*>(widget)) {
            addCut(cuts, toggle->image(), toggle->frameCount(), toggle->height(), toggle);
        } else if (auto* combo = qobject_cast<ComboBoxController*>(widget)) {
            addCut(
                cuts, combo->buttonImage(), combo->buttonFrameCount(), combo->buttonRect().height(), combo);
            // A scrolled list shows its scroll bar once it holds more rows than it shows.
            auto* scrolled = qobject_cast<CustomComboBoxController*>(combo);
            if (scrolled && scrolled->count() == 0)
                for (int i = 0; i < 60; ++i)
                    scrolled->addItem(QStringLiteral("Preset %1").arg(i));
            // Its list's rows come from an image of their own, cut when the list opens.
            if (combo->count() > 0 && combo->isEnabled()) {
                combo->slotOpenPopup();
                if (MenuBox* list = combo->popup(); list && list->row(0) && !scrolled)
                    addCut(cuts, list->rowImage(), 2, list->row(0)->rect.height(), list);
                if (scrolled && scrolled->frame())
                    for (auto* bar : scrolled->frame()->findChildren<CScrollBar*>())
                        collectCuts(bar, cuts);
                combo->slotDestroyMenuBox();
            }
        } else if (auto* label = qobject_cast<LabelController*>(widget)) {
            if (label->image())
                addCut(cuts, *label->image(), label->image()->height() > label->height() ? 2 : 1,
                    label->height(), label);
        } else if (auto* dial = qobject_cast<CDial*>(widget)) {
            addCut(cuts, dial->combinedImage().toImage(), dial->nSubImages(), dial->height(), dial);
        } else if (auto* bar = qobject_cast<CScrollBar*>(widget)) {
            // Arrows of two frames each (normal, pressed), as tall as the layout makes them.
            const ScrollBarLayout layout = scrollBarLayout(0, 1, 1, 0, bar->width(), bar->height(),
                { bar->upArrow.height(), bar->downArrow.height(), bar->handleTop.height(),
                    bar->handleBottom.height(), bar->handleGrip.height() });
            addCut(cuts, bar->upArrow.toImage(), 2, layout.upArrow.height(), bar);
            addCut(cuts, bar->downArrow.toImage(), 2, layout.downArrow.height(), bar);
        } else if (auto* list = qobject_cast<ListBox*>(widget); list && list->row(0)) {
            // Three bands (plain, highlighted, highlighted without focus) where they fit a row.
            const int row = list->row(0)->rect.height();
            addCut(cuts, list->rowImage(), list->rowImage().height() / 3 == row ? 3 : 2, row, list);
        }
    }
}

// The images of the manifest that hold more than one frame, with their frame heights.
struct ManifestImage {
    std::string name;
    int frameHeight;
};

std::vector<ManifestImage> multiFrameImages()
{
    QFile file(QStringLiteral(QB_APP_IMAGES_MANIFEST));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\\\n"), QStringLiteral(" "));
    static const QRegularExpression entry(QStringLiteral(R"(^\s*[a-z-]+\s+(\S+\.png)\s.*\bsize=\d+x(\d+))"));
    static const QRegularExpression count(QStringLiteral(R"(\b(?:frames|rows|bands)=(\d+))"));
    std::vector<ManifestImage> images;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entry.match(line);
        const QRegularExpressionMatch frames = count.match(line);
        // Strip buttons and list rows have several rows unless the manifest says otherwise.
        const bool rowsByDefault = line.trimmed().startsWith(QStringLiteral("strip-button"))
            || line.trimmed().startsWith(QStringLiteral("list-row"))
            || line.trimmed().startsWith(QStringLiteral("scroll-arrow"));
        if (m.hasMatch()
            && ((frames.hasMatch() && frames.captured(1).toInt() > 1)
                || (!frames.hasMatch() && rowsByDefault)))
            images.push_back({ m.captured(1).toStdString(), m.captured(2).toInt() });
    }
    return images;
}

// The main window on each of its pages, and the scene dialogs, over the server without a device.
class ControlImages {
public:
    ControlImages()
    {
        resources::initResources();
        window_ = std::make_unique<MainWindow>(qb::test::offlineServerParts());
        window_->show();
        AreaManager& areas = *window_->areaManager();
        SetupData& setup = *areas.setupData();
        setup.sceneMemory()->storeScene(1, QStringLiteral("Stored"));
        for (int view : { 1, 2, 0 }) {
            setup.setViewType(view);
            QApplication::processEvents();
            collectCuts(window_.get(), cuts_);
        }
        const QRect main(QPoint(0, 0), QPoint(484, 503));
        for (QWidget* window : { static_cast<QWidget*>(new SceneStoreDlg(nullptr, &setup)),
                 static_cast<QWidget*>(new ImportSceneDlg(nullptr, &setup)),
                 static_cast<QWidget*>(
                     new EffectEditorWindow(&setup, setup.memApi(), false, 0, 0, 0, 0, 0, main)),
                 static_cast<QWidget*>(
                     new EffectEditorWindow(&setup, setup.memApi(), true, 0, 0, 0, 0, 0, main)) }) {
            collectCuts(window, cuts_);
            delete window;
        }
    }
    const std::vector<Cut>& cuts() const { return cuts_; }

private:
    qb::test::ScriptedMessageBoxes boxes_;
    std::unique_ptr<MainWindow> window_;
    std::vector<Cut> cuts_;
};

class ControlImagesTest : public ::testing::TestWithParam<ManifestImage> {
public:
    // Built once for all rows, and gone while the application object still is.
    static void SetUpTestSuite() { built_ = new ControlImages; }
    static void TearDownTestSuite()
    {
        delete built_;
        built_ = nullptr;
    }

protected:
    static const ControlImages& controlImages() { return *built_; }

private:
    static inline ControlImages* built_ = nullptr;
};

TEST_P(ControlImagesTest, EveryControlCutsTheImageIntoWholeFramesOfItsHeight)
{
    const QImage image(QStringLiteral(":/images/") + QString::fromStdString(GetParam().name));
    ASSERT_FALSE(image.isNull());
    int uses = 0;
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const Cut& cut : controlImages().cuts()) {
        if (cut.image.convertToFormat(QImage::Format_ARGB32_Premultiplied) != premultiplied)
            continue;
        ++uses;
        EXPECT_EQ(cut.frameHeight, GetParam().frameHeight) << cut.control;
        EXPECT_EQ(image.height(), cut.frameHeight * cut.frames)
            << cut.control << " cuts " << cut.frames << " frames of " << cut.frameHeight << " pixels";
    }
    EXPECT_GT(uses, 0) << "no control of the application's windows shows it";
}

INSTANTIATE_TEST_SUITE_P(Manifest, ControlImagesTest, ::testing::ValuesIn(multiFrameImages()),
    [](const ::testing::TestParamInfo<ManifestImage>& info) {
        std::string name = info.param.name.substr(0, info.param.name.size() - 4);
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

} // namespace

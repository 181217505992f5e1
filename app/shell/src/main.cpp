// tarnQuil_QB318: the mixer application. Builds the main window on the memory server, disables
// the console until the device is ours, and opens the scene file named on the command line once
// the device is ready.
#include "app/core/MemoryServerLink.h"
#include "app/core/MyMessageBox.h"
#include "app/core/SingleInstance.h"
#include "app/resources/AppResources.h"
#include "app/shell/MainWindow.h"
#include "updater/WidgetUpdatePrompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int usage()
{
    std::printf("usage: tarnQuil_QB318 [SCENE.QB318]\n"
                "The QB318 mixer application. Opens the scene file, when given and present, once the\n"
                "device is ready. The device is reached through the registered memory server; set\n"
                "the user setting \"useDriver\" to 0 to run without a device.\n");
    return 0;
}

// Qt's own texts and ours in Japanese. Installed after the window was built, as the original
// does: texts its constructors fetched stay in English.
std::vector<std::unique_ptr<QTranslator>> installJapanese()
{
    std::vector<std::unique_ptr<QTranslator>> translators;
    if (QLocale::system().language() != QLocale::Japanese)
        return translators;
    for (const char* file : { ":/qt_ja.qm", ":/tr_ja.qm" }) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QString::fromLatin1(file))) {
            QCoreApplication::installTranslator(translator.get());
            translators.push_back(std::move(translator));
        }
    }
    const QString yuGothic = QStringLiteral("Yu Gothic UI");
    const QString msGothic = QStringLiteral("MS UI Gothic");
    QFont font = QApplication::font();
    if (QFontDatabase::families().contains(yuGothic) && font.family() == msGothic) {
        font.setFamily(msGothic);
        QApplication::setFont(font);
    }
    return translators;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0)
            return usage();
    // Held until the process ends: a later start hands its scene over to this one and ends.
    const qb::app::InstanceLock instance;
    if (instance.isSecondInstance())
        return qb::app::runSecondInstance(argc, argv);
    QApplication app(argc, argv);
    qb::app::resources::initResources();
    qb::app::resources::installFontSubstitutions();
    qb::updater::installUpdaterDialogs();

    auto window = std::make_unique<qb::app::MainWindow>();
    if (!window->hasServer()) {
        // Nothing of the console can work without the server: say so, with the platform's
        // reason when it gave one (the registry has put it on stderr too), and end.
        QString text = QCoreApplication::translate("main", "The device memory server could not be created.");
        if (const std::string problem = qb::app::lastCreationProblem(); !problem.empty())
            text += QLatin1Char('\n') + QString::fromStdString(problem);
        qb::app::MyMessageBox::show(
            QMessageBox::Critical, nullptr, text, QMessageBox::Ok, QMessageBox::NoButton);
        return 1;
    }
    auto translators = installJapanese();

    const QStringList args = QCoreApplication::arguments();
    QString scenePath = args.size() > 1 ? args.at(1) : QString();
    if (!scenePath.isEmpty() && !QFileInfo::exists(scenePath))
        scenePath.clear();
    if (!window->initialize(scenePath))
        return 0;
    window->show();
    const int result = QApplication::exec();
    translators.clear();
    window.reset();
    return result;
}

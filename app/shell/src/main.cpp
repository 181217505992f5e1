// tarnQuil_QB318: the mixer application. Builds the main window on the memory server, disables
// the console until the device is ours, and opens the scene file named on the command line once
// the device is ready.
#include "app/areas/MaskWidget.h"
#include "app/console/PictureTool.h"
#include "app/core/MemoryServerLink.h"
#include "app/core/MyMessageBox.h"
#include "app/core/RegularFile.h"
#include "app/core/SetupData.h"
#include "app/core/SingleInstance.h"
#include "app/resources/AppResources.h"
#include "app/shell/AreaManager.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StartRoom.h"
#include "app/shell/StopSignals.h"
#include "osal/FileSizeLimit.h"
#include "osal/StartThread.h"
#include "updater/VerifiedPackage.h"
#include "updater/WidgetUpdatePrompts.h"
#include "version/Version.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

int usage()
{
    std::printf("usage: tarnQuil_QB318 [QT-OPTION...] [SCENE.QB318...] [-- SCENE.QB318...]\n"
                "The QB318 mixer application. Opens the first scene file, when present, once the\n"
                "device is ready; when the application runs already, the last one is handed to it\n"
                "and this start ends: with status 0 once the running one has opened it, else with 1\n"
                "and a line that says why. Qt's own options (-platform NAME, -style NAME, ...) are\n"
                "passed on to Qt; any other argument starting with '-' ends the start with status 2\n"
                "and a line. Every argument after -- is a scene file, whatever it starts with. The\n"
                "device is reached through the registered memory server; set the user setting\n"
                "\"useDriver\" to 0 to run without a device.\n"
                "SIGINT, SIGTERM and SIGHUP close the window as its close button does, text being\n"
                "typed in place taken and an open box answered as its Escape key answers it (one\n"
                "that comes while the application starts, once its window is up); while an update\n"
                "program it started runs, the window closes once that has finished. One it cannot\n"
                "act on (it waits for something the system does not give) ends it 10 s later with\n"
                "status 1, its settings as of the last second it answered written.\n"
                "QB318_WINDOW_PNG=FILE saves a picture of the window into FILE once the console is\n"
                "up (the device is ours and nothing covers the console) and then prints\n"
                "\"window picture: FILE\".\n"
                "QB318_REPORT=1 prints \"console up\", \"console dimmed\" or \"console covered\" at each\n"
                "change and answers lines on stdin: \"picture FILE\" saves the window, \"value ADDRESS\n"
                "UNIT\" prints the console's value of that parameter, \"window\" the window's X id,\n"
                "\"box\" the X id of the box saying that another application has the device (\"box\n"
                "none\" while none shows).\n");
    return 0;
}

// With QB318_WINDOW_PNG set: once the device is ours and no cover lies over the console, the
// window is saved there once. Who started us without a display learns where to look.
void saveWindowWhenUp(qb::app::MainWindow* window)
{
    const char* target = std::getenv("QB318_WINDOW_PNG");
    if (!target || !*target)
        return;
    const QString path = QString::fromLocal8Bit(target);
    auto* poll = new QTimer(window);
    poll->setInterval(100);
    // Up for half a second: the device's first values have reached the controls.
    auto upFor = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, window, [window, poll, path, upFor] {
        bool up = !window->isBusy() && window->isVisible();
        for (const QWidget* mask : window->findChildren<qb::app::MaskWidget*>())
            up = up && !mask->isVisible();
        *upFor = up ? *upFor + 1 : 0;
        if (*upFor < 5)
            return;
        poll->stop();
        // As every picture of the suite's: the old file kept whole when the new one does not fit.
        if (qb::app::tools::savePicture(window->grab().toImage(), path))
            std::printf("window picture: %s\n", qPrintable(path));
        std::fflush(stdout);
    });
    poll->start();
}

// With QB318_REPORT set, for a program driving us in another process: the console's state at
// each change, and the window or a value on request.
void reportWhenAsked(qb::app::MainWindow* window)
{
    const char* asked = std::getenv("QB318_REPORT");
    if (!asked || std::strcmp(asked, "1") != 0)
        return;
    auto say = [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    auto* poll = new QTimer(window);
    poll->setInterval(50);
    auto last = std::make_shared<QString>();
    QObject::connect(poll, &QTimer::timeout, window, [window, last, say] {
        qb::app::AreaManager* areas = window->areaManager();
        QString state = QStringLiteral("up");
        if (areas->isMaskShown())
            state = QStringLiteral("covered");
        else if (window->isBusy() || areas->mask())
            state = QStringLiteral("dimmed");
        if (state != *last) {
            *last = state;
            say(QStringLiteral("console ") + state);
        }
    });
    poll->start();
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, window, [window, input, pending, say] {
        char buffer[512];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        pending->append(buffer, int(n));
        for (qsizetype end; (end = pending->indexOf('\n')) >= 0;) {
            const QStringList words = QString::fromLocal8Bit(pending->left(end)).split(QLatin1Char(' '));
            pending->remove(0, end + 1);
            if (words.size() == 2 && words[0] == QLatin1String("picture")) {
                say(qb::app::tools::savePicture(window->grab().toImage(), words[1])
                        ? QStringLiteral("picture ") + words[1]
                        : QStringLiteral("error: cannot write ") + words[1]);
            } else if (words.size() == 1 && words[0] == QLatin1String("window")) {
                say(QStringLiteral("window %1").arg(window->winId()));
            } else if (words.size() == 1 && words[0] == QLatin1String("box")) {
                // A modal box takes the keyboard as it shows: a driver waits for it before typing.
                QMessageBox* box = window->cannotUseBox();
                say(box && box->isVisible() ? QStringLiteral("box %1").arg(box->winId())
                                            : QStringLiteral("box none"));
            } else if (words.size() == 3 && words[0] == QLatin1String("value")) {
                std::int32_t value = 0;
                IQBMemAPI* api = window->areaManager()->setupData()->memApi();
                const bool read = api
                    && SUCCEEDED(api->getValue(
                        std::uint16_t(words[1].toUInt()), std::uint16_t(words[2].toUInt()), &value, 0));
                say(read ? QStringLiteral("value %1 %2 %3").arg(words[1], words[2]).arg(value)
                         : QStringLiteral("error: no value"));
            } else {
                say(QStringLiteral("error: unknown request"));
            }
        }
    });
}

// Qt's shared pool starts its threads as work comes (converting images while painting) and does
// not notice one that could not be started: that work, and the end of the program, would wait for
// ever once the user's process limit is reached. Its threads, as many as the start found room
// for, are started now, each held until all run so that each takes one of its own, and kept for
// the program's life. false when one did not start all the same (another program of the user's
// took its room meanwhile): the pool then waits for it at its end for ever.
bool keepPoolThreads(int count)
{
    constexpr int kStartMs = 5000;
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(count);
    const auto started = std::make_shared<QSemaphore>();
    const auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i)
        pool->start([started, go] {
            started->release();
            go->acquire();
        });
    const bool all = started->tryAcquire(count, kStartMs);
    go->release(count);
    return all;
}

// Ends the program where it stands, its output written: Qt's end would wait for pool threads
// that never started.
[[noreturn]] void endWithoutQt(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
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
    if (qb::version::answered(argc, argv))
        return 0;
    // A write past the largest file size allowed fails and is reported, not the end of the program.
    qb::osal::failWritesPastSizeLimit();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0)
            return usage();
    // An argument that looks like an option and is none is refused before anything starts: passed
    // over, it would leave the person waiting for a scene that never opens.
    const QStringList arguments = qb::app::commandLineArguments(argc, argv);
    if (const QString option = qb::app::unknownOption(arguments); !option.isEmpty()) {
        const QByteArray line = qb::app::unknownOptionLine(option) + '\n';
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        return 2;
    }
    // A stop while the application starts is kept until its window (or the box that ends the
    // start) acts on it, as it would act on one later.
    qb::app::StopSignals::catchFromNow();
    // Held until the process ends: a later start hands its scene over to this one and ends.
    const qb::app::InstanceLock instance;
    if (instance.isSecondInstance()) {
        qb::app::StopSignals::release();
        return qb::app::runSecondInstance(argc, argv);
    }
    // Qt's own threads (its X connection's reader and the accessibility bridge's D-Bus
    // connection), the stop watch, and the shared pool's, started before Qt can wait for one
    // that cannot be had; the device link's (the hand-over's, the memory server's four and the
    // driver's) come before the pool's beyond its first.
    constexpr int kQtThreads = 2;
    constexpr int kDeviceThreads = 6;
    const qb::app::StartRoom room
        = qb::app::checkStartRoom(kQtThreads + 1, kDeviceThreads, QThread::idealThreadCount());
    if (!room.problem.empty()) {
        std::fprintf(stderr, "tarnQuil_QB318: %s.\n", room.problem.c_str());
        return 1;
    }
    const qb::app::StopWatch watch;
    if (const int error = watch.error(); error != 0) {
        std::fprintf(stderr, "tarnQuil_QB318: cannot start: %s.\n",
            qb::osal::threadStartFailure("its stop watch", error).c_str());
        return 1;
    }
    qb::app::watchQtThreadsAtStart();
    // What follows "--" is a file name to Qt too.
    int qtArguments = qb::app::qtArgumentCount(argc, argv);
    QApplication app(qtArguments, argv);
    qb::app::StopWatch::answering();
    // The bridge starts its D-Bus thread now, while its room is free.
    QAccessible::isActive();
    const bool poolWhole = keepPoolThreads(room.poolThreads);
    qb::app::StopWatch::answering();
    qb::app::resources::initResources();
    qb::app::resources::installFontSubstitutions();
    qb::updater::installUpdaterDialogs();
    // Private copies of update programs that ended after an earlier run of ours was gone.
    qb::updater::removeUnusedStagedPackages();

    std::unique_ptr<qb::app::MainWindow> window;
    // Qt's end would wait for ever for a pool thread that did not start.
    const auto end = [&window, poolWhole](int status) {
        window.reset();
        qb::app::StopWatch::answering();
        if (!poolWhole)
            endWithoutQt(status);
        return status;
    };
    // Any loop the main thread runs answers the stop watch, and keeps it the settings of now.
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&window] {
        qb::app::StopWatch::answering();
        if (window)
            window->keepSettingsForStop();
    });
    answering.start(1000);
    window = std::make_unique<qb::app::MainWindow>();
    qb::app::StopWatch::answering();
    if (!window->hasServer()) {
        // Nothing of the console can work without the server: say so, with the platform's
        // reason when it gave one (the registry has put it on stderr too), and end.
        QString text = QCoreApplication::translate("main", "The device memory server could not be created.");
        if (const std::string problem = qb::app::lastCreationProblem(); !problem.empty())
            text += QLatin1Char('\n') + QString::fromStdString(problem);
        // A stop signal answers the box as its button does, and the start ends the same way.
        const qb::app::StopSignals stopAtBox(&app, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        qb::app::MyMessageBox::show(
            QMessageBox::Critical, nullptr, text, QMessageBox::Ok, QMessageBox::NoButton);
        return end(1);
    }
    auto translators = installJapanese();

    const QStringList paths = qb::app::commandLinePaths(arguments);
    QString scenePath = paths.isEmpty() ? QString() : paths.first();
    if (!qb::app::fileExists(scenePath))
        scenePath.clear();
    if (!window->initialize(scenePath))
        return end(0);
    qb::app::StopWatch::answering();
    window->keepSettingsForStop();
    window->show();
    const qb::app::StopSignals stopSignals(window.get());
    saveWindowWhenUp(window.get());
    reportWhenAsked(window.get());
    qb::app::endStartWatch();
    const int result = QApplication::exec();
    // The watch stays to the end: taking the windows down waits for the window system too.
    qb::app::StopWatch::answering();
    translators.clear();
    return end(result);
}

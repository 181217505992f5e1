// Test program for the saves that must run apart from the test: as an ordinary user where the
// tests run as root, or on a file system of its own that is full.
//   qb_save_probe [--full FREE] scene|settings FILE SCENES
// stores SCENES scenes (0 to 20) in a scene memory over the fake server and saves them as a
// scene file, or as the settings file, to FILE. With --full, FILE's folder is first a small
// file system of this process's own (testsupport/FullFolder.h) filled up to FREE bytes, or where
// none can be mounted, files cannot grow beyond FREE bytes. Prints, one a line: "full: tmpfs" or
// "full: size limit" (with --full), "saved" or "not saved", each box as "box: TEXT" and the
// settings save's reason and note as "error: TEXT" and "note: TEXT" (line feeds as "\n"),
// "unchanged" or "changed" (FILE's bytes against before), and "entry: NAME" for each entry of
// FILE's folder afterwards.
#include "app/core/SettingsFile.h"
#include "app/testsupport/SceneFixture.h"
#include "app/testsupport/ScriptedMessageBoxes.h"
#include "testsupport/FullFolder.h"

#include <QApplication>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string oneLine(const QString& text)
{
    return QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::puts("usage: qb_save_probe [--full FREE] scene|settings FILE SCENES");
        return 0;
    }
    qb::test::FullFolderWrite write(args);
    if (args.size() != 3 || (args[0] != "scene" && args[0] != "settings"))
        return 2;
    const std::string& file = args[1];
    const int scenes = std::clamp(std::atoi(args[2].c_str()), 0, 20);
    // Before any thread: a mount namespace is had only by a process of one thread.
    if (!write.begin(file.substr(0, file.rfind('/')), file))
        return 3;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qb::test::ScriptedMessageBoxes boxes;
    qb::test::SceneFixture fixture;
    for (int slot = 1; slot <= scenes; ++slot)
        if (!fixture.scenes().storeScene(slot, QStringLiteral("Scene of the probe %1").arg(slot)))
            return 4;
    const QString path = QString::fromLocal8Bit(file.c_str());
    bool saved = false;
    QString error;
    QString note;
    if (args[0] == "scene") {
        saved = fixture.scenes().saveSceneFile(nullptr, path);
    } else {
        saved = qb::app::saveSettingsFile(
            path, [&](QXmlStreamWriter& writer) { qb::app::writeAreaSettings(writer, fixture.setup()); },
            &error, &note);
    }
    std::puts(saved ? "saved" : "not saved");
    for (const qb::test::ShownBox& box : boxes.shown())
        std::printf("box: %s\n", oneLine(box.text).c_str());
    if (!error.isEmpty())
        std::printf("error: %s\nnote: %s\n", oneLine(error).c_str(), oneLine(note).c_str());
    write.end();
    return 0;
}

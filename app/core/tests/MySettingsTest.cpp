// The per-user settings and the documents and settings folders, all inside the test's own
// XDG folders and home.
#include "app/core/MySettings.h"
#include "app/core/RegularFile.h"
#include "app/core/SettingsFile.h"
#include "app/testsupport/QtPrinters.h"
#include "app/testsupport/SceneFixture.h"

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <set>
#include <vector>

#include <dirent.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace qb::app;
using qb::test::readFileBytes;
using qb::test::ScopedEnv;
using qb::test::TempDir;
using qb::test::writeFileBytes;

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

class FoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        home = fromStd(dir.file("home"));
        config = fromStd(dir.file("config"));
        ASSERT_TRUE(QDir().mkpath(home));
        env.set("HOME", home.toStdString());
        env.set("XDG_CONFIG_HOME", config.toStdString());
    }

    TempDir dir { "folders" };
    ScopedEnv env;
    QString home;
    QString config;
};

TEST_F(FoldersTest, SettingsLiveInTheUsersConfigFolder)
{
    {
        MySettings settings;
        settings.setValue(QStringLiteral("WorkingFolder"), home);
        settings.sync();
        EXPECT_EQ(settings.fileName(), config + QStringLiteral("/Orvane/tarnQuil QB318.conf"));
    }
    EXPECT_TRUE(QFileInfo::exists(config + QStringLiteral("/Orvane/tarnQuil QB318.conf")));
    EXPECT_EQ(MySettings().value(QStringLiteral("WorkingFolder")).toString(), home);
}

TEST_F(FoldersTest, SettingsFolderIsMadeBelowTheConfigFolder)
{
    const QString folder = MySettings::settingsFolder();
    EXPECT_EQ(folder, config + QStringLiteral("/Orvane/QB Editor"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Asking again finds it.
    EXPECT_EQ(MySettings::settingsFolder(), folder);
}

TEST_F(FoldersTest, DocumentsFolderFollowsTheUsersFolderSettings)
{
    // A documents folder that is not there is none: the home folder stands in.
    EXPECT_EQ(MySettings::documentsFolder(), home);
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
    EXPECT_EQ(MySettings::documentsFolder(), home + QStringLiteral("/Documents"));

    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    dirs.close();
    EXPECT_EQ(MySettings::documentsFolder(), home);
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Papers")));
    EXPECT_EQ(MySettings::documentsFolder(), home + QStringLiteral("/Papers"));
}

TEST_F(FoldersTest, MakePathCreatesEveryMissingFolderOfTheCleanedPath)
{
    const QString nested = home + QStringLiteral("/a/./b/../c//d");
    EXPECT_TRUE(MySettings::makePath(nested));
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/a/c/d")).isDir());
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/a/b")));
    EXPECT_TRUE(MySettings::makePath(nested)); // exists already

    QFile file(home + QStringLiteral("/plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(MySettings::makePath(home + QStringLiteral("/plain/sub")));
}

// --- Folders named in bytes that are no UTF-8 (Latin-1, as an older system names them): the
// settings, documents and Qt settings live in the folders the environment names, and no folder
// is made that the user did not name, least of all a look-alike holding U+FFFD.

// Every folder below root, by the bytes of its path below root.
std::set<QByteArray> foldersBelow(const QByteArray& root)
{
    std::set<QByteArray> found;
    std::function<void(const QByteArray&)> walk = [&](const QByteArray& below) {
        DIR* entries = ::opendir((root + below).constData());
        if (!entries)
            return;
        std::vector<QByteArray> subs;
        while (const dirent* entry = ::readdir(entries)) {
            const QByteArray name(entry->d_name);
            struct stat st { };
            if (name != "." && name != ".." && ::lstat((root + below + '/' + name).constData(), &st) == 0
                && S_ISDIR(st.st_mode))
                subs.push_back(below + '/' + name);
        }
        ::closedir(entries);
        for (const QByteArray& sub : subs) {
            found.insert(sub);
            walk(sub);
        }
    };
    walk({});
    return found;
}

class Latin1FoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        root = QByteArray::fromStdString(dir.path());
        ASSERT_EQ(::mkdir((root + home).constData(), 0755), 0);
        env.set("HOME", (root + home).toStdString());
        env.set("XDG_CONFIG_HOME", (root + config).toStdString());
    }
    QString named(const QByteArray& below) const { return decodeFileName(root + below); }

    TempDir dir { "latin1-folders" };
    ScopedEnv env;
    QByteArray root;
    const QByteArray home = "/Ma\xefson";
    const QByteArray config = "/R\xe9glages";
};

// The settings file in a config folder named in Latin-1: the folder and the application's own
// folders in it are made by their bytes, a save writes the file there, the next start reads it,
// and Qt's own settings are kept there too.
TEST_F(Latin1FoldersTest, TheSettingsFileThereIsWrittenAndReadAndNoOtherFolderMade)
{
    const QString folder = MySettings::settingsFolder();
    EXPECT_EQ(folder, named(config + "/Orvane/QB Editor"));
    EXPECT_TRUE(isFolder(folder));
    const QString file = settingsFilePath();
    ASSERT_TRUE(saveSettingsFile(file, [](QXmlStreamWriter& writer) {
        writer.writeTextElement(QStringLiteral("Mark"), QStringLiteral("here"));
    }));
    EXPECT_TRUE(
        readFileBytes(named(config + "/Orvane/QB Editor/qb318_setting.xml")).contains("<Mark>here</Mark>"));
    QString read;
    const SettingsFileLoad load = loadSettingsFile(file, [&](QXmlStreamReader& reader, QString&) {
        while (reader.readNextStartElement())
            if (reader.name() == QStringLiteral("Mark"))
                read = reader.readElementText();
        return true;
    });
    EXPECT_EQ(load.outcome, SettingsFileLoad::Outcome::kRead);
    EXPECT_EQ(read, QStringLiteral("here"));
    {
        MySettings settings;
        settings.setValue(QStringLiteral("x"), 17);
        settings.sync();
        EXPECT_EQ(settings.status(), QSettings::NoError);
    }
    EXPECT_TRUE(readFileBytes(named(config + "/Orvane/tarnQuil QB318.conf")).contains("x=17"));
    EXPECT_EQ(MySettings().value(QStringLiteral("x")).toInt(), 17);

    EXPECT_EQ(foldersBelow(root),
        (std::set<QByteArray> { home, config, config + "/Orvane", config + "/Orvane/QB Editor" }))
        << "no folder but the config folder the user named and the application's own in it";
}

// The documents folder below a home folder named in Latin-1: ~/Documents when there, the folder
// the desktop's list names, or the home folder itself; never a look-alike.
TEST_F(Latin1FoldersTest, TheDocumentsFolderIsTheHomeFoldersOwn)
{
    EXPECT_EQ(MySettings::documentsFolder(), named(home));
    ASSERT_EQ(::mkdir((root + home + "/Documents").constData(), 0755), 0);
    EXPECT_EQ(MySettings::documentsFolder(), named(home + "/Documents"));

    ASSERT_EQ(::mkdir((root + config).constData(), 0755), 0);
    ASSERT_TRUE(
        writeFileBytes(named(config + "/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Pap\xe9\xe9rs\"\n"));
    EXPECT_EQ(MySettings::documentsFolder(), named(home)) << "named but not there";
    ASSERT_EQ(::mkdir((root + home + "/Pap\xe9\xe9rs").constData(), 0755), 0);
    EXPECT_EQ(MySettings::documentsFolder(), named(home + "/Pap\xe9\xe9rs"));
    EXPECT_EQ(foldersBelow(root),
        (std::set<QByteArray> { home, home + "/Documents", home + "/Pap\xe9\xe9rs", config }));
}

} // namespace

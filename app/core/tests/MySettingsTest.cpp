// The per-user settings and the documents and settings folders, all inside the test's own
// XDG folders and home.
#include "app/core/MySettings.h"
#include "app/testsupport/QtPrinters.h"

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using qb::app::MySettings;
using qb::test::ScopedEnv;
using qb::test::TempDir;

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

} // namespace

// The Japanese translations: compiled in and found by a translator, every text of the console
// translated, and no translation that drops or invents a placeholder.
#include "app/resources/AppResources.h"

#include "testsupport/RunProgram.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <algorithm>

#include <map>

namespace qb::app::resources {
namespace {

// Checks the Japanese translations from two sides: the compiled .qm resources through QTranslator,
// and the .ts file through readTs. readTs turns a .ts file into a map keyed by context and source
// text, with a Message as the value. One test walks that map to judge each translation by itself.
// Another has lupdate extract the marked texts afresh and looks up each extracted key in the map.
struct Message {
    QString translation;
    bool finished = true;
};

// (context, source) -> translation of a .ts file.
std::map<std::pair<QString, QString>, Message> readTs(const QString& path)
{
    QFile file(path);
    // A failed open does not stop here: the map comes back empty, which the callers' own emptiness
    // checks catch.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::map<std::pair<QString, QString>, Message> messages;
    // Both outlive an iteration because a context's name comes once, ahead of its messages, and a
    // source comes before its translation.
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            Message m;
            // Read before readElementText, which moves the reader past the start tag and its
            // attributes. Any type, such as "unfinished", counts as not finished.
            m.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            m.translation = xml.readElementText();
            // A repeated context and source overwrites the earlier entry.
            messages[{ context, source }] = m;
        }
    }
    // Malformed XML also ends the loop, so without this check a truncated map could pass for a
    // complete one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%[0-9]+"));
    // As a set it ignores order and repeats: "%2: %1" and "%1 %2 %1" both give {%1, %2}.
    QSet<QString> found;
    for (auto m = marker.globalMatch(text); m.hasNext();)
        found.insert(m.next().captured(0));
    return found;
}

TEST(TranslationsTest, JapaneseTextsAreCompiledInForTheApplicationAndForQt)
{
    initResources();
    QTranslator app;
    ASSERT_TRUE(app.load(QStringLiteral(":/tr_ja.qm")));
    EXPECT_EQ(app.translate("NS_QBUtilities", "Failed to load \"%1\" document."),
        QStringLiteral("ドキュメント \"%1\" を読み込めませんでした。"));
    QTranslator qt;
    ASSERT_TRUE(qt.load(QStringLiteral(":/qt_ja.qm")));
    // A missing entry gives an empty string, so any text proves the lookup worked.
    EXPECT_FALSE(qt.translate("QPlatformTheme", "Cancel").isEmpty());
}

TEST(TranslationsTest, EveryTranslationIsFinishedAndKeepsItsPlaceholders)
{
    const auto messages = readTs(QStringLiteral(QB_APP_TRANSLATIONS));
    // An empty map would let the loop pass without checking anything.
    ASSERT_FALSE(messages.empty());
    for (const auto& [key, m] : messages) {
        SCOPED_TRACE(key.second.toStdString());
        EXPECT_TRUE(m.finished);
        EXPECT_FALSE(m.translation.trimmed().isEmpty());
        EXPECT_EQ(placeholders(m.translation), placeholders(key.second));
        // Japanese text, not a copy of the English.
        EXPECT_TRUE(std::any_of(
            m.translation.begin(), m.translation.end(), [](QChar c) { return c.unicode() >= 0x3000; }));
    }
}

TEST(TranslationsTest, EveryTextOfTheConsoleHasATranslation)
{
    // lupdate reads the texts that the code marks for translation, as a translator would.
    const test::TempDir dir("qb-ts");
    const std::string app = QB_APP_SOURCE_DIR;
    const std::string extracted = dir.file("extracted_ja.ts");
    // Starts as a failure, so the initial value cannot satisfy the check below.
    int status = -1;
    test::runProgram({ QB_LUPDATE, "-silent", "-no-obsolete", "-locations", "none", "-I",
                         app + "/console/include", "-I", app + "/core/include", "-I", app + "/mixer/include",
                         app + "/console/src", app + "/mixer/src", app + "/resources/src", "-ts", extracted },
        status);
    ASSERT_EQ(status, 0);
    const auto ours = readTs(QStringLiteral(QB_APP_TRANSLATIONS));
    const auto found = readTs(QString::fromStdString(extracted));
    ASSERT_FALSE(found.empty()) << "lupdate found no text at all";
    // One way only: entries of ours that lupdate did not find are accepted.
    for (const auto& [key, m] : found)
        EXPECT_EQ(ours.count(key), 1u) << key.first.toStdString() << ": " << key.second.toStdString();
}

} // namespace
} // namespace qb::app::resources

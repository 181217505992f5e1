// qb318-manual MANUAL.md PICTURES OUT.pdf: typesets the operation manual (Markdown, with the
// pictures it names taken from the folder PICTURES) as a PDF, the form the help button opens.
#include "version/Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[] = "usage: qb318-manual MANUAL.md PICTURES OUT.pdf\n"
                          "Typesets the operation manual MANUAL.md as an A4 PDF; the pictures it names are\n"
                          "read from the folder PICTURES.\n";

int fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "qb318-manual: %s %s\n", what, qPrintable(path));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 4 || argv[1][0] == '-' || argv[2][0] == '-' || argv[3][0] == '-') {
        std::fputs(kUsage, stderr);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QDir pictures(QString::fromLocal8Bit(argv[2]));
    const QString out = QString::fromLocal8Bit(argv[3]);

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return fail("cannot read", source);
    const QString markdown = QString::fromUtf8(file.readAll());

    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setDefaultStyleSheet(QStringLiteral("h1, h2, h3 { color: #1b5f75; }"));
    // After the text: setting the text drops the resources added before.
    document.setMarkdown(markdown);
    // Every picture the text names must be there: a manual with holes is no manual.
    static const QRegularExpression image(QStringLiteral(R"(!\[[^\]]*\]\(([^)\s]+)\))"));
    for (auto m = image.globalMatch(markdown); m.hasNext();) {
        const QString name = m.next().captured(1);
        const QImage picture(pictures.filePath(name));
        if (picture.isNull())
            return fail("cannot read the picture", pictures.filePath(name));
        document.addResource(QTextDocument::ImageResource, QUrl(name), picture);
    }

    QPdfWriter writer(out);
    writer.setTitle(QStringLiteral("tarnQuil QB318 Operation Manual"));
    writer.setCreator(QStringLiteral("qb318-manual"));
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter));
    // Pictures keep their pixel size at the screen's 96 dots per inch.
    writer.setResolution(96);
    document.print(&writer);
    if (!QFileInfo(out).isFile() || QFileInfo(out).size() == 0)
        return fail("cannot write", out);
    return 0;
}

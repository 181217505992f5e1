// qb318-manual MANUAL.md PICTURES OUT.pdf: typesets the operation manual (Markdown, with the
// pictures it names taken from the folder PICTURES) as a PDF, the form the help button opens.
#include "osal/FileSizeLimit.h"
#include "osal/OutputFile.h"
#include "version/Version.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kUsage[] = "usage: qb318-manual MANUAL.md PICTURES OUT.pdf\n"
                          "Typesets the operation manual MANUAL.md as an A4 PDF; the pictures it names are\n"
                          "read from the folder PICTURES.\n";

int fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "qb318-manual: %s %s\n", what, qPrintable(path));
    return 1;
}

// The page of a block's first line in a document laid out in pages of pageHeight (a line that
// does not fit moves to the next page, the block's top stays).
int pageOf(const QTextDocument& document, const QTextBlock& block, qreal pageHeight)
{
    qreal top = document.documentLayout()->blockBoundingRect(block).top();
    if (block.layout() && block.layout()->lineCount() > 0)
        top += block.layout()->lineAt(0).y();
    return int(top / pageHeight);
}

// Lays the document out as printing to writer does (the writer's page, 2 cm inside it) and
// starts a new page before every heading whose following text would begin on the next page,
// until none is left alone at a page's foot.
void keepHeadingsWithTheirText(QTextDocument& document, QPdfWriter& writer)
{
    const QTextFrameFormat original = document.rootFrame()->frameFormat();
    QTextFrameFormat margins = original;
    const int horizontal = int((2 / 2.54) * writer.logicalDpiX());
    const int vertical = int((2 / 2.54) * writer.logicalDpiY());
    margins.setLeftMargin(horizontal);
    margins.setRightMargin(horizontal);
    margins.setTopMargin(vertical);
    margins.setBottomMargin(vertical);
    document.rootFrame()->setFrameFormat(margins);
    document.documentLayout()->setPaintDevice(&writer);
    const QSizeF page(writer.width(), writer.height());
    document.setPageSize(page);
    for (int pass = 0; pass < 100; ++pass) {
        bool moved = false;
        for (QTextBlock block = document.begin(); block.isValid() && !moved; block = block.next()) {
            const QTextBlock next = block.next();
            if (block.blockFormat().headingLevel() == 0 || !next.isValid()
                || block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            if (pageOf(document, next, page.height()) > pageOf(document, block, page.height())) {
                QTextBlockFormat format = block.blockFormat();
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                QTextCursor(block).setBlockFormat(format);
                // A change leaves the lazy layout stopped at it: lay everything out anew.
                document.setPageSize(QSizeF());
                document.setPageSize(page);
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    // Printing lays out a copy of its own, with these margins and this page.
    document.setPageSize(QSizeF());
    document.rootFrame()->setFrameFormat(original);
}

} // namespace

int main(int argc, char** argv)
{
    if (qb::version::answered(argc, argv))
        return 0;
    qb::osal::failWritesPastSizeLimit();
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
    // Typeset in memory; the file replaces the old one only once it is whole.
    QByteArray pdf;
    QBuffer pdfBuffer(&pdf);
    pdfBuffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdfBuffer);
    writer.setTitle(QStringLiteral("tarnQuil QB318 Operation Manual"));
    writer.setCreator(QStringLiteral("qb318-manual"));
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter));
    // Pictures keep their pixel size at the screen's 96 dots per inch, unless they are wider
    // than the text.
    writer.setResolution(96);
    const int textWidth = writer.width() - 2 * int((2 / 2.54) * writer.logicalDpiX()) - 8;
    for (auto m = image.globalMatch(markdown); m.hasNext();) {
        const QString name = m.next().captured(1);
        QImage picture(pictures.filePath(name));
        if (picture.isNull())
            return fail("cannot read the picture", pictures.filePath(name));
        if (picture.width() > textWidth)
            picture = picture.scaledToWidth(textWidth, Qt::SmoothTransformation);
        document.addResource(QTextDocument::ImageResource, QUrl(name), picture);
    }
    keepHeadingsWithTheirText(document, writer);
    document.print(&writer);
    if (pdf.isEmpty())
        return fail("cannot typeset", out);
    const std::string error = qb::osal::writeOutputFile(
        QFile::encodeName(out).toStdString(), std::string_view(pdf.constData(), std::size_t(pdf.size())));
    if (!error.empty()) {
        std::fprintf(stderr, "qb318-manual: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

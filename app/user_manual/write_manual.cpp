// Build tool: typesets the user manual from its Markdown source into a PDF.
//
//   write_manual SOURCE.md OUTPUT.pdf
//
// It runs on Qt's offscreen platform, so the build needs no display. The
// PDF is written beside OUTPUT and renamed over it once complete: a failed
// run leaves no cut manual for the build to take as made.
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

namespace {

const char *const kTitle = "Vantor User Manual";
const char *const kCreator = "LumoraEditor";
const int kFontPoints = 10;

int fail(const char *what, const QString &path, const QString &reason)
{
    std::fprintf(stderr, "write_manual: %s %s: %s\n", what, qPrintable(path), qPrintable(reason));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_manual SOURCE.md OUTPUT.pdf\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString sourcePath = QFile::decodeName(argv[1]);
    const QString outputPath = QFile::decodeName(argv[2]);

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail("cannot read", sourcePath, source.errorString());
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"), kFontPoints);
    font.setStyleHint(QFont::SansSerif);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly))
        return fail("cannot write", outputPath, output.errorString());
    {
        QPdfWriter pdf(&output);
        pdf.setTitle(QLatin1String(kTitle));
        pdf.setCreator(QLatin1String(kCreator));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        // Laid out on the writer's pages, with margins and the pages'
        // numbers at their foot.
        document.print(&pdf);
    }
    if (!output.commit())
        return fail("cannot write", outputPath, output.errorString());
    return 0;
}

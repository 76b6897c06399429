// Reading outside XML through the project's reader (limits, the check of the
// bytes against their encoding, then the DOM) against a bare DOM parse of
// the same bytes: a document whose root carries one huge attribute, in
// encodings the check decodes through the system's decoders (Latin-1
// declared, UTF-16 with its mark), and Latin-1 text in short lines. Reading
// stays linear when the ratio stays flat as the document grows.
#include "app/base/xml_guard.h"
#include "thread_timing.h"

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QString>
#include <QTextCodec>

#include <string>
#include <utility>

namespace {

enum Shape { kLatin1Attribute, kUtf16Attribute, kLatin1Lines };

// About `mebibytes` MiB of document in the given shape.
QByteArray document(Shape shape, int mebibytes)
{
    const int bytes = mebibytes << 20;
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    switch (shape) {
    case kLatin1Attribute: return declaration + "<r a=\"" + QByteArray(bytes, '\xE9') + "\"/>\n";
    case kUtf16Attribute: {
        const QString text = "<r a=\"" + QString(bytes / 2, QChar(0x00E9)) + "\"/>\n";
        return QTextCodec::codecForName("UTF-16LE")->fromUnicode(text); // with its mark
    }
    case kLatin1Lines: {
        const QByteArray line = "<l>" + QByteArray(70, '\xE9') + "</l>\n";
        QByteArray text = declaration + "<r>\n";
        text.reserve(bytes + line.size() * 2);
        while (text.size() < bytes)
            text += line;
        return text + "</r>\n";
    }
    }
    return QByteArray();
}

// The reader against the bare parse of a document of range(0) MiB,
// alternating, in thread CPU time.
void BM_ReadAgainstBareDom(benchmark::State &state, Shape shape)
{
    const QByteArray bytes = document(shape, int(state.range(0)));
    double reader = 0;
    double bare = 0;
    bool read = true;
    for (auto _ : state) {
        double start = threadSeconds();
        {
            QDomDocument parsed;
            read = parseXmlBytes(bytes, parsed) && read;
        }
        reader += threadSeconds() - start;
        start = threadSeconds();
        {
            QDomDocument parsed;
            read = parsed.setContent(bytes, true) && read;
        }
        bare += threadSeconds() - start;
    }
    if (!read)
        state.SkipWithError("the document was refused");
    reportSides(state, "ratio_to_bare_dom", reader, "reader_ms", bare, "bare_ms");
}
const bool kRegistered = [] {
    const std::pair<const char *, Shape> shapes[] = {
        {"latin1_attribute", kLatin1Attribute}, {"utf16_attribute", kUtf16Attribute}, {"latin1_lines", kLatin1Lines}};
    for (const auto &shape : shapes)
        benchmark::RegisterBenchmark((std::string("BM_ReadAgainstBareDom/") + shape.first).c_str(),
                                     BM_ReadAgainstBareDom, shape.second)
            ->Arg(16)
            ->Arg(64)
            ->ArgName("mib")
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

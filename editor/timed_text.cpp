// Loading and checking one timed-text file (Interop DCSubtitle) with the
// fonts and images it references.
#include "editor/timed_text.h"

#include "app/base/regular_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "editor/subtitles/reel_parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

namespace {

const qint64 MaxFontSize = 640 * 1024;
// Far above any reel of subtitles; a larger file is not read.
const qint64 kMaxSubtitleFileBytes = qint64(512) << 20;

// True when the reference names something inside the folder whose absolute
// path is `folder` and canonical path `root`: not empty, not absolute, no ".."
// step, and, when it exists, not a link leading out of the folder.
bool staysInFolder(const QString &folder, const QString &root, const QString &reference)
{
    if (reference.isEmpty() || QDir::isAbsolutePath(reference))
        return false;
    const QStringList steps = reference.split(QLatin1Char('/'));
    if (steps.contains(QStringLiteral("..")))
        return false;
    const QFileInfo target(folder + QLatin1Char('/') + reference);
    if (!target.exists())
        return true;
    if (root.isEmpty())
        return false;
    const QString real = target.canonicalFilePath();
    return real.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(qMin<size_t>(text.size(), INT_MAX)));
}

// The spot's texts and images in element-index order: for each index the
// text carrying it, else the image carrying it, else by position.
std::vector<const ImageBase *> displayOrder(const Subtitle &spot)
{
    const size_t n = spot.texts.size();
    const size_t m = spot.images.size();
    // First text and first image carrying each index below n + m.
    std::vector<const ImageBase *> textAt(n + m, nullptr);
    std::vector<const ImageBase *> imageAt(n + m, nullptr);
    for (const Text &text : spot.texts)
        if (text.elementIndex >= 0 && size_t(text.elementIndex) < n + m && !textAt[size_t(text.elementIndex)])
            textAt[size_t(text.elementIndex)] = &text;
    for (const PngImage &image : spot.images)
        if (image.elementIndex >= 0 && size_t(image.elementIndex) < n + m && !imageAt[size_t(image.elementIndex)])
            imageAt[size_t(image.elementIndex)] = &image;
    std::vector<const ImageBase *> order;
    order.reserve(n + m);
    for (size_t c = 0; c < n + m; ++c) {
        if (textAt[c])
            order.push_back(textAt[c]);
        else if (imageAt[c])
            order.push_back(imageAt[c]);
        else if (c < n)
            order.push_back(&spot.texts[c]);
        else
            order.push_back(&spot.images[c - n]);
    }
    return order;
}

} // namespace

QString s_timed_text_struct::lookedForFile() const
{
    return file.isEmpty() ? file : QFileInfo(file).absoluteFilePath();
}

bool s_timed_text_struct::load(QString *error, QString *unreadable)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    message.clear();
    if (unreadable)
        unreadable->clear();

    // Expat gets the bytes as stored and honours the declared encoding. The
    // file is read a part at a time straight into the parser's buffer, and the
    // reel keeps only the spots' elements: the texts' runs are not needed here.
    const QString looked = lookedForFile();
    const auto unparsed = [&looked, &message](const QString &reason) {
        message = QStringLiteral("Error: Unable to parse xml file %1 (%2)").arg(shownPath(looked), reason);
        return false;
    };
    // A file that cannot be opened or read is refused without a word, the
    // system's reason going to `unreadable`; one beyond the size limit says so.
    const auto unread = [this, &unparsed, unreadable](ReadResult result, int systemError) {
        if (result == ReadResult::TooLarge)
            return unparsed(readRefusal(file, result, kMaxSubtitleFileBytes));
        if (unreadable)
            *unreadable =
                systemError != 0 ? systemReason(systemError) : readRefusal(file, result, kMaxSubtitleFileBytes);
        return false;
    };
    RegularFileReader reader;
    errno = 0;
    const ReadResult opened = reader.open(file, kMaxSubtitleFileBytes);
    if (opened != ReadResult::Ok)
        return unread(opened, opened == ReadResult::NotRegular && QFileInfo::exists(file) ? 0 : errno);
    ReelSubtitle reel;
    XMLReelParser parser(reel, XMLReelParser::Detail::Elements);
    const auto read = [&reader](char *buffer, size_t capacity) { return reader.read(buffer, capacity); };
    std::string parseError;
    const int parsed = parser.ParseFrom(read, reader.statedSize(), &parseError);
    if (reader.result() != ReadResult::Ok)
        return unread(reader.result(), 0);
    if (parsed != 0)
        return unparsed(fromUtf8(parseError));

    smpte = parser.IsSmpte() ? 1 : 0;
    if (smpte) {
        message = QStringLiteral("Error: Unsupported smpte xml file %1").arg(shownPath(looked));
        return false;
    }

    const QString folder = QFileInfo(file).absolutePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    for (const FontLocator &locator : reel.fontLocators) {
        const QString reference = fromUtf8(locator.uri);
        const QFileInfo candidate(folder + QLatin1Char('/') + reference);
        const bool mayBeMissing = reference.contains(QLatin1String("arial.ttf"), Qt::CaseInsensitive);
        // An empty URI names the subtitle's own folder, which exists.
        const bool found = reference.isEmpty() || candidate.isFile() || (!candidate.exists() && mayBeMissing);
        if (!(reference.isEmpty() || staysInFolder(folder, root, reference)) || !found) {
            const QString name = reference.isEmpty() ? fromUtf8(locator.id) : candidate.fileName();
            message = QStringLiteral("Error: Failed to find %1").arg(shownPath(name));
            return false;
        }
        const qint64 size = candidate.isFile() ? candidate.size() : 0;
        if (size > MaxFontSize) {
            message = QStringLiteral("Error: Font file size is larger than 640kB (%1).").arg(shownPath(reference));
            return false;
        }
        extra_files.append(reference);
    }

    for (const Subtitle &spot : reel.subtitles) {
        // Texts name no file: a spot without images adds nothing.
        if (spot.images.empty())
            continue;
        for (const ImageBase *element : displayOrder(spot)) {
            const std::string content = element->FetchContent();
            if (content.empty())
                continue;
            const QString name = fromUtf8(content);
            const QString path = folder + QLatin1Char('/') + name;
            if (!staysInFolder(folder, root, name) || !QFileInfo(path).isFile()) {
                message = QStringLiteral("Error: Failed to find %1").arg(shownPath(path));
                return false;
            }
            extra_files.append(name);
        }
    }

    language = fromUtf8(reel.language);
    id = fromUtf8(reel.subtitleId);
    if (id.isEmpty()) {
        message = QStringLiteral("Error: Failed to find subtitle ID");
        return false;
    }
    title = fromUtf8(reel.title);
    if (title.isEmpty())
        title = QFileInfo(file).baseName();
    return true;
}

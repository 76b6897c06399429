// Settings files come from the family's other programs and from their users'
// editors: the reader must take any bytes, and a rewrite that sets one key
// must give back every other line as it was, and every key must read as the
// family's programs read it: each key the program reads, and each key
// QSettings finds, reads as a QSettings object of its own reads it, in the
// reading that applies to its value (see applicableText). QSettings reads in
// a process of its own (see QtProcess), so that its own failures stay apart
// from the program's. What stays different from QSettings, and is not
// compared:
//  - streamed values ("@Variant", "@DateTime") of types the program does not
//    read (date-times, lists, maps, pictures, other programs' own types: see
//    isReadType), which the program reads as no value;
//  - a file QSettings itself cannot read (it ends the process making a
//    picture without a graphical application, throws std::bad_alloc where a
//    streamed count asks for more than a container holds, ...) or reads for
//    longer than a time limit: Qt's failure, not the program's, so that
//    file's readings are not compared; each such input is said as it comes,
//    with why, and counted (see Comparisons);
//  - a new key that no reader would find wherever it went, which the
//    rewrite leaves out (QSettings finds no line of it either).
// Every fault of the program's own code (an exception it lets out too)
// stops the target. QSettings' reading of one input may take 20 s
// (LUMORA_QSETTINGS_MS sets another limit, in milliseconds, for the test
// of a reading not answered in time). The input is a header of ten bytes
// (which key to set, and to what) followed by the file's bytes.
//  - byte 0: bits 0-1 the kind of value (text, number, size, bytes), bit 2 a
//    key of the file or a new one, bits 3-4 the form of the text;
//  - byte 1: which key of the file (or whose section a new key joins);
//  - bytes 2-9: the value's bytes.
#include "app/base/fd_io.h"
#include "app/base/ini_document.h"
#include "app/base/ini_text.h"

#include "ini_rewrite_check.h"
#include "work_folder.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QSize>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <csignal>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Set by the sanitizers' runtime, when there is one: what runs when a
// sanitizer ends the process (libFuzzer keeps the input that did it).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

constexpr size_t kHeaderBytes = 10;
// The keys compared with the QSettings reading, at most: each takes a file
// and a QSettings object of its own.
constexpr int kMostComparedKeys = 48;
// Keys are listed with their section's name in front: a long section name
// above many keys makes the list as long as their product.
constexpr qint64 kMostListedChars = qint64(1) << 24;

// Whether the keys of `bytes` can be listed: a bound of their total length
// (the longest a section name can be, from a "[" to the next "]", times the
// number of "=" signs) stays within kMostListedChars.
bool listable(const QByteArray &bytes)
{
    qint64 longestName = 0;
    int nextClose = bytes.size();
    for (int i = bytes.size() - 1; i >= 0; --i) {
        if (bytes.at(i) == ']')
            nextClose = i;
        else if (bytes.at(i) == '[')
            longestName = std::max<qint64>(longestName, nextClose - i);
    }
    return (longestName + 1) * (bytes.count('=') + 1) <= kMostListedChars;
}

QVariant valueOf(uint8_t kind, const char *bytes)
{
    switch (kind & 3) {
    case 0:
        // Texts of any characters: Latin-1, or UTF-16 units (surrogates alone
        // included).
        if (kind & 8) {
            ushort units[4];
            std::memcpy(units, bytes, sizeof units);
            return QString::fromUtf16(units, 4);
        }
        return QString::fromLatin1(bytes, (kind & 16) ? 8 : 3);
    case 1: return int(uint8_t(bytes[0]) << 8 | uint8_t(bytes[1])) - 30000;
    case 2: return QSize(int8_t(bytes[0]), int8_t(bytes[1]));
    default: return QByteArray(bytes, 8);
    }
}

// The key to set: one of the file's, or a new one in the section of one of
// the file's keys (or in the general section).
QString keyOf(uint8_t kind, uint8_t index, const QStringList &keys)
{
    if (!(kind & 4) && !keys.isEmpty())
        return keys.at(index % keys.size());
    const QString near = keys.isEmpty() ? QString() : keys.at(index % keys.size());
    const int slash = near.indexOf(QLatin1Char('/'));
    const QString section = slash < 0 ? QString() : near.left(slash);
    return section.isEmpty() ? QStringLiteral("zz_new") : section + QStringLiteral("/zz_new");
}

// Writes `bytes` into the file `name` of the work folder.
QString workFile(const QString &name, const QByteArray &bytes)
{
    const QString path = fuzzWorkFolder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// The value types the program reads from their streamed "@Variant" form (a
// bare pointer, which QSettings reads from Qt 4's type number 128, is none).
bool isReadType(int type)
{
    return type < QMetaType::User && type != QMetaType::VoidStar && type != QMetaType::QDateTime
           && type != QMetaType::QVariantList && type != QMetaType::QVariantMap && type != QMetaType::QVariantHash
           && type != QMetaType::QStringList && type != QMetaType::QByteArrayList && type != QMetaType::QRegExp
           && type != QMetaType::QRegularExpression && type != QMetaType::QEasingCurve && type != QMetaType::QJsonValue
           && type != QMetaType::QJsonObject && type != QMetaType::QJsonArray && type != QMetaType::QJsonDocument
           && type != QMetaType::QModelIndex && type != QMetaType::QPersistentModelIndex && type != QMetaType::QLocale
           && type != QMetaType::QBitArray && type != QMetaType::QCborValue && type != QMetaType::QCborArray
           && type != QMetaType::QCborMap && type != QMetaType::QCborSimpleType && type < QMetaType::FirstGuiType;
}

// Types whose values carry nothing but their type (an object pointer, a
// variant within a variant, a null pointer), compared by their type.
bool isEmptyType(int type)
{
    return type == QMetaType::QObjectStar || type == QMetaType::QVariant || type == QMetaType::Nullptr;
}

// A value as QSettings reads it: its type, and the value itself where the
// program may read a value of that type (a list's items each on their own).
struct QtValue {
    int type = QMetaType::UnknownType;
    QVariant value;
    QList<QtValue> items;
};

QtValue qtValue(const QVariant &value)
{
    QtValue result;
    result.type = value.userType();
    if (result.type == QMetaType::QVariantList) {
        for (const QVariant &item : value.toList())
            result.items.append(qtValue(item));
    } else if ((isReadType(result.type) || result.type == QMetaType::QStringList) && !isEmptyType(result.type)) {
        result.value = value;
    }
    return result;
}

QDataStream &operator<<(QDataStream &out, const QtValue &value)
{
    return out << qint32(value.type) << value.value << value.items;
}

QDataStream &operator>>(QDataStream &in, QtValue &value)
{
    qint32 type = 0;
    in >> type >> value.value >> value.items;
    value.type = type;
    return in;
}

// How QSettings is to decode a file's text: without a text codec, as a
// program of the family that sets none reads it, or with the UTF-8 one.
enum class IniCodec { None, Utf8 };

// The QSettings reading of `key` in `bytes` with the text codec `codec`, by
// a reader that has read no other key: QSettings reads a file's sections
// when a key asks for them, and a reader that has read other keys first may
// find more. Each reading has a file of its own, since QSettings keeps what
// it read of a file by its name, size and time.
QtValue qsettingsValue(const QByteArray &bytes, const QString &key, IniCodec codec)
{
    static int count = 0;
    const QString path = workFile(QStringLiteral("s%1.ini").arg(++count), bytes);
    QVariant value;
    {
        QSettings settings(path, QSettings::IniFormat);
        if (codec == IniCodec::Utf8)
            settings.setIniCodec("UTF-8");
        value = settings.value(key);
    }
    QFile::remove(path);
    return qtValue(value);
}

// Every key QSettings finds in `bytes` (each section read).
QStringList qsettingsKeys(const QByteArray &bytes)
{
    const QString path = workFile(QStringLiteral("all.ini"), bytes);
    const QStringList keys = QSettings(path, QSettings::IniFormat).allKeys();
    QFile::remove(path);
    return keys;
}

// Qt's side of the comparison (QSettings' readings), in a process of its own,
// started at the first request and kept while it lasts: a failure of Qt's
// (a qFatal, an exception, a crash, a reading that does not end) ends that
// process alone, the request goes unanswered, and the next request starts a
// new one.
class QtProcess
{
public:
    using Serve = QByteArray (*)(const QByteArray &request);
    explicit QtProcess(Serve serve) : m_serve(serve) {}

    // The answer to `request`; false when the process failed, with why.
    bool ask(const QByteArray &request, QByteArray &answer, std::string &why)
    {
        if (m_pid < 0 && !start())
            return false;
        // A receive that times out says so in errno; one that meets the
        // end of the process's output sets none.
        errno = 0;
        if (sendFrame(m_socket, request) && receiveFrame(m_socket, answer))
            return true;
        const bool late = errno == EAGAIN || errno == EWOULDBLOCK;
        why = late ? "QSettings gave no answer in " + std::to_string(mostMs()) + " ms" : std::string();
        end(late, why);
        return false;
    }

private:
    static int mostMs()
    {
        static const int most = [] {
            const char *text = std::getenv("LUMORA_QSETTINGS_MS");
            const int ms = text ? std::atoi(text) : 0;
            return ms > 0 ? ms : 20000;
        }();
        return most;
    }

    bool start()
    {
        // Made here, so that the process uses this process's folder.
        (void)fuzzWorkFolder();
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            std::abort();
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0)
            std::abort();
        if (pid == 0) {
            ::close(fds[0]);
            // The fuzzer's crash handling is the target's; this process's end
            // is no crash of the target's.
            if (__sanitizer_set_death_callback)
                __sanitizer_set_death_callback(nullptr);
            for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGALRM, SIGXFSZ, SIGTRAP, SIGINT})
                std::signal(signal, SIG_DFL);
            QByteArray request;
            while (receiveFrame(fds[1], request))
                if (!sendFrame(fds[1], m_serve(request)))
                    break;
            ::_exit(0);
        }
        ::close(fds[1]);
        // An answer that does not come in time is a reading that does not
        // end; a process that has ended makes a request fail, not the target.
        const struct timeval most = {mostMs() / 1000, mostMs() % 1000 * 1000};
        ::setsockopt(fds[0], SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
        std::signal(SIGPIPE, SIG_IGN);
        m_pid = pid;
        m_socket = fds[0];
        return true;
    }

    // Ends the process: one that is late is killed; one whose answer broke
    // off is ending, and is given the time limit to end of itself, so that
    // `why` says how it ended.
    void end(bool late, std::string &why)
    {
        int status = 0;
        pid_t ended = 0;
        for (int waited = 0; !late && waited < mostMs() && ended == 0; waited += 10) {
            ended = ::waitpid(m_pid, &status, WNOHANG);
            if (ended == 0) {
                const struct timespec pause = {0, 10 * 1000 * 1000};
                ::nanosleep(&pause, nullptr);
            }
        }
        if (ended <= 0) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
        }
        if (!late)
            why = WIFSIGNALED(status) ? "QSettings' process ended by signal " + std::to_string(WTERMSIG(status)) + " ("
                                            + strsignal(WTERMSIG(status)) + ")"
                  : ended > 0 ? "QSettings' process ended with status " + std::to_string(WEXITSTATUS(status))
                              : "QSettings' process broke off its answer and did not end";
        ::close(m_socket);
        m_pid = -1;
        m_socket = -1;
    }

    // Frames: the length (8 bytes, this machine's order), then the bytes.
    static bool sendFrame(int fd, const QByteArray &bytes)
    {
        const quint64 size = quint64(bytes.size());
        return writeFully(fd, &size, sizeof size) && writeFully(fd, bytes.constData(), size_t(bytes.size()));
    }

    static bool receiveFrame(int fd, QByteArray &bytes)
    {
        quint64 size = 0;
        if (readFully(fd, &size, sizeof size) != ssize_t(sizeof size) || size > (quint64(1) << 30))
            return false;
        bytes.resize(int(size));
        return readFully(fd, bytes.data(), size_t(size)) == ssize_t(size);
    }

    Serve m_serve;
    pid_t m_pid = -1;
    int m_socket = -1;
};

// Whether `run` is UTF-8 throughout, a character cut short at its end not.
bool isUtf8(const QByteArray &run)
{
    static QTextCodec *const utf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state;
    utf8->toUnicode(run.constData(), run.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// The value text [from, to) of `bytes` with each run of text bytes that is
// not UTF-8 written in UTF-8 from Latin-1. Runs are what QSettings decodes
// one at a time: the bytes between backslashes (with the byte an escape
// takes after one), quotes and commas.
QByteArray runsInUtf8(const QByteArray &bytes, int from, int to)
{
    QByteArray out;
    int i = from;
    while (i < to) {
        const char c = bytes.at(i);
        if (c == '\\') {
            out += bytes.mid(i, std::min(2, to - i));
            i += 2;
            continue;
        }
        if (c == '"' || c == ',') {
            out += c;
            ++i;
            continue;
        }
        int j = i;
        while (j < to && bytes.at(j) != '\\' && bytes.at(j) != '"' && bytes.at(j) != ',')
            ++j;
        const QByteArray run = bytes.mid(i, j - i);
        out += isUtf8(run) ? run : QString::fromLatin1(run.constData(), run.size()).toUtf8();
        i = j;
    }
    return out;
}

// The file whose QSettings reading with the UTF-8 text codec is the reading
// that applies to each value of `bytes`: the program takes a run of a
// value's text bytes as UTF-8 where it is UTF-8 and as Latin-1 where not, so
// each run of the second kind is written in UTF-8 (a value of runs of one
// kind reads as one of QSettings' two readings, without and with the codec).
// A file that starts with a UTF-8 mark reads as UTF-8 in QSettings and the
// program alike, and stays as it is. Keys and section names, which QSettings
// reads byte for byte whatever the codec, stay as they are.
QByteArray applicableText(const QByteArray &bytes, const IniDocument &document, const QStringList &keys)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes;
    QVector<QPair<int, int>> spans;
    for (const QString &key : keys) {
        int start = 0;
        int end = 0;
        if (document.valueSpan(key, start, end))
            spans.append(qMakePair(start, end));
    }
    std::sort(spans.begin(), spans.end());
    QByteArray out;
    int done = 0;
    for (const auto &span : spans) {
        out += bytes.mid(done, span.first - done);
        out += runsInUtf8(bytes, span.first, span.second);
        done = span.second;
    }
    out += bytes.mid(done);
    return out;
}

QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

// Whether the program's value `ours` is the QSettings `theirs`: the same
// type and an equal value (numbers by their streamed bytes, so that a NaN
// equals itself), item by item in a list. A value the program does not
// decode (see isReadType) reads as no value.
bool sameValue(const QVariant &ours, const QtValue &theirs)
{
    if (!ours.isValid() && theirs.type != QMetaType::UnknownType && !isReadType(theirs.type))
        return true;
    if (ours.userType() != theirs.type)
        return false;
    if (theirs.type == QMetaType::QVariantList) {
        const QVariantList items = ours.toList();
        if (items.size() != theirs.items.size())
            return false;
        for (int i = 0; i < items.size(); ++i)
            if (!sameValue(items.at(i), theirs.items.at(i)))
                return false;
        return true;
    }
    const int type = ours.userType();
    if (isEmptyType(type))
        return ours.isNull();
    return type == QMetaType::Double || type == QMetaType::Float ? streamed(ours) == streamed(theirs.value)
                                                                 : ours == theirs.value;
}

QString shown(const QVariant &value)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(value.typeName()), value.toString());
}

QString shown(const QtValue &value)
{
    return value.type == QMetaType::QVariantList
               ? QStringLiteral("a list of %1").arg(value.items.size())
               : QStringLiteral("%1 %2").arg(QLatin1String(QMetaType::typeName(value.type)), value.value.toString());
}

void fail(const QString &fault)
{
    std::fprintf(stderr, "%s\n", fault.toUtf8().replace('\0', "\\0").constData());
    std::abort();
}

// The QSettings readings one input is compared with, read in a process of
// their own (see QtProcess): the keys compared (the first of the program's,
// then those QSettings finds, at most kMostComparedKeys) and their values in
// the reading that applies (see applicableText); and, for the key set, its
// value in the file before (without a codec) and in the rewritten file
// (without and with the UTF-8 codec).
struct QtReadings {
    QStringList keys;
    QList<QtValue> values;
    QtValue setBefore;
    QtValue setAfter;
    QtValue setAfterUtf8;
};

// QSettings' readings for one request: the file before, its text that
// applies to each value, the program's keys, the key set (empty for none)
// and the file after; answered as QtReadings.
QByteArray serveReadings(const QByteArray &request)
{
    QDataStream in(request);
    QByteArray before;
    QByteArray applicable;
    QStringList programKeys;
    QString set;
    QByteArray after;
    in >> before >> applicable >> programKeys >> set >> after;
    QStringList compared;
    for (const QString &key : programKeys.mid(0, kMostComparedKeys / 2) + qsettingsKeys(before))
        if (compared.size() < kMostComparedKeys && !compared.contains(key) && normalizedSettingsKey(key) == key
            && !key.isEmpty())
            compared.append(key);
    QByteArray answer;
    QDataStream out(&answer, QIODevice::WriteOnly);
    out << compared;
    for (const QString &key : compared)
        out << qsettingsValue(applicable, key, IniCodec::Utf8);
    if (!set.isEmpty())
        out << qsettingsValue(before, set, IniCodec::None) << qsettingsValue(after, set, IniCodec::None)
            << qsettingsValue(after, set, IniCodec::Utf8);
    return answer;
}

// The inputs compared with QSettings and those that were not: each of
// these is said as it comes, with why, and the count as the process ends
// (a replay's end, or libFuzzer's at the end of its time), so that a run
// that compared little or nothing shows it.
class Comparisons
{
public:
    ~Comparisons()
    {
        if (m_compared + m_skipped > 0)
            std::fprintf(stderr, "settings_ini: %d inputs compared with QSettings, %d not\n", m_compared, m_skipped);
    }

    void compared() { ++m_compared; }

    void skipped(const std::string &why)
    {
        ++m_skipped;
        std::fprintf(stderr, "settings_ini: an input not compared with QSettings (%d of %d so far): %s\n", m_skipped,
                     m_compared + m_skipped, why.c_str());
    }

private:
    int m_compared = 0;
    int m_skipped = 0;
};

Comparisons comparisons;

bool qtReadings(const QByteArray &before, const QByteArray &applicable, const QStringList &programKeys,
                const QString &set, const QByteArray &after, QtReadings &readings)
{
    static QtProcess qt(&serveReadings);
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out << before << applicable << programKeys << set << after;
    }
    QByteArray answer;
    std::string why;
    if (!qt.ask(request, answer, why)) {
        comparisons.skipped(why);
        return false;
    }
    QDataStream in(answer);
    in >> readings.keys;
    for (int i = 0; i < readings.keys.size(); ++i) {
        QtValue value;
        in >> value;
        readings.values.append(value);
    }
    if (!set.isEmpty())
        in >> readings.setBefore >> readings.setAfter >> readings.setAfterUtf8;
    if (in.status() != QDataStream::Ok) {
        comparisons.skipped("QSettings' answer could not be read");
        return false;
    }
    comparisons.compared();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const uint8_t kind = data[0];
    const QByteArray before(reinterpret_cast<const char *>(data + kHeaderBytes), int(size - kHeaderBytes));
    const IniDocument document(before);
    if (!listable(before)) {
        // Read and rewritten all the same, without listing the keys.
        (void)document.value(QStringLiteral("zz_new"));
        (void)document.withValues({{QStringLiteral("zz_new"), 1}});
        return 0;
    }
    const QStringList keys = document.keys();
    // Every value reads, whatever its form.
    for (const QString &key : keys)
        (void)document.value(key);
    const QString key = keyOf(kind, data[1], keys);
    const QString set = normalizedSettingsKey(key);
    const QVariant value = valueOf(kind, reinterpret_cast<const char *>(data + 2));
    const QByteArray after = set.isEmpty() ? before : document.withValues({{key, value}});
    const bool keySet = !set.isEmpty() && (after != before || document.contains(key));
    if (keySet) {
        const QString fault = iniRewriteFault(before, key, value, after);
        if (!fault.isEmpty())
            fail(fault);
    }

    // Each value reads as QSettings reads it, and QSettings reads the new
    // value where the rewrite put it, in one of its readings (the file's
    // other bytes decide which applies).
    QtReadings theirs;
    if (!qtReadings(before, applicableText(before, document, keys), keys, set, after, theirs))
        return 0;
    for (int i = 0; i < theirs.keys.size(); ++i) {
        const QVariant ours = document.value(theirs.keys.at(i));
        if (!sameValue(ours, theirs.values.at(i)))
            fail(QStringLiteral("%1: the program reads %2, QSettings %3")
                     .arg(theirs.keys.at(i), shown(ours), shown(theirs.values.at(i))));
    }
    // A key that no reader would find wherever it went is left out:
    // QSettings does not find it in the file either.
    if (set.isEmpty() || (!keySet && theirs.setBefore.type == QMetaType::UnknownType))
        return 0;
    if (!keySet)
        fail(QStringLiteral("%1 is left out, but QSettings finds it").arg(set));
    if (iniValueText(theirs.setAfter.value) != iniValueText(value)
        && iniValueText(theirs.setAfterUtf8.value) != iniValueText(value))
        fail(QStringLiteral("QSettings does not read %1 as set").arg(key));
    return 0;
}

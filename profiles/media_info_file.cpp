// Writer and reader of the device media-info file.
#include "profiles/media_info.h"

#include "app/base/fd_io.h"
#include "app/base/regular_file.h"
#include "app/base/settings.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Decides how parseMediaInfo treats each record number. K_NONE and K_UNKNOWN are skipped with a
// warning. The fixed-size kinds (byte, int, rate, i64, id, hash, version) must match expectedSize,
// and every other kind is accepted up to kValueBuffer bytes. K_END is never looked up, since
// record 22 ends the loop before the table is consulted.
enum Kind {
    K_NONE,        // unassigned number
    K_TEXT_LOCAL,  // QString, local 8-bit
    K_TEXT_LATIN1, // QString, Latin-1
    K_TEXT_ARRAY,  // fixed character array
    K_TEXT_DROP,   // read and dropped
    K_OBSOLETE,    // read and dropped with an alert
    K_RAW9,
    K_BYTE,
    K_INT,
    K_RATE,
    K_I64,
    K_ID,
    K_KEY,
    K_HASH,
    K_VERSION4,
    K_END,
    K_UNKNOWN // written, but read as unknown
};

// name appears only in the reader's messages; kind picks the length check and where the value
// goes.
struct RecordDef {
    const char *name;
    Kind kind;
};

// Indexed by record number, so entry n belongs to code 0x12340000 + n. The 87 entries cover 0..86,
// and the reader checks n before indexing. Numbers 85 and 86 are written by brn_media_save but
// read back as unknown.
const RecordDef kRecords[87] = {
    {"INFO_CODE_VIDEO_PATH", K_TEXT_LOCAL}, // 0
    {"INFO_CODE_AUDIO_PATH", K_TEXT_LOCAL},
    {"INFO_CODE_INDEX_PATH", K_OBSOLETE},
    {"INFO_CODE_ID83", K_RAW9},
    {"INFO_CODE_LOOP_MODE", K_BYTE},
    {"INFO_CODE_STREAM_TYPE", K_BYTE}, // 5
    {"INFO_CODE_VIDEO_ID", K_BYTE},
    {"INFO_CODE_AUDIO_ID", K_BYTE},
    {"INFO_CODE_AUDIO_TYPE", K_BYTE},
    {"INFO_CODE_AUDIO_SUBID", K_BYTE},
    {"INFO_CODE_VIDEO_STANDARD", K_INT}, // 10
    {"INFO_CODE_VIDEO_WIDTH", K_INT},
    {"INFO_CODE_VIDEO_HEIGHT", K_INT},
    {"INFO_CODE_VIDEO_BITRATE", K_INT},
    {"INFO_CODE_VIDEO_CHROMA", K_BYTE},
    {"INFO_CODE_VIDEO_FPS", K_BYTE}, // 15
    {"INFO_CODE_VIDEO_FRAME_RATE", K_RATE},
    {"INFO_CODE_AUDIO_SAMPLE_RATE", K_INT},
    {"INFO_CODE_AUDIO_SAMPLE_WIDTH", K_INT},
    {"INFO_CODE_AUDIO_FRAMES", K_INT},
    {"INFO_CODE_VIDEO_FRAMES", K_INT}, // 20
    {"INFO_CODE_AUDIO_TRACKS", K_BYTE},
    {"INFO_CODE_END", K_END},
    {"INFO_CODE_VIDEO_OFFSET", K_I64},
    {"INFO_CODE_AUDIO_OFFSET", K_I64},
    {"INFO_CODE_VIDEO_INDEX_PATH", K_TEXT_LOCAL}, // 25
    {"INFO_CODE_AUDIO_INDEX_PATH", K_TEXT_LOCAL},
    {"INFO_CODE_AUDIO_DELAY", K_INT},
    {"INFO_CODE_SUBTITLE_PATH", K_TEXT_ARRAY},
    {"INFO_CODE_FONT_PATH", K_TEXT_ARRAY},
    {"INFO_CODE_VIDEO_INDEX_OFFSET", K_I64}, // 30
    {"INFO_CODE_AUDIO_INDEX_OFFSET", K_I64},
    {"INFO_CODE_VIDEO_AESKEY_CLEAR", K_KEY},
    {"INFO_CODE_AUDIO_AESKEY_CLEAR", K_KEY},
    {nullptr, K_NONE},
    {nullptr, K_NONE}, // 35
    {"INFO_CODE_FRAME_OFFSET", K_INT},
    {"INFO_CODE_CPL_ID", K_ID},
    {"INFO_CODE_VIDEO_KEY_ID", K_ID},
    {"INFO_CODE_AUDIO_KEY_ID", K_ID},
    {nullptr, K_NONE}, // 40
    {nullptr, K_NONE},
    {"INFO_CODE_TIMECODE_OFFSET", K_INT},
    {"INFO_CODE_TIMECODE_DROP", K_BYTE},
    {"INFO_CODE_AUDIO_PACKING_WIDTH", K_INT},
    {"INFO_CODE_UUID", K_ID}, // 45
    {"INFO_CODE_TITLE", K_TEXT_LATIN1},
    {"INFO_CODE_COMMENT", K_TEXT_LATIN1},
    {"INFO_CODE_MPEG_GOP_STRUCT", K_BYTE},
    {"INFO_CODE_AUTHORING_VERSION", K_VERSION4},
    {"INFO_CODE_AUTHORING_SOFTWARE", K_TEXT_LATIN1}, // 50
    {"INFO_CODE_AUTHORING_DATE", K_INT},
    {"INFO_CODE_TOTAL_SIZE", K_I64},
    {"INFO_CODE_BRN_VERSION", K_INT},
    {"INFO_CODE_ORIG_VIDEO_FILENAME", K_TEXT_DROP},
    {"INFO_CODE_AUTHORING_VIDEO_PATHNAME", K_TEXT_DROP}, // 55
    {"INFO_CODE_ORIG_AUDIO_FILENAME", K_TEXT_DROP},
    {"INFO_CODE_AUTHORING_AUDIO_PATHNAME", K_TEXT_DROP},
    {"INFO_CODE_VIDEO_UUID", K_ID},
    {"INFO_CODE_AUDIO_UUID", K_ID},
    {"INFO_CODE_SUB_UUID", K_ID}, // 60
    {"INFO_CODE_VIDEO_CLOSEDGOP", K_BYTE},
    {"INFO_CODE_PRIVATE_DATA_0", K_TEXT_LATIN1},
    {"INFO_CODE_PRIVATE_DATA_1", K_TEXT_LATIN1},
    {"INFO_CODE_PRIVATE_DATA_2", K_TEXT_LATIN1},
    {"INFO_CODE_PRIVATE_DATA_3", K_TEXT_LATIN1}, // 65
    {"INFO_CODE_PRIVATE_DATA_4", K_TEXT_LATIN1},
    {"INFO_CODE_AUDIO_FRAME_RATE", K_INT},
    {"INFO_CODE_VIDEO_HASH", K_HASH},
    {"INFO_CODE_AUDIO_HASH", K_HASH},
    {"INFO_CODE_DUAL3D", K_INT}, // 70
    {"INFO_CODE_BIT_PRECISION", K_INT},
    {"INFO_CODE_HVN_EXTENDED_LINE", K_INT},
    {"INFO_CODE_INT_73", K_INT},
    {"INFO_CODE_PIXEL_ASPECT_RATIO_NUM", K_INT},
    {"INFO_CODE_PIXEL_ASPECT_RATIO_DEN", K_INT}, // 75
    {"INFO_CODE_DUAL3D_MODE", K_INT},
    {"INFO_CODE_CPL_UUID", K_ID},
    {"INFO_CODE_PKL_UUID", K_ID},
    {"INFO_CODE_PRIORITY", K_INT},
    {"INFO_CODE_TEXT_80", K_TEXT_LATIN1}, // 80
    {"INFO_CODE_TEXT_81", K_TEXT_LATIN1},
    {"INFO_CODE_TEXT_82", K_TEXT_LATIN1},
    {"INFO_CODE_VIDEO_FRAMES_INTRINSIC", K_INT},
    {"INFO_CODE_AUDIO_FRAMES_INTRINSIC", K_INT},
    {"INFO_CODE_TEXT_85", K_UNKNOWN}, // 85
    {"INFO_CODE_TEXT_86", K_UNKNOWN},
};

// Upper bound for variable-length values on read; Writer::text keeps texts at 2047 bytes plus the
// terminator so they stay within it.
const uint32_t kValueBuffer = 2048;
// Record 52 is the only 64-bit record that must arrive as a full 8 bytes.
const uint32_t kTotalSizeRecord = 52;

// ---- writing ----

class Writer
{
public:
    // Does not own the descriptor; brn_media_save closes it. A failing write clears m_ok, later
    // writes are skipped, and the caller checks ok() once at the end.
    explicit Writer(int fd) : m_fd(fd) {}
    bool ok() const { return m_ok; }

    // Each record is an 8-byte header, big-endian code then length, followed by the value. For
    // example, byte(4, 3) yields 12 34 00 04 00 00 00 01 03.
    void raw(uint32_t n, const void *data, uint32_t length)
    {
        unsigned char head[8];
        put32(head, MEDIA_INFO_CODE_BASE + n);
        put32(head + 4, length);
        write(head, 8);
        write(data, length);
    }
    // Only the low 8 bits are kept, so 300 is written as 44, and the reader returns these values
    // as 0..255.
    void byte(uint32_t n, int value)
    {
        const unsigned char b = static_cast<unsigned char>(value);
        raw(n, &b, 1);
    }
    void int32(uint32_t n, int32_t value)
    {
        unsigned char b[4];
        put32(b, uint32_t(value));
        raw(n, b, 4);
    }
    // High word first: 0x100000002 becomes 00 00 00 01 00 00 00 02, which store64 reassembles.
    void int64(uint32_t n, int64_t value)
    {
        unsigned char b[8];
        put32(b, uint32_t(uint64_t(value) >> 32));
        put32(b + 4, uint32_t(uint64_t(value)));
        raw(n, b, 8);
    }
    // Numerator then denominator, the layout store reads for record 16.
    void rate(uint32_t n, int32_t num, int32_t den)
    {
        unsigned char b[8];
        put32(b, uint32_t(num));
        put32(b + 4, uint32_t(den));
        raw(n, b, 8);
    }
    void text(uint32_t n, QByteArray bytes)
    {
        // Longer texts would make a file that the reader refuses.
        if (bytes.size() > int(kValueBuffer) - 1)
            bytes.truncate(int(kValueBuffer) - 1);
        // The length counts this terminator, so an empty text still makes a 1-byte record.
        bytes.append('\0');
        raw(n, bytes.constData(), uint32_t(bytes.size()));
    }

private:
    static void put32(unsigned char *p, uint32_t v)
    {
        p[0] = static_cast<unsigned char>(v >> 24);
        p[1] = static_cast<unsigned char>(v >> 16);
        p[2] = static_cast<unsigned char>(v >> 8);
        p[3] = static_cast<unsigned char>(v);
    }
    // Stops writing after the first failure, so a record may be left partly written;
    // brn_media_save then removes the file.
    void write(const void *data, size_t size)
    {
        if (m_ok && !writeFully(m_fd, data, size))
            m_ok = false;
    }

    int m_fd;
    bool m_ok = true;
};

// Used to leave optional identifiers and hashes out of the file when every byte is zero; the
// loader then keeps whatever initMediaInfo gave those fields.
bool allZero(const unsigned char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

QByteArray local(const QString &text)
{
    // Path texts are cut to 255 bytes of the local 8-bit encoding before Writer::text adds the
    // terminator.
    return text.toLocal8Bit().left(255);
}

QByteArray fromArray(const char *array, size_t size)
{
    // Stops at the first NUL or at the array's end, so a full array with no terminator gives all
    // size bytes.
    size_t n = 0;
    while (n < size && array[n])
        ++n;
    return QByteArray(array, int(n));
}

// ---- reading ----

uint32_t get32(const unsigned char *p)
{
    // Big-endian counterpart of Writer::put32.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Bytes read into `buffer`: `size` unless the file ends (or a read fails) first.
size_t readSome(int fd, unsigned char *buffer, size_t size)
{
    const ssize_t got = readFully(fd, buffer, size);
    return got < 0 ? 0 : size_t(got);
}

// Reads and throws away `length` bytes; false when the file ends first.
bool skip(int fd, uint32_t length, int64_t &consumed)
{
    // Works in chunks of at most 4096 bytes, so any 32-bit length can be skipped with a fixed
    // buffer. consumed counts the bytes actually read, even when the file ends early.
    unsigned char buffer[4096];
    while (length > 0) {
        const size_t chunk = length < sizeof buffer ? length : sizeof buffer;
        const size_t got = readSome(fd, buffer, chunk);
        consumed += int64_t(got);
        if (got != chunk)
            return false;
        length -= uint32_t(chunk);
    }
    return true;
}

int expectedSize(Kind kind)
{
    // -1 marks the variable-length kinds, which the reader bounds only by kValueBuffer. K_RAW9 and
    // K_KEY are among them, and store cuts those values to 9 and 16 bytes.
    switch (kind) {
    case K_BYTE: return 1;
    case K_INT: return 4;
    case K_VERSION4: return 4;
    case K_RATE: return 8;
    case K_I64: return 8;
    case K_ID: return 16;
    case K_HASH: return 32;
    default: return -1;
    }
}

void copyText(char *array, size_t size, const unsigned char *value)
{
    const char *text = reinterpret_cast<const char *>(value);
    const size_t n = strnlen(text, size - 1); // longer texts are cut to the array
    // Zero-filling the whole array first keeps it terminated; for example, a 300-byte subtitle
    // path keeps its first 255 bytes.
    std::memset(array, 0, size);
    std::memcpy(array, text, n);
}

// Called only after the length check and with value[length] set to 0, so the text conversions stop
// at the first NUL or at the value's end. i32 is used only by cases whose kind is K_INT or K_RATE,
// whose lengths are checked to be 4 or 8.
void store(s_media_info &m, uint32_t n, const unsigned char *v, uint32_t length)
{
    const char *text = reinterpret_cast<const char *>(v);
    const int32_t i32 = int32_t(get32(v));
    switch (n) {
    case 0: m.video_path = QString::fromLocal8Bit(text); break;
    case 1: m.audio_path = QString::fromLocal8Bit(text); break;
    case 3:
        std::memset(m.id83, 0, sizeof m.id83);
        // A shorter record leaves the rest zero; a longer one is cut to 9 bytes.
        std::memcpy(m.id83, v, length < sizeof m.id83 ? length : sizeof m.id83);
        break;
    case 4: m.loop_mode = v[0]; break;
    case 5: m.stream_type = v[0]; break;
    case 6: m.video_id = v[0]; break;
    case 7: m.audio_id = v[0]; break;
    case 8: m.audio_type = v[0]; break;
    case 9: m.audio_subid = v[0]; break;
    case 10: m.video_standard = i32; break;
    case 11: m.video_width = i32; break;
    case 12: m.video_height = i32; break;
    case 13: m.video_bitrate = i32; break;
    case 14: m.video_chroma = v[0]; break;
    case 15: m.video_fps = v[0]; break;
    case 16:
        m.frame_rate_num = i32;
        m.frame_rate_den = int32_t(get32(v + 4));
        break;
    case 17: m.audio_sample_rate = i32; break;
    case 18: m.audio_sample_width = i32; break;
    case 19: m.audio_frames = i32; break;
    case 20: m.video_frames = i32; break;
    case 21: m.audio_tracks = v[0]; break;
    case 25: m.video_index_path = QString::fromLocal8Bit(text); break;
    case 26: m.audio_index_path = QString::fromLocal8Bit(text); break;
    case 27: m.audio_delay = i32; break;
    case 28: copyText(m.subtitle_path, sizeof m.subtitle_path, v); break;
    case 29: copyText(m.font_path, sizeof m.font_path, v); break;
    case 32:
    case 33: {
        // The given length is read; the first 16 bytes are the key.
        s_media_key &key = n == 32 ? m.video_key : m.audio_key;
        std::memset(key.key, 0, sizeof key.key);
        std::memcpy(key.key, v, length < sizeof key.key ? length : sizeof key.key);
        // Setting present makes brn_media_save write the key back as record 32 or 33.
        key.present = true;
        break;
    }
    case 36: m.frame_offset = i32; break;
    // K_ID lengths are checked to be exactly 16, so these copies never read past the value.
    case 37: std::memcpy(m.cpl_id, v, 16); break;
    case 38: std::memcpy(m.video_key_id, v, 16); break;
    case 39: std::memcpy(m.audio_key_id, v, 16); break;
    case 42: m.timecode_offset = i32; break;
    case 43: m.timecode_drop = v[0]; break;
    case 44: m.audio_packing_width = i32; break;
    case 45: std::memcpy(m.uuid, v, 16); break;
    case 46: m.title = QString::fromLatin1(text); break;
    case 47: m.comment = QString::fromLatin1(text); break;
    case 48: m.gop_struct = v[0]; break;
    case 49: std::memcpy(m.authoring_version, v, 4); break;
    case 50: m.authoring_software = QString::fromLatin1(text); break;
    case 51: m.authoring_date = i32; break;
    case 53: m.brn_version = i32; break;
    case 58: std::memcpy(m.video_uuid, v, 16); break;
    case 59: std::memcpy(m.audio_uuid, v, 16); break;
    case 60: std::memcpy(m.sub_uuid, v, 16); break;
    case 61: m.closed_gop = v[0]; break;
    case 62:
    case 63:
    case 64:
    case 65:
    // Maps records 62..66 to private_data[0..4].
    case 66: m.private_data[n - 62] = QString::fromLatin1(text); break;
    case 67: m.audio_frame_rate = i32; break;
    case 68: std::memcpy(m.video_hash, v, 32); break;
    case 69: std::memcpy(m.audio_hash, v, 32); break;
    case 70: m.dual3d = i32; break;
    case 71: m.bit_precision = i32; break;
    case 72: m.hvn_extended_line = i32; break;
    case 73: m.int_73 = i32; break;
    case 74: m.par_num = i32; break;
    case 75: m.par_den = i32; break;
    case 76: m.dual3d_mode = i32; break;
    case 77: std::memcpy(m.cpl_uuid, v, 16); break;
    case 78: std::memcpy(m.pkl_uuid, v, 16); break;
    case 79: m.priority = i32; break;
    case 80: m.text_80 = QString::fromLatin1(text); break;
    case 81: m.text_81 = QString::fromLatin1(text); break;
    case 82: m.text_82 = QString::fromLatin1(text); break;
    case 83: m.video_frames_intrinsic = i32; break;
    case 84: m.audio_frames_intrinsic = i32; break;
    // Numbers with no field here, such as 2 and 54..57, are handled before store is called; 22, 85
    // and 86 never reach it.
    default: break;
    }
}

void store64(s_media_info &m, uint32_t n, const unsigned char *v, uint32_t length)
{
    int64_t value;
    // Lengths here are 4 or 8. A 4-byte value is zero-extended, so FF FF FF FF gives 4294967295,
    // not -1.
    if (length == 4)
        value = int64_t(get32(v));
    else
        value = int64_t((uint64_t(get32(v)) << 32) | get32(v + 4));
    switch (n) {
    case 23: m.video_offset = value; break;
    case 24: m.audio_offset = value; break;
    case 30: m.video_index_offset = value; break;
    case 31: m.audio_index_offset = value; break;
    case 52: m.total_size = uint32_t(value); break; // the low word is kept
    default: break;
    }
}

} // namespace

// Opens with truncation, so an existing file is replaced; the 0644 creation mode is further
// reduced by the umask. Some records are written every time, others only when nonzero, nonempty or
// marked present, and the end record comes last. The order is not numeric (31 before 30, 72 after
// 75, 80 after 82); the reader accepts records in any order.
bool brn_media_save(const QString &path, s_media_info &m)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::printf("brn_media_save('%s') failed\n", path.toLocal8Bit().constData());
        return false;
    }
    // This also overwrites the caller's authoring_software, since m is passed by non-const
    // reference.
    m.authoring_software =
        QStringLiteral("%1 %2").arg(QLatin1String(kApplicationName), QLatin1String(kApplicationVersion));

    Writer w(fd);
    w.text(0, local(m.video_path));
    w.text(1, local(m.audio_path));
    w.raw(3, m.id83, 9);
    w.byte(4, m.loop_mode);
    w.byte(5, m.stream_type);
    w.byte(6, m.video_id);
    w.byte(7, m.audio_id);
    w.byte(8, m.audio_type);
    w.byte(9, m.audio_subid);
    w.int32(10, m.video_standard);
    w.int32(11, m.video_width);
    w.int32(12, m.video_height);
    w.int32(13, m.video_bitrate);
    w.byte(14, m.video_chroma);
    w.byte(15, m.video_fps);
    w.rate(16, m.frame_rate_num, m.frame_rate_den);
    w.int32(17, m.audio_sample_rate);
    w.int32(18, m.audio_sample_width);
    w.int32(19, m.audio_frames);
    w.int32(20, m.video_frames);
    w.byte(21, m.audio_tracks);
    w.int64(23, m.video_offset);
    w.int64(24, m.audio_offset);
    w.text(25, local(m.video_index_path));
    w.text(26, local(m.audio_index_path));
    w.int32(27, m.audio_delay);
    w.text(28, fromArray(m.subtitle_path, sizeof m.subtitle_path));
    w.text(29, fromArray(m.font_path, sizeof m.font_path));
    w.int64(31, m.audio_index_offset);
    w.int64(30, m.video_index_offset);
    if (m.video_key.present)
        w.raw(32, m.video_key.key, 16);
    if (m.audio_key.present)
        w.raw(33, m.audio_key.key, 16);
    // Only positive offsets are written, so a zero or negative frame or timecode offset loads as
    // the 0 set by the reset.
    if (m.frame_offset > 0)
        w.int32(36, m.frame_offset);
    if (!allZero(m.cpl_id, 16))
        w.raw(37, m.cpl_id, 16);
    if (!allZero(m.video_key_id, 16))
        w.raw(38, m.video_key_id, 16);
    if (!allZero(m.audio_key_id, 16))
        w.raw(39, m.audio_key_id, 16);
    if (m.timecode_offset > 0)
        w.int32(42, m.timecode_offset);
    w.byte(43, m.timecode_drop);
    w.int32(44, m.audio_packing_width);
    if (!allZero(m.uuid, 16))
        w.raw(45, m.uuid, 16);
    if (!m.title.isEmpty())
        w.text(46, m.title.toLatin1());
    if (!m.comment.isEmpty())
        w.text(47, m.comment.toLatin1());
    if (m.gop_struct != 0)
        w.byte(48, m.gop_struct);
    if (!allZero(m.authoring_version, 4))
        w.raw(49, m.authoring_version, 4);
    w.text(50, m.authoring_software.toLatin1());
    if (m.authoring_date != 0)
        w.int32(51, m.authoring_date);
    // The 32-bit total size goes out as an 8-byte record, the size the reader requires for number
    // 52.
    if (m.total_size != 0)
        w.int64(52, int64_t(m.total_size));
    if (m.brn_version != 0)
        w.int32(53, m.brn_version);
    if (!allZero(m.video_uuid, 16))
        w.raw(58, m.video_uuid, 16);
    if (!allZero(m.audio_uuid, 16))
        w.raw(59, m.audio_uuid, 16);
    if (!allZero(m.sub_uuid, 16))
        w.raw(60, m.sub_uuid, 16);
    if (m.closed_gop != 0)
        w.byte(61, m.closed_gop);
    for (int i = 0; i < 5; ++i)
        if (!m.private_data[i].isEmpty())
            w.text(62 + uint32_t(i), m.private_data[i].toLatin1());
    if (m.audio_frame_rate != 0)
        w.int32(67, m.audio_frame_rate);
    if (!allZero(m.video_hash, 32))
        w.raw(68, m.video_hash, 32);
    if (!allZero(m.audio_hash, 32))
        w.raw(69, m.audio_hash, 32);
    // These integers are written unconditionally, reset defaults included.
    w.int32(70, m.dual3d);
    w.int32(71, m.bit_precision);
    w.int32(73, m.int_73);
    w.int32(74, m.par_num);
    w.int32(75, m.par_den);
    w.int32(72, m.hvn_extended_line);
    w.int32(76, m.dual3d_mode);
    if (!allZero(m.cpl_uuid, 16))
        w.raw(77, m.cpl_uuid, 16);
    if (!allZero(m.pkl_uuid, 16))
        w.raw(78, m.pkl_uuid, 16);
    w.int32(79, m.priority);
    if (!m.text_81.isEmpty())
        w.text(81, m.text_81.toLatin1());
    if (!m.text_82.isEmpty())
        w.text(82, m.text_82.toLatin1());
    if (!m.text_80.isEmpty())
        w.text(80, m.text_80.toLatin1());
    w.int32(83, m.video_frames_intrinsic);
    w.int32(84, m.audio_frames_intrinsic);
    // Both arrays are always written, yet the reader skips 85 and 86 as unknown, so they load as
    // the zeros set by the reset.
    w.text(85, fromArray(m.text_85, sizeof m.text_85));
    w.text(86, fromArray(m.text_86, sizeof m.text_86));
    // A zero-length end record; the reader stops here and reads no further.
    w.raw(22, nullptr, 0);

    // A failing close is treated like a failing write.
    const bool closed = ::close(fd) == 0;
    if (!w.ok() || !closed) {
        // No half-written file is left behind.
        ::unlink(name.constData());
        std::printf("brn_media_save('%s') failed\n", path.toLocal8Bit().constData());
        return false;
    }
    return true;
}

// Works one record at a time: reads the code and length, checks the 0x1234 prefix and stops at
// record 22. It then skips unknown numbers, checks the length against the kind, reads the value
// and hands it to store or store64. m is not reset here: brn_media_load runs initMediaInfo first,
// but a direct caller keeps its previous values for every record the stream lacks.
bool parseMediaInfo(int fd, s_media_info &m, int64_t *count)
{
    // One byte over kValueBuffer, so a value of the full size still gets its terminating NUL.
    unsigned char value[kValueBuffer + 1];
    int64_t consumed = 0;
    bool result = true;
    for (;;) {
        unsigned char head[4];
        const ssize_t first = readFully(fd, head, 4);
        if (first < 0) {
            result = false; // a failing device is no end of file
            break;
        }
        size_t got = size_t(first);
        consumed += int64_t(got);
        // Fewer than four bytes here, a partial word included, ends the loop with success; end of
        // file at a record boundary ends a stream that has no end record.
        if (got < 4)
            break;
        const uint32_t code = get32(head);
        got = readSome(fd, head, 4);
        consumed += int64_t(got);
        // Once a code has been read, a missing length counts as failure.
        if (got < 4) {
            result = false;
            break;
        }
        const uint32_t length = get32(head);
        // Any code whose top 16 bits are not 0x1234 stops the parse with failure.
        if ((code >> 16) != 0x1234) {
            std::printf("brn_media_load::error - invalid code %08lx\n", (unsigned long)code);
            result = false;
            break;
        }
        const uint32_t n = code & 0xFFFF;
        // The end record's value is not read, so the descriptor and count stop just after its
        // 8-byte header.
        if (n == 22)
            break;
        // n can reach 0xFFFF, so the table is indexed only up to 86.
        const Kind kind = n <= 86 ? kRecords[n].kind : K_NONE;
        // Catches 85, 86, anything above them, and the unassigned 34, 35, 40 and 41.
        if (n > 84 || kind == K_NONE || kind == K_UNKNOWN) {
            std::printf("brn_media_load::warning - unknown code %08lx length %lu\n", (unsigned long)code,
                        (unsigned long)length);
            // One that runs past the end simply ends the file.
            if (!skip(fd, length, consumed))
                break;
            continue;
        }
        const char *name = kRecords[n].name;
        const int expected = expectedSize(kind);
        if (expected > 0) {
            // Values of fixed size must have exactly that size; the offsets
            // may also come as 32-bit values, the total size may not.
            const bool shortForm = kind == K_I64 && n != kTotalSizeRecord;
            const bool ok = length == uint32_t(expected) || (shortForm && length == 4);
            if (!ok) {
                std::printf("unexpected size for %s %lu instead of %d bytes\n", name, (unsigned long)length,
                            shortForm ? 4 : expected);
                result = false;
                break;
            }
        } else if (length > kValueBuffer) {
            std::printf("unexpected size for %s %lu instead of at most %d bytes\n", name, (unsigned long)length,
                        int(kValueBuffer));
            result = false;
            break;
        }
        got = readSome(fd, value, length);
        consumed += int64_t(got);
        // A short value read ends the parse with failure; fields stored earlier stay in m.
        if (got != length) {
            std::printf("failed to read %u bytes for code %s%s", (unsigned)length, name,
                        n == 79 || n == 83 || n == 84 ? "" : "\n");
            result = false;
            break;
        }
        // The terminator lets store treat every value as a C string.
        value[length] = 0;
        switch (kind) {
        case K_OBSOLETE: std::printf("ALERT: obsolete code INFO_CODE_INDEX_PATH found -- ignored\n"); break;
        case K_TEXT_DROP: break;
        case K_I64: store64(m, n, value, length); break;
        default: store(m, n, value, length); break;
        }
    }
    // These steps run after the loop even when parsing failed or no record was read. A type-5
    // stream still at the default dual3d_mode of 2 becomes 0.
    if (m.stream_type == 5 && m.dual3d_mode == 2)
        m.dual3d_mode = 0;
    // A zero intrinsic count takes the plain length: video_frames 1440 with record 83 giving 0
    // loads as 1440.
    if (m.video_frames_intrinsic == 0)
        m.video_frames_intrinsic = m.video_frames;
    if (m.audio_frames_intrinsic == 0)
        m.audio_frames_intrinsic = m.audio_frames;
    // consumed counts header and value bytes actually read, skipped values included.
    if (count)
        *count = consumed;
    return result;
}

bool brn_media_load(const QString &path, s_media_info &m)
{
    // m is initialised before the open, so even a failed load leaves defaults and fresh random
    // identifiers in it.
    initMediaInfo(m);
    // Only a regular file is read; the open never blocks on a FIFO.
    const int fd = openRegularFd(path);
    if (fd < 0) {
        std::printf("brn_media_load('%s') failed\n", path.toLocal8Bit().constData());
        return false;
    }
    // The result is the parser's; records read before a failure stay in m.
    const bool ok = parseMediaInfo(fd, m);
    ::close(fd);
    return ok;
}

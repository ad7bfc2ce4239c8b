/*
 * Converts between Windows-1252 bytes and QString, reads the first field of a sequential file and
 * rewrites a file from records of quoted values. readFirstField checks the path, reads every byte
 * and hands them to firstField, which decodes only the chosen field. writeRecords checks the
 * folder, builds the bytes with formatRecords, which encodes each value, and commits them through
 * QSaveFile. Failures are raised as rt runtime errors whose messages name the path with native
 * separators.
 */
#include "platform/seqfile.h"

#include "platform/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace seqfile {

namespace {

// Bytes 0x80..0x9F of the code page; the five unassigned ones keep their C1 code points,
// so that they read and write back unchanged.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char kEndOfFile = 0x1A; // sequential input stops at Ctrl+Z

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

// One byte gives one QChar, so the string is sized up front. Bytes 0x80..0x9F are looked up in
// kHigh at b - 0x80, so 0x85 reads kHigh[5]. Every other byte is its own code point: 0x41 gives
// U+0041 and 0xE9 gives U+00E9.
QString decodeCp1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *out++ = QChar(b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t(b));
    }
    return text;
}

QByteArray encodeCp1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Works on code points, not UTF-16 units, so a character outside the BMP becomes one '?'
    // rather than two.
    for (const char32_t u : text.toUcs4()) {
        char byte = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = static_cast<char>(u);
        } else {
            // Any other code point is searched among the 32 table entries; a match gives its byte,
            // and no match leaves '?'.
            for (int i = 0; i < 32; ++i)
                if (kHigh[i] == u)
                    byte = static_cast<char>(0x80 + i);
        }
        bytes += byte;
    }
    return bytes;
}

QString firstField(const QByteArray &content)
{
    // Bytes from the first Ctrl+Z on are never read, even inside quotes.
    qsizetype end = content.indexOf(kEndOfFile);
    if (end < 0)
        end = content.size();
    qsizetype i = 0;
    while (i < end && (content[i] == ' ' || content[i] == '\t'))
        ++i;
    // Blanks only, or nothing before Ctrl+Z, counts as no field. A line break is not skipped, so
    // it reaches the unquoted branch and yields an empty field.
    if (i == end)
        rt::raise(rt::InputPastEnd);

    if (content[i] == '"') {
        ++i;
        // If the closing quote lies only past Ctrl+Z, or there is none, the field runs to the end,
        // across line breaks.
        qsizetype close = content.indexOf('"', i);
        if (close < 0 || close > end)
            close = end;
        return decodeCp1252(content.mid(i, close - i));
    }
    qsizetype stop = i;
    while (stop < end && content[stop] != ',' && content[stop] != '\r' && content[stop] != '\n')
        ++stop;
    // Example: for "  abc , x", i = 2 and the scan stops at the comma (6); trimming moves stop
    // back to 5, giving "abc".
    while (stop > i && (content[stop - 1] == ' ' || content[stop - 1] == '\t'))
        --stop;
    return decodeCp1252(content.mid(i, stop - i));
}

QString readFirstField(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        rt::raise(rt::FileNotFound, QStringLiteral("Ficheiro não encontrado: %1").arg(native(path)));
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        rt::raise(rt::PathFileAccess,
                  QStringLiteral("Erro de acesso ao caminho/ficheiro: %1").arg(native(path)));
    const QByteArray content = file.readAll();
    try {
        return firstField(content);
    } catch (const rt::RuntimeError &e) {
        // Keeps the error number and appends the path to the description.
        rt::raise(e.number(), QStringLiteral("%1: %2").arg(e.description(), native(path)));
    }
}

QByteArray formatRecords(const QList<QStringList> &records)
{
    QByteArray bytes;
    for (const QStringList &record : records) {
        for (qsizetype i = 0; i < record.size(); ++i) {
            if (i > 0)
                bytes += ',';
            bytes += '"' + encodeCp1252(record.at(i)) + '"';
        }
        // An empty record still writes its CR LF; an empty list writes an empty file.
        bytes += "\r\n";
    }
    return bytes;
}

void writeRecords(const QString &path, const QList<QStringList> &records)
{
    const QFileInfo info(path);
    // Only the folder is checked here; a file that does not exist yet is created by the save.
    if (!info.absoluteDir().exists())
        rt::raise(rt::PathNotFound, QStringLiteral("Caminho não encontrado: %1").arg(native(path)));
    const auto failed = [&path] {
        rt::raise(rt::PathFileAccess, QStringLiteral("Erro de acesso ao caminho/ficheiro: %1").arg(native(path)));
    };
    if (info.isDir())
        failed();
    // The sales suite may read the file at any moment: it is written whole beside the old one and
    // renamed over it, never in place. QSaveFile would write through a symbolic link, into a file
    // elsewhere: the link itself is replaced by the file.
    if (info.isSymLink() && !QFile::remove(path))
        failed();
    QSaveFile file(path);
    const QByteArray bytes = formatRecords(records);
    // The conditions short-circuit, so commit is not called after a failed open or a short write,
    // and the uncommitted QSaveFile discards its temporary file instead of renaming it over path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        failed();
}

} // namespace seqfile

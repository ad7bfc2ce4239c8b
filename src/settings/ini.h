#pragma once
// dorvos.ini read as Windows reads its INI files: section and key names in any case, the value is
// everything after the first '=' (blanks around it trimmed, one pair of surrounding quotes
// removed, commas and semicolons kept), lines starting with ';' or '#' are comments.
#include <QByteArray>
#include <QList>
#include <QString>

namespace startup::ini {

struct Entry {
    int line = 0;    // 1-based
    QString section; // lower-case; empty before the first section line
    QString name;    // lower-case
    QString value;
};

// A line that is neither blank, a comment, a section nor a key: named, never skipped silently.
struct BadLine {
    int line = 0;
    QString text;
    QString why;
};

struct Document {
    QList<Entry> entries; // in file order
    QList<BadLine> bad;
};

// The text of a file's bytes: UTF-8 or UTF-16 (LE or BE) with their BOM, UTF-8 without one when
// the bytes are valid UTF-8, otherwise Windows-1252. Returns a null string and sets why when the
// bytes cannot be text (a damaged UTF-16 file, NUL bytes without a BOM).
QString decode(const QByteArray &bytes, QString *why);

Document parse(const QString &text);

} // namespace startup::ini

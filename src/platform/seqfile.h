#pragma once
// Sequential text files as the original runtime wrote and read them, in the Windows-1252 code page.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace seqfile {

QString decodeCp1252(const QByteArray &bytes);
QByteArray encodeCp1252(const QString &text); // unmappable characters become '?'

// Reads the first field of a file as one sequential-input read of a string: leading blanks
// and tabs skipped; a quoted field runs to the next quote (commas kept, quotes dropped);
// otherwise up to a comma or the end of the line, trailing blanks dropped. Ctrl+Z ends the
// file. A line break alone reads as an empty string; missing file raises 53, a file with no
// field at all (empty, or blanks only) raises 62, an unreadable one 75.
QString readFirstField(const QString &path);
// The same rule on bytes already read (for tests and callers that have the content).
QString firstField(const QByteArray &content);

// Rewrites the file with one record per entry: each value between double quotes
// (a quote inside is not escaped), values separated by commas, each record ended by CR LF.
// A missing folder raises 76; another failure to write raises 75 (path/file access error).
// The new content is written whole beside the old and renamed over it, so readers never see a
// half-written file; a symbolic link at path is replaced, not written through. A folder where no
// file can be created raises 75.
void writeRecords(const QString &path, const QList<QStringList> &records);
QByteArray formatRecords(const QList<QStringList> &records);

} // namespace seqfile

// Sequential files: the one-field read of dorvos.txt and the quoted records of the hand-off file.
#include "platform/runtime.h"
#include "platform/seqfile.h"

#include "errors.h"

#include <QtTest>

using testsupport::raisedNumber;

namespace {
// Returns the whole file, or the marker "<unreadable>" when it cannot be opened, so a missing file
// fails a comparison visibly instead of matching an expected empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Truncate makes the file hold exactly these bytes even when something longer stood there, and the
// size check confirms the whole buffer was written.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

// Each private slot runs as one test; a slot ending in _data feeds its rows to the slot of the
// same name, which reads them with QFETCH.
class TestSeqFile : public QObject {
    Q_OBJECT

private slots:
    void firstField_data();
    void firstField();
    void readFirstFieldFromDisk();
    void codePage();
    void recordsBytes();
    void writeRecordsReplacesWholeFile();
    void writeRecordsErrors();
    void writeRecordsRenamesOver_data();
    void writeRecordsRenamesOver();
};

// Error 0 marks a row where nothing is raised; the rows show the rules: the field stops at the
// first comma outside quotes, at CR or LF, or at Ctrl+Z, with leading blanks and tabs skipped and
// trailing blanks dropped, while quotes keep commas and blanks. A nonzero error comes only when
// the content ends before any field starts.
void TestSeqFile::firstField_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("error");

    QTest::newRow("quoted path with a comma")
        << QByteArray("\"C:\\Loja, Central\\dorvos.dat\"\r\n") << "C:\\Loja, Central\\dorvos.dat" << 0;
    QTest::newRow("unquoted path, comma and more")
        << QByteArray("C:\\Loja\\dorvos.dat,outra coisa\r\n") << "C:\\Loja\\dorvos.dat" << 0;
    QTest::newRow("trailing blanks dropped") << QByteArray("C:\\Loja\\dorvos.dat   \r\n") << "C:\\Loja\\dorvos.dat" << 0;
    QTest::newRow("trailing blanks before comma") << QByteArray("C:\\a.dat  ,x") << "C:\\a.dat" << 0;
    QTest::newRow("leading blanks and tabs") << QByteArray(" \t C:\\a.dat\r\n") << "C:\\a.dat" << 0;
    QTest::newRow("blanks before quote") << QByteArray("  \"a,b\",c\r\n") << "a,b" << 0;
    QTest::newRow("blanks inside quotes kept") << QByteArray("\"  a b  \"") << "  a b  " << 0;
    QTest::newRow("only the first line") << QByteArray("C:\\a.dat\r\nC:\\b.dat\r\n") << "C:\\a.dat" << 0;
    QTest::newRow("line feed alone ends line") << QByteArray("C:\\a.dat\nrest") << "C:\\a.dat" << 0;
    QTest::newRow("no line end") << QByteArray("C:\\a.dat") << "C:\\a.dat" << 0;
    QTest::newRow("unterminated quote") << QByteArray("\"C:\\a.dat") << "C:\\a.dat" << 0;
    QTest::newRow("Ctrl+Z ends the file") << QByteArray("C:\\a.dat\x1a") << "C:\\a.dat" << 0;
    // The bytes go through the same code page as decodeCp1252, so 0x80 becomes the euro sign, as
    // codePage checks.
    QTest::newRow("code page bytes")
        << QByteArray("C:\\Caf\xe9\\\x80\xe7.dat\r\n") << QStringLiteral("C:\\Café\\€ç.dat") << 0;
    QTest::newRow("line break alone is an empty field") << QByteArray("\r\n") << "" << 0;
    // A line break ends the field even when only blanks come before it, so this is an empty field
    // with no error and the second line is never reached.
    QTest::newRow("blanks then line break") << QByteArray("   \r\nC:\\a.dat") << "" << 0;
    QTest::newRow("empty quotes") << QByteArray("\"\"") << "" << 0;
    QTest::newRow("empty file") << QByteArray() << "" << 62;
    QTest::newRow("blanks only") << QByteArray(" \t ") << "" << 62;
    // Ctrl+Z counts as the end of the file, so the path after it is never seen and the content is
    // treated as empty.
    QTest::newRow("Ctrl+Z only") << QByteArray("\x1a" "C:\\a.dat") << "" << 62;
}

// got is set only when firstField returns, so it is compared only for rows that expect no raise.
void TestSeqFile::firstField()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(int, error);
    QString got;
    // raisedNumber runs the call and yields the number it raised, compared with the row's error,
    // where 0 stands for a normal return.
    QCOMPARE(raisedNumber([&] { got = seqfile::firstField(content); }), error);
    if (error == 0)
        QCOMPARE(got, expected);
}

// The steps run in this order because each one rewrites the same path: missing, then empty, then
// with content, and last the folder itself.
void TestSeqFile::readFirstFieldFromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("dorvos.txt"));

    // Nothing has been written yet, so the path does not exist.
    QCOMPARE(raisedNumber([&] { seqfile::readFirstField(path); }), int(rt::FileNotFound));

    writeBytes(path, QByteArray());
    // An empty file on disk fails the way empty content fails in firstField.
    QCOMPARE(raisedNumber([&] { seqfile::readFirstField(path); }), int(rt::InputPastEnd));

    writeBytes(path, "\"S:\\Dorvos, loja\\base.dat\",x\r\n");
    QCOMPARE(seqfile::readFirstField(path), QStringLiteral("S:\\Dorvos, loja\\base.dat"));

    // The folder exists, so this is an access error rather than not-found.
    QCOMPARE(raisedNumber([&] { seqfile::readFirstField(dir.path()); }), int(rt::PathFileAccess));
}

// Bytes 0 to 255 in order, so decoded.at(n) is the character for byte n.
void TestSeqFile::codePage()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString decoded = seqfile::decodeCp1252(all);
    // Every byte decodes to exactly one character, none dropped or doubled.
    QCOMPARE(decoded.size(), 256);
    QCOMPARE(decoded.at(0x80), QChar(0x20AC));
    QCOMPARE(decoded.at(0x9F), QChar(0x0178));
    QCOMPARE(decoded.at(0xE9), QChar(0xE9));
    // Decoding then encoding every byte gives back the same 256 bytes.
    QCOMPARE(seqfile::encodeCp1252(decoded), all); // every byte reads and writes back unchanged

    QCOMPARE(seqfile::encodeCp1252(QStringLiteral("é€ç–…")), QByteArray("\xe9\x80\xe7\x96\x85"));
    // Outside the code page: one '?' per character, also beyond the 16-bit range.
    QCOMPARE(seqfile::encodeCp1252(QStringLiteral("aĀ\u0080😀b")), QByteArray("a???b"));
}

// Each value is written in double quotes, values are joined by commas, every record ends in CR LF
// and text is encoded in the same code page; a null QString is written as empty quotes.
void TestSeqFile::recordsBytes()
{
    const QList<QStringList> records = {
        {QStringLiteral("123"), QStringLiteral("1,150"), QStringLiteral("0"), QStringLiteral("0")},
        {QString(), QStringLiteral("José Conceição")},
    };
    QCOMPARE(seqfile::formatRecords(records),
             QByteArray("\"123\",\"1,150\",\"0\",\"0\"\r\n\"\",\"Jos\xe9 Concei\xe7\xe3o\"\r\n"));
    // A quote inside a value is written as it stands; an empty record is a bare line end.
    QCOMPARE(seqfile::formatRecords({{QStringLiteral("a\"b"), QStringLiteral("€")}, {}}),
             QByteArray("\"a\"b\",\"\x80\"\r\n\r\n"));
}

// The 500 bytes are longer than the new content, so any leftover tail of the old file would show
// in the comparison.
void TestSeqFile::writeRecordsReplacesWholeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("INFDORVO.TMP"));
    writeBytes(path, QByteArray(500, 'x'));

    // Two records: the first two values long, the second one value long.
    seqfile::writeRecords(path, {{QStringLiteral("9"), QStringLiteral("ç")}, {QStringLiteral("€")}});
    QCOMPARE(readAll(path), QByteArray("\"9\",\"\xe7\"\r\n\"\x80\"\r\n"));
    // Nothing of the write is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("INFDORVO.TMP")});
    // What the runtime writes, it reads back.
    QCOMPARE(seqfile::readFirstField(path), QStringLiteral("9"));
}

// Each failing write must raise the expected number and leave the file system as it found it.
void TestSeqFile::writeRecordsErrors()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder QUORVEX is never made, so the parent of the target is missing.
    const QString missing = dir.filePath(QStringLiteral("QUORVEX/INFDORVO.TMP"));
    QCOMPARE(raisedNumber([&] { seqfile::writeRecords(missing, {{QStringLiteral("1")}}); }), int(rt::PathNotFound));
    // The failed write does not create the missing folder.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("QUORVEX"))));

    // The path names a folder: an access error, and the folder is left alone.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pasta")));
    const QString folder = dir.filePath(QStringLiteral("pasta"));
    QCOMPARE(raisedNumber([&] { seqfile::writeRecords(folder, {{QStringLiteral("1")}}); }), int(rt::PathFileAccess));
    QVERIFY(QFileInfo(folder).isDir());
}

// Each row names what stands at the path before the write.
void TestSeqFile::writeRecordsRenamesOver_data()
{
    QTest::addColumn<QString>("before"); // what stands at the path: a file, a link to one, a dangling link
    QTest::newRow("file") << "file";
    QTest::newRow("link to a file elsewhere") << "link";
    QTest::newRow("dangling link") << "dangling";
}

// The file at the path is a new one: the old one is never opened for writing, so a reader holding
// it sees the old content whole; a link is replaced and what it pointed at stays as it was.
void TestSeqFile::writeRecordsRenamesOver()
{
    // For "file" the old content sits at the path; for "link" it sits elsewhere with a link at the
    // path; for "dangling" the link points at a file never written.
    QFETCH(QString, before);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("INFDORVO.TMP"));
    const QString elsewhere = dir.filePath(QStringLiteral("outro.txt"));
    if (before == QLatin1String("file"))
        writeBytes(path, "antigo");
    if (before == QLatin1String("link"))
        writeBytes(elsewhere, "antigo");
    // Both link cases get a symbolic link at the path pointing at elsewhere.
    if (before != QLatin1String("file"))
        QVERIFY(QFile::link(elsewhere, path));

    // The old file is opened before the write; for the dangling link the open fails, so oldExists
    // is false and its content is not checked.
    QFile old(before == QLatin1String("file") ? path : elsewhere);
    const bool oldExists = old.open(QIODevice::ReadOnly);
    seqfile::writeRecords(path, {{QStringLiteral("novo")}});

    // The path now holds only the new record, whatever stood there before.
    QCOMPARE(readAll(path), QByteArray("\"novo\"\r\n"));
    // The link itself has been replaced by a plain file.
    QVERIFY(!QFileInfo(path).isSymLink());
    // The handle opened before the write still reads the old content in full.
    if (oldExists)
        QCOMPARE(old.readAll(), QByteArray("antigo"));
    if (before == QLatin1String("link"))
        QCOMPARE(readAll(elsewhere), QByteArray("antigo"));
    // Writing through the path did not create the file the dangling link named.
    if (before == QLatin1String("dangling"))
        QVERIFY(!QFileInfo::exists(elsewhere));
}

QTEST_GUILESS_MAIN(TestSeqFile)
#include "tst_seqfile.moc"

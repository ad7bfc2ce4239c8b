#include "platform/csv.h"

#include "platform/seqfile.h"

#include <QStringDecoder>

#include <string>

namespace csv {

namespace {

// The bytes below 0x80 that QChar::isSpace counts: tab, line feed, vertical tab, form feed,
// carriage return, space. Every other white space character is more than one byte in UTF-8.
inline bool asciiSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

inline bool ascii(char ch) { return static_cast<unsigned char>(ch) < 0x80; }

char detectSeparator(QByteArrayView text)
{
    qsizetype commas = 0, semicolons = 0;
    bool quoted = false;
    for (const char ch : text) {
        if (ch == '"')
            quoted = !quoted;
        else if (!quoted && (ch == '\n' || ch == '\r'))
            break;
        else if (!quoted && ch == ',')
            ++commas;
        else if (!quoted && ch == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

// Windows-1252 to UTF-8 a piece at a time: one byte is one character, so the pieces decode alone.
QByteArray cp1252ToUtf8(QByteArrayView bytes)
{
    constexpr qsizetype piece = 1 << 20;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        out += seqfile::decodeCp1252(bytes.sliced(at, std::min(piece, bytes.size() - at)).toByteArray()).toUtf8();
    return out;
}

} // namespace

QString texto(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

bool emBranco(QByteArrayView text)
{
    for (const char ch : text) {
        if (!ascii(ch))
            return texto(text).trimmed().isEmpty();
        if (!asciiSpace(ch))
            return false;
    }
    return true;
}

QByteArrayView aparado(QByteArrayView text, QByteArray &scratch)
{
    qsizetype from = 0, to = text.size();
    while (from < to && asciiSpace(text[from]))
        ++from;
    while (to > from && asciiSpace(text[to - 1]))
        --to;
    text = text.sliced(from, to - from);
    if (text.isEmpty() || (ascii(text.front()) && ascii(text.back())))
        return text;
    // Non-breaking and other wide spaces: what QString::trimmed takes away.
    scratch = texto(text).trimmed().toUtf8();
    return scratch;
}

Formato ler(QByteArray bytes, const Registo &registo)
{
    Formato formato;
    static const QByteArray bom("\xEF\xBB\xBF");
    const bool hasBom = bytes.startsWith(bom);
    QByteArrayView text = QByteArrayView(bytes).sliced(hasBom ? 3 : 0);
    if (text.isValidUtf8()) {
        formato.codificacao = hasBom ? QStringLiteral("UTF-8 com BOM") : QStringLiteral("UTF-8");
        if (text.startsWith(bom)) // a second mark, as a file saved twice over gets: no part of the text either
            text = text.sliced(3);
    } else {
        // Not valid UTF-8: what Windows spreadsheet programs write in Western Europe.
        bytes = cp1252ToUtf8(text);
        text = bytes;
        formato.codificacao = QStringLiteral("Windows-1252");
    }
    const char sep = detectSeparator(text);
    formato.separador = QLatin1Char(sep);

    // The record being read: its fields one after the other in `record`, each ending at `ends`.
    std::string record;
    record.reserve(4096);
    std::vector<qsizetype> ends;
    std::vector<QByteArrayView> fields;
    qsizetype fieldStart = 0;
    auto field = [&] { return QByteArrayView(record.data() + fieldStart, qsizetype(record.size()) - fieldStart); };
    auto endField = [&] {
        ends.push_back(qsizetype(record.size()));
        fieldStart = qsizetype(record.size());
    };
    auto clearRecord = [&] {
        record.clear();
        ends.clear();
        fieldStart = 0;
    };
    auto deliver = [&](qint64 start, const QString &erro) {
        fields.clear();
        qsizetype from = 0;
        for (const qsizetype end : ends) {
            fields.emplace_back(record.data() + from, end - from);
            from = end;
        }
        bool blank = erro.isEmpty();
        for (std::size_t i = 0; blank && i < fields.size(); ++i)
            blank = emBranco(fields[i]);
        if (!blank) // a spreadsheet's empty rows (";;") are not records
            registo(start, fields, erro);
    };

    qint64 line = 1, start = 1;
    bool quoted = false, wasQuoted = false;
    const char *const p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = p[i];
        if (quoted) {
            if (ch == '"') {
                if (i + 1 < n && p[i + 1] == '"') {
                    record += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (ch == '\n')
                    ++line;
                // CR LF inside a quoted field is one line break, as the spreadsheet meant it.
                if (!(ch == '\r' && i + 1 < n && p[i + 1] == '\n'))
                    record += ch;
            }
            continue;
        }
        if (ch == sep) {
            endField();
            wasQuoted = false;
        } else if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < n && p[i + 1] == '\n')
                ++i;
            if (!ends.empty() || !field().isEmpty()) {
                endField();
                deliver(start, QString());
                clearRecord();
                wasQuoted = false;
            } else {
                clearRecord();
            }
            ++line;
            start = line;
        } else if (ch == '"' && !wasQuoted && emBranco(field())) {
            quoted = wasQuoted = true;
            record.resize(std::size_t(fieldStart)); // the blanks before the quote
        } else {
            record += ch;
        }
    }
    if (quoted) {
        endField();
        deliver(start, QStringLiteral("aspas por fechar (o registo começa nesta linha)"));
    } else if (!ends.empty() || !field().isEmpty()) {
        endField();
        deliver(start, QString());
    }
    return formato;
}

QString chave(const QString &cabecalho)
{
    const QString decomposed = cabecalho.normalized(QString::NormalizationForm_D).toLower();
    QString out;
    for (const QChar ch : decomposed)
        if (ch.isLetterOrNumber() && ch.category() != QChar::Mark_NonSpacing)
            out += ch;
    return out;
}

} // namespace csv

#include "platform/csv.h"

#include "platform/seqfile.h"

#include <QStringDecoder>

namespace csv {

namespace {

QChar detectSeparator(const QString &text)
{
    qsizetype commas = 0, semicolons = 0;
    bool quoted = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')))
            break;
        else if (!quoted && ch == QLatin1Char(','))
            ++commas;
        else if (!quoted && ch == QLatin1Char(';'))
            ++semicolons;
    }
    return semicolons > commas ? QLatin1Char(';') : QLatin1Char(',');
}

bool blank(const QStringList &fields)
{
    for (const QString &f : fields)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

Formato ler(QByteArray bytes, const Registo &registo)
{
    Formato formato;
    QString text;
    static const QByteArray bom("\xEF\xBB\xBF");
    const bool hasBom = bytes.startsWith(bom);
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(hasBom ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes));
        if (!utf8.hasError()) {
            formato.codificacao = hasBom ? QStringLiteral("UTF-8 com BOM") : QStringLiteral("UTF-8");
        } else {
            // Not valid UTF-8: what Windows spreadsheet programs write in Western Europe.
            text = seqfile::decodeCp1252(hasBom ? bytes.sliced(3) : bytes);
            formato.codificacao = QStringLiteral("Windows-1252");
        }
    }
    bytes = QByteArray(); // the text alone from here on
    formato.separador = detectSeparator(text);

    const QChar sep = formato.separador;
    QStringList fields;
    QString field;
    qint64 line = 1, start = 1;
    bool quoted = false, wasQuoted = false;
    const qsizetype n = text.size();
    auto endRecord = [&] {
        fields.append(field);
        field.clear();
        if (!blank(fields)) // a spreadsheet's empty rows (";;") are not records
            registo(start, fields, QString());
        fields.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (ch == QLatin1Char('\n'))
                    ++line;
                // CR LF inside a quoted field is one line break, as the spreadsheet meant it.
                if (!(ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')))
                    field += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            field.clear();
        } else if (ch == sep) {
            fields.append(field);
            field.clear();
            wasQuoted = false;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (!fields.isEmpty() || !field.isEmpty())
                endRecord();
            else
                fields.clear();
            ++line;
            start = line;
        } else {
            field += ch;
        }
    }
    if (quoted) {
        fields.append(field);
        registo(start, fields, QStringLiteral("aspas por fechar (o registo começa nesta linha)"));
    } else if (!fields.isEmpty() || !field.isEmpty()) {
        endRecord();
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

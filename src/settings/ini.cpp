#include "settings/ini.h"

#include "platform/seqfile.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <ini.h>

#include <cstring>

namespace startup::ini {

namespace {

QString decodeStrictly(QStringConverter::Encoding encoding, QByteArrayView bytes, bool *ok)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError();
    return text;
}

// Qt's UTF-16 decoder lets a lone surrogate through without an error.
bool pairedSurrogates(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

// inih tracks the sections and comments; each line reaches it through this reader, which keeps
// the raw text so that names and values follow our rules, not inih's (its inline comments,
// ':' as a separator, continuation lines and 200-byte lines would all change what people wrote).
struct Reader {
    QStringList lines;
    qsizetype next = 0;
    qsizetype current = -1;
    Document doc;
};

char *readLine(char *out, int size, void *stream)
{
    auto *r = static_cast<Reader *>(stream);
    if (r->next >= r->lines.size())
        return nullptr;
    r->current = r->next++;
    const QString line = r->lines[r->current].trimmed();
    const auto bad = [&](const QString &why) {
        r->doc.bad.append({int(r->current + 1), line, why});
        return QByteArray();
    };
    QByteArray fed;
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
        fed = ";";
    else if (line.startsWith(QLatin1Char('[')))
        fed = line.contains(QLatin1Char(']')) ? line.toUtf8() : bad(QStringLiteral("falta o ']' que fecha a secção"));
    else if (!line.contains(QLatin1Char('=')))
        fed = bad(QStringLiteral("não tem '=' (escreva chave=valor)"));
    else if (line.startsWith(QLatin1Char('=')))
        fed = bad(QStringLiteral("não tem o nome da chave antes do '='"));
    else
        fed = "k="; // a key: the handler reads name and value from the raw line
    const qsizetype n = std::min<qsizetype>(fed.size(), size - 2);
    std::memcpy(out, fed.constData(), size_t(n));
    out[n] = '\n';
    out[n + 1] = '\0';
    return out;
}

int onKey(void *user, const char *section, const char *, const char *)
{
    auto *r = static_cast<Reader *>(user);
    const QString line = r->lines[r->current].trimmed();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    QString value = line.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.front() == value.back()
        && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    r->doc.entries.append({int(r->current + 1), QString::fromUtf8(section).trimmed().toLower(),
                           line.left(eq).trimmed().toLower(), value});
    return 1;
}

} // namespace

QString decode(const QByteArray &bytes, QString *why)
{
    bool ok = true;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = decodeStrictly(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3), &ok);
        if (!ok)
            *why = QStringLiteral("começa como UTF-8 mas tem bytes que não são UTF-8");
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool le = bytes.at(0) == '\xFF';
        text = decodeStrictly(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                              QByteArrayView(bytes).sliced(2), &ok);
        ok = ok && bytes.size() % 2 == 0 && pairedSurrogates(text);
        if (!ok)
            *why = QStringLiteral("começa como UTF-16 mas está danificado (cortado ou com caracteres inválidos)");
    } else if (bytes.contains('\0')) {
        ok = false;
        *why = QStringLiteral("tem bytes nulos (UTF-16 sem marca de ordem?): guarde-o como UTF-8 ou ANSI");
    } else {
        text = decodeStrictly(QStringConverter::Utf8, bytes, &ok);
        if (!ok) {
            text = seqfile::decodeCp1252(bytes);
            ok = true;
        }
    }
    if (ok && text.contains(QChar(0))) {
        ok = false;
        *why = QStringLiteral("tem caracteres nulos");
    }
    return ok ? (text.isNull() ? QStringLiteral("") : text) : QString();
}

Document parse(const QString &text)
{
    Reader r;
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    r.lines = text.split(kLineBreak);
    ini_parse_stream(&readLine, &r, &onKey, &r);
    return r.doc;
}

} // namespace startup::ini

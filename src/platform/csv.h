#pragma once
// Comma-separated text as spreadsheet programs and database export tools write it: comma or
// semicolon (whichever the first line holds more of, outside quotes), UTF-8 with or without a byte
// order mark, else Windows-1252; fields in double quotes with doubled quotes and line breaks
// inside; CR LF or LF line ends.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

namespace csv {

struct Formato {
    QString codificacao; // "UTF-8", "UTF-8 com BOM" or "Windows-1252"
    QChar separador;
};

// One record: the physical line it starts on (from 1), its fields in UTF-8 as they stand (quotes
// undone, blanks kept), and an error ("aspas por fechar") when the record could not be read whole.
// The views last until the call returns. Blank lines are not records.
using Registo = std::function<void(qint64 linha, const std::vector<QByteArrayView> &campos, const QString &erro)>;

// Reads bytes (the whole file) and calls registo for every record, the heading line first.
Formato ler(QByteArray bytes, const Registo &registo);

// UTF-8 to a QString, a byte order mark at its start kept as the character it is (QString::fromUtf8
// drops it).
QString texto(QByteArrayView utf8);

// True when text (UTF-8) is empty or white space alone, as QString::trimmed sees white space.
bool emBranco(QByteArrayView text);

// text (UTF-8) without the white space at either end, as QString::trimmed; `scratch` holds the
// result when it cannot be a part of text.
QByteArrayView aparado(QByteArrayView text, QByteArray &scratch);

// A heading reduced for matching: lower case, no accents, letters and digits only
// ("Total de Saídas" -> "totaldesaidas").
QString chave(const QString &cabecalho);

} // namespace csv

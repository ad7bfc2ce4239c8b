#pragma once
// Comma-separated text as spreadsheet programs and database export tools write it: comma or
// semicolon (whichever the first line holds more of, outside quotes), UTF-8 with or without a byte
// order mark, else Windows-1252; fields in double quotes with doubled quotes and line breaks
// inside; CR LF or LF line ends.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace csv {

struct Formato {
    QString codificacao; // "UTF-8", "UTF-8 com BOM" or "Windows-1252"
    QChar separador;
};

// One record: the physical line it starts on (from 1), its fields, and an error ("aspas por
// fechar") when the record could not be read whole. Blank lines are not records.
using Registo = std::function<void(qint64 linha, const QStringList &campos, const QString &erro)>;

// Decodes bytes (the whole file) and calls registo for every record, the heading line first.
Formato ler(QByteArray bytes, const Registo &registo);

// A heading reduced for matching: lower case, no accents, letters and digits only
// ("Total de Saídas" -> "totaldesaidas").
QString chave(const QString &cabecalho);

} // namespace csv

/*
 * Reads card codes from the cartões table for labelling: by a range of codes, or as the cards
 * added since an ID. ultimoId, called before a batch run, and codigosCriados, called after it,
 * work as a pair through that ID. Each call opens its own connection.
 */
#include "labels/cartoes_etiquetas.h"

#include "data/connection.h"

namespace etiquetas {

QStringList codigosEntre(const data::Location &where, const QString &de, const QString &ate)
{
    data::Connection c(where);
    auto q = c.query(QStringLiteral("SELECT DISTINCT Código FROM cartões WHERE Código BETWEEN ? AND ? ORDER BY Código"));
    q.bind(de).bind(ate).exec();
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    q.finish();
    return codes;
}

qint64 ultimoId(const data::Location &where)
{
    data::Connection c(where);
    return c.query(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM cartões")).exec().scalar().toLongLong();
}

QStringList codigosCriados(const data::Location &where, qint64 desdeId, qint32 primeiro, qint32 ultimo)
{
    data::Connection c(where);
    // ID > desdeId leaves out the cards up to the ID that ultimoId gave, and ORDER BY ID keeps the
    // order in which the batch added them.
    auto q = c.query(QStringLiteral("SELECT Código FROM cartões WHERE ID > ? ORDER BY ID"));
    q.bind(desdeId).exec();
    QStringList codes;
    while (q.next()) {
        const QString code = q.value(0).toString();
        bool ok = false;
        const qint64 n = code.toLongLong(&ok);
        // Only the batch's own spelling: "007" or "+7" was typed by someone else.
        if (ok && n >= primeiro && n <= ultimo && QString::number(n) == code)
            codes << code;
    }
    q.finish();
    return codes;
}

} // namespace etiquetas

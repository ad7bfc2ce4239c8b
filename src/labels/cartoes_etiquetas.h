#pragma once
// Which cards get labels: a range of codes, or the cards a batch run has just added.
#include "data/database.h"

#include <QString>
#include <QStringList>

namespace etiquetas {

// Codes of the cards whose Código lies between de and ate, compared as text as the card listing
// does (both included), in code order; a code held by two cards is listed once.
QStringList codigosEntre(const data::Location &where, const QString &de, const QString &ate);

// The largest card ID now (0 without cards): taken before a batch run to find what it added.
qint64 ultimoId(const data::Location &where);

// Codes of cards added after the card with ID desdeId whose code is a number from primeiro to
// ultimo as the batch writes it (decimal, no leading zeros), in the order they were added.
QStringList codigosCriados(const data::Location &where, qint64 desdeId, qint32 primeiro, qint32 ultimo);

} // namespace etiquetas

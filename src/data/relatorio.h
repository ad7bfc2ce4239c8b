#pragma once
// The supervisor's report over a period, read from the ledger: dorvos credited and redeemed per
// day, week or month with the running total of all balances (what the shop owes its customers),
// the prizes redeemed, the cards credited most, and the cards with no movement for 12 months.
// Every figure is summed by the database (GROUP BY on movimentos, on indexes made for it); dates
// are UTC days, both ends included.
#include "data/database.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace data {

enum class Agrupamento { Dia, Semana, Mes }; // weeks begin on Monday

struct PeriodoRelatorio {
    QDate inicio;          // the first day of the period inside the report
    QDate fim;             // its last day inside the report
    qint64 creditados = 0; // dorvos of the credits
    qint64 resgatados = 0; // dorvos of the redemptions (positive)
    qint64 saldo = 0;      // all balances together at the end of the period
};

struct PremioResgatado {
    QString descricao;
    qint64 resgates = 0;
    qint64 dorvos = 0;
};

struct CartaoCreditado {
    qint64 id = 0;
    QString codigo;
    QString nome;
    qint64 creditados = 0;
    qint64 creditos = 0; // how many credits
};

struct CartaoInactivo {
    qint64 id = 0;
    QString codigo;
    QString nome;
    std::optional<qint32> dorvos;
    std::optional<QDate> ultimo; // the day of its last movement; none when it has none
};

struct Relatorio {
    QDate de, ate;
    Agrupamento por = Agrupamento::Mes;
    qint64 saldoInicial = 0; // all balances at the start of de
    std::vector<PeriodoRelatorio> periodos; // every period of the range, empty ones with zeros
    qint64 creditados = 0;
    qint64 resgatados = 0;
    qint64 saldoFinal = 0;
    std::vector<PremioResgatado> premios;  // most redeemed first
    std::vector<CartaoCreditado> cartoes;  // the 20 most credited, most first
    QDate inactivosDesde;                  // no movement on or after this day
    std::vector<CartaoInactivo> inactivos; // oldest last movement first
};

inline constexpr int kCartoesNoRelatorio = 20;

// The report from de to ate (both included; de <= ate, else raises 5). Read in one snapshot.
Relatorio relatorio(const Location &where, QDate de, QDate ate, Agrupamento por);

// The first day of the period of day d.
QDate inicioDoPeriodo(QDate d, Agrupamento por);
// "dia", "semana", "mês" as the listings name them.
QString nomeDoAgrupamento(Agrupamento por);

} // namespace data

// Credits one card many times, as a counter would, to check concurrent workstations.
// credit_worker <sqlite|postgres> <path or url> <code> <times> [prize]
// With a prize, every fifth operation redeems it (cost 1) instead of crediting.
// A lock conflict is answered as the counter does: release and try the same operation again.
#include "data/cartoes.h"
#include "data/movimentos.h"
#include "data/premios.h"
#include "data/database.h"
#include "platform/runtime.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6)
        return 2;
    const QString prize = args.value(5);
    const data::Location where =
        args[1] == QLatin1String("postgres") ? data::postgresLocation(args[2]) : data::sqliteLocation(args[2]);
    const int times = args[4].toInt();
    int retries = 0;
    for (int i = 0; i < times; ++i) {
        const QString op = data::novaOperacao();
        for (;;) {
            try {
                if (!prize.isEmpty() && i % 5 == 4)
                    data::descontarPremio(where, args[3], 1, prize, op);
                else if (!data::creditarCartao(where, args[3], 1, QString(), op).encontrado)
                    return 3;
                break;
            } catch (const rt::RuntimeError &e) {
                if (!data::isLockConflict(e.number(), true)) {
                    std::fprintf(stderr, "%s\n", e.what());
                    return 1;
                }
                data::LibertaBloqueios();
                ++retries;
            }
        }
    }
    std::printf("%d\n", retries);
    return 0;
}

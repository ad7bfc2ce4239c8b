// The cost of checking a secret: the batch screen verifies the access code at every keystroke once
// the text is long enough, so its hash must verify in a few milliseconds; the supervisor password is
// verified once per login. Usage: bench_secrets [runs]
#include "common.h"
#include "settings/modulo.h"

#include <QElapsedTimer>

#include <cstdlib>

namespace {
bench::Series time(const QString &hash, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (startup::verifySecret(QStringLiteral("503818"), hash))
            std::abort(); // a wrong code must never pass
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return bench::summary(ms);
}
} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    bench::printRow("access code, one keystroke", "-", time(startup::hashAccessCode(QStringLiteral("503817")), runs),
                    bench::peakRssMb());
    bench::printRow("supervisor password check", "-", time(startup::hashSecret(QStringLiteral("503817")), runs),
                    bench::peakRssMb());
    std::printf("# access code: argon2id 3 passes over 2 MiB; password: libsodium's interactive limits (2 passes, 64 MiB)\n");
    return 0;
}

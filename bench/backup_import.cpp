// Backups of 1,000,000 cards beside the engine's own backup command, and the import of
// 1,000,000 card lines (report and apply).
//
//   bench_backup_import --engine sqlite|postgres [--dir FOLDER] [--reps N] [--cards N] [--only backup|import]
//
// The backup is dorvos-admin's (copy, then the check that opens and counts it); the yardstick is
// `sqlite3 FILE ".backup COPY"` or `pg_dump -Fc`, alternated with it in the same run. The import
// file has new codes only, so every apply writes 1,000,000 cards and their movements into a
// database that holds no cards; then the same file is applied again (every code stored, nothing
// written), and the engine's own bulk insert of as many cards and movements is the yardstick.
#include "benchdata.h"
#include "common.h"
#include "options.h"
#include "data/copia.h"
#include "data/importacao.h"
#include "data/movimentos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

bool runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options(app.arguments());
    const QString engine = options.engine(), dir = options.text(QStringLiteral("--dir")),
                  only = options.text(QStringLiteral("--only"));
    const int reps = int(options.number(QStringLiteral("--reps"), 3)), cards = int(options.number(QStringLiteral("--cards"), 1000000));
    QTemporaryDir tmp(dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-backup-XXXXXX")
                                     : dir + QStringLiteral("/bench-backup-XXXXXX"));
    const QString folder = tmp.path();
    const QByteArray label = engine.toUtf8();
    try {
        // Backup: 1,000,000 cards with their opening movements.
        if (only != QLatin1String("import")) {
            bench::Database db(engine, folder, QStringLiteral("backup"));
            db.fillCards(cards, QStringLiteral("Cliente "));
            std::vector<double> ours, bare;
            double peak = 0;
            qint64 bytes = 0;
            for (int r = 0; r < reps; ++r) {
                const QString copy = QStringLiteral("%1/copia-%2%3").arg(folder).arg(r).arg(engine == QLatin1String("sqlite") ? QStringLiteral(".mdb") : QStringLiteral(".dump"));
                bench::resetPeak();
                QElapsedTimer t;
                t.start();
                data::copiarBase(db.where(), copy);
                ours.push_back(bench::elapsedMs(t));
                peak = std::max(peak, bench::peakSinceResetMb());
                bytes = QFileInfo(copy).size();
                QFile::remove(copy);

                const QString plain = QStringLiteral("%1/plain-%2").arg(folder).arg(r);
                t.start();
                const bool ok = engine == QLatin1String("sqlite")
                                    ? runTool(QStringLiteral("sqlite3"), {db.where().path, QStringLiteral(".backup '%1'").arg(plain)})
                                    : runTool(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), plain,
                                                                          QStringLiteral("--dbname=") + db.where().url});
                bare.push_back(bench::elapsedMs(t));
                if (!ok)
                    std::printf("# the engine's own backup failed\n");
                QFile::remove(plain);
            }
            const bench::Series s = bench::summary(ours), b = bench::summary(bare);
            bench::printRow("backup 1,000,000 cards", label.constData(), s, peak, 1);
            bench::printRow(engine == QLatin1String("sqlite") ? "sqlite3 .backup (yardstick)" : "pg_dump -Fc (yardstick)",
                            label.constData(), b, 0, 1);
            std::printf("# backup on %s: %.2f times the engine's own backup command (medians %.0f ms and %.0f ms,"
                        " %d runs alternated; ours includes the check that reads the copy back); copy %.1f MB\n",
                        label.constData(), s.median / b.median, s.median, b.median, reps, double(bytes) / 1048576.0);
        }

        if (only == QLatin1String("backup"))
            return 0;
        // Import: a file of `cards` lines of new codes.
        const QString csv = folder + QStringLiteral("/cartoes.csv");
        {
            QFile f(csv);
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            QByteArray out = "Código;Nome;Dorvos\r\n";
            for (int i = 1; i <= cards; ++i) {
                out += QStringLiteral("3%1;Cliente importado %2;%3\r\n").arg(i, 12, 10, QLatin1Char('0')).arg(i).arg(i % 7000).toUtf8();
                if (out.size() > (1 << 20)) {
                    f.write(out);
                    out.clear();
                }
            }
            f.write(out);
        }
        std::vector<double> report, apply, again, bulk;
        double reportPeak = 0, applyPeak = 0, againPeak = 0;
        for (int r = 0; r < reps; ++r) {
            bench::Database db(engine, folder, QStringLiteral("import%1").arg(r));
            bench::resetPeak();
            QElapsedTimer t;
            t.start();
            const data::Importacao a = data::importar(db.where(), data::Importar::Cartoes, csv, false, false);
            report.push_back(bench::elapsedMs(t));
            reportPeak = std::max(reportPeak, bench::peakSinceResetMb());
            if (a.novos != cards)
                std::printf("# report counted %lld new cards, not %d\n", qlonglong(a.novos), cards);
            bench::resetPeak();
            t.start();
            const data::Importacao b = data::importar(db.where(), data::Importar::Cartoes, csv, true, false);
            apply.push_back(bench::elapsedMs(t));
            applyPeak = std::max(applyPeak, bench::peakSinceResetMb());
            if (!b.aplicada)
                std::printf("# the apply did not happen\n");
            if (r == 0 && !data::verificar(db.where()).certo())
                std::printf("# verify found differences after the import\n");
            // The same file again: every code is stored now, nothing is to be written.
            bench::resetPeak();
            t.start();
            const data::Importacao c = data::importar(db.where(), data::Importar::Cartoes, csv, true, false);
            again.push_back(bench::elapsedMs(t));
            againPeak = std::max(againPeak, bench::peakSinceResetMb());
            if (c.novos != 0 || c.existentes != cards)
                std::printf("# the second apply found %lld new and %lld stored cards\n", qlonglong(c.novos), qlonglong(c.existentes));

            // The engine's own bulk writing of as many cards and their movements: one INSERT ... SELECT each.
            bench::Database floor(engine, folder, QStringLiteral("bulk%1").arg(r));
            t.start();
            data::inTransaction(floor.where(), [&](data::Connection &conn) {
                bench::insertCards(conn, cards, QStringLiteral("Cliente importado "));
                data::registarAberturas(conn);
            });
            bulk.push_back(bench::elapsedMs(t));
        }
        bench::printRow("import 1,000,000, report", label.constData(), bench::summary(report), reportPeak, 1);
        bench::printRow("import 1,000,000, apply", label.constData(), bench::summary(apply), applyPeak, 1);
        bench::printRow("import 1,000,000 again", label.constData(), bench::summary(again), againPeak, 1);
        bench::printRow("bulk insert (yardstick)", label.constData(), bench::summary(bulk), 0, 1);
        std::printf("# import on %s: the apply is %.2f times the engine writing as many cards and movements with one"
                    " INSERT ... SELECT each (no file, nothing to check); \"again\" is the same file applied a second time,"
                    " every code already stored\n",
                    label.constData(), bench::summary(apply).median / bench::summary(bulk).median);
        std::printf("# import on %s: %d runs, each on a new database; the file %.1f MB; peak memory is the process's"
                    " high-water mark during that step (VmHWM after a reset)\n",
                    label.constData(), reps, double(QFileInfo(csv).size()) / 1048576.0);
    } catch (const rt::RuntimeError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

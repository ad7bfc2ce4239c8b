// The supervisor's report from the counter's menu: the period dialog driven by keys, the file
// written into the exports folder and handed to the opener, a reversed period refused in place.
#include "enginedb.h"

#include "export/exporta_excel.h"
#include "platform/msgbox.h"
#include "platform/outfiles.h"
#include "reports/relatorio_ficheiros.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using testsupport::EngineDatabase;

class TstRelatorioPeriodo : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;
    // Set as the exports folder in initTestCase, so written reports land in this temporary folder.
    QTemporaryDir exports_;
    // Every URL the report hands to the opener, recorded in place of opening it.
    QList<QUrl> opened_;

    // Runs the menu entry; steps(dialog) acts on the dialog once it is open.
    QString run(std::function<void(QDialog *)> steps)
    {
        bool reached = false;
        std::function<void()> look;
        // RelatorioPorPeriodo does not return while its dialog is open. This timer callback runs
        // inside the dialog's event loop, retrying every 10 ms until the modal dialog appears.
        look = [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, this, look);
                return;
            }
            reached = true;
            steps(dialog);
            // After a failed check the dialog is rejected, so the report call returns and the test
            // ends instead of hanging.
            if (QTest::currentTestFailed() && dialog->isVisible())
                dialog->reject(); // never left hanging
        };
        QTimer::singleShot(0, this, look);
        const QString path = relatorios::RelatorioPorPeriodo(db_->location());
        // Only a warning here; the tests' own checks on the result then fail.
        if (!reached)
            qWarning("the dialog never opened");
        // An empty path means no file was written.
        return path;
    }

    static void setPeriod(QDialog *d, QDate de, QDate ate, int por, int formato)
    {
        d->findChild<QDateEdit *>(QStringLiteral("De"))->setDate(de);
        d->findChild<QDateEdit *>(QStringLiteral("Até"))->setDate(ate);
        // Agrupar and Formato are set by index; in writesAndOpens, Formato 0 gives a workbook and
        // 1 a PDF.
        d->findChild<QComboBox *>(QStringLiteral("Agrupar"))->setCurrentIndex(por);
        d->findChild<QComboBox *>(QStringLiteral("Formato"))->setCurrentIndex(formato);
    }

private slots:
    void initTestCase()
    {
        DORVOS_OPEN_DATABASE(db_);
        const int id = db_->addCard(QStringLiteral("100001"), QStringLiteral("Ana"), 0);
        // One credit movement on the card, inside the period writesAndOpens asks for.
        db_->exec(QStringLiteral("INSERT INTO movimentos (operação, quando, tipo, cartão, código, diferença)"
                                 " VALUES ('a', '2026-02-10 10:00:00.000', 'credito', ?, '100001', 250)"),
                  {id});
        outfiles::setExportsFolder(exports_.path());
        // Records the URL and reports success, so no external program is started.
        exportacao::setOpener([this](const QUrl &url) {
            opened_ << url;
            return true;
        });
        // Message boxes are recorded for shown() instead of appearing modally.
        ui::testhook::enable();
    }
    void init()
    {
        opened_.clear();
        // Each test sees only its own opened files and message boxes.
        ui::testhook::clear();
    }
    void cleanupTestCase()
    {
        exportacao::setOpener({});
        outfiles::setExportsFolder({});
        ui::testhook::disable();
        db_.reset();
    }

    void writesAndOpens_data()
    {
        QTest::addColumn<int>("formato");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("magic");
        // The first bytes identify the format: an xlsx is a zip ("PK"), and a PDF starts with
        // "%PDF".
        QTest::newRow("workbook") << 0 << QStringLiteral(".xlsx") << QByteArray("PK");
        QTest::newRow("pdf") << 1 << QStringLiteral(".pdf") << QByteArray("%PDF");
    }
    void writesAndOpens()
    {
        QFETCH(int, formato);
        QFETCH(QString, suffix);
        QFETCH(QByteArray, magic);
        const QString path = run([&](QDialog *d) {
            // Keyboard-first: the period's first date has the focus, Enter writes.
            QCOMPARE(d->focusWidget(), d->findChild<QDateEdit *>(QStringLiteral("De")));
            setPeriod(d, QDate(2026, 1, 1), QDate(2026, 3, 31), 2, formato);
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        });
        QVERIFY(!path.isEmpty());
        // The file must be written directly into the exports folder.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(exports_.path()).absoluteFilePath());
        QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("Relatório 2026-01-01 a 2026-03-31")), qPrintable(path));
        QVERIFY(path.endsWith(suffix));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(4).startsWith(magic));
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(path)});
        // A successful run shows no message box.
        QCOMPARE(ui::testhook::shown().size(), 0);
    }

    void reversedPeriodIsRefusedInPlace()
    {
        const QString path = run([&](QDialog *d) {
            // The start date is one day after the end date.
            setPeriod(d, QDate(2026, 4, 1), QDate(2026, 3, 31), 0, 0);
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            QCOMPARE(ui::testhook::shown().size(), 1);
            QVERIFY(ui::testhook::shown().front().text.contains(QStringLiteral("posterior")));
            // The refusal leaves the dialog open, with the focus back on the start date for
            // correction.
            QVERIFY(d->isVisible());
            QCOMPARE(d->focusWidget(), d->findChild<QDateEdit *>(QStringLiteral("De")));
            // Escape cancels the dialog, so the report returns an empty path.
            QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        });
        QVERIFY(path.isEmpty());
        QVERIFY(opened_.isEmpty());
        // No file may be written for the refused period.
        QCOMPARE(QDir(exports_.path()).entryList(QDir::Files).filter(QStringLiteral("2026-04-01")).size(), 0);
    }
};

QTEST_MAIN(TstRelatorioPeriodo)
#include "tst_relatorio_periodo.moc"

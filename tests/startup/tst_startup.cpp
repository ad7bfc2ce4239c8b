// Start-up: dorvos.txt, dorvos.ini and the failure box.
#include "counter/dorvos_form.h"
#include "platform/msgbox.h"
#include "platform/runtime.h"
#include "settings/modulo.h"
#include "startfolder.h"
#include "startup/entry.h"

#include <QApplication>
#include <QtTest>

using testsupport::StartFolder;

class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ui::testhook::enable();
        ui::testhook::clear();
        startup::geral() = {};
    }

    void failureBox_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << false << QByteArray() << "Problemas na iniciação (MAIN). Código:53";
        QTest::newRow("empty") << true << QByteArray() << "Problemas na iniciação (MAIN). Código:62";
    }
    void failureBox()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        StartFolder folder;
        if (present)
            folder.write("dorvos.txt", content);
        QCOMPARE(startup::entryRoutine(folder.path(), "150"), nullptr);
        QCOMPARE(ui::testhook::shown().size(), 1);
        const auto box = ui::testhook::shown().first();
        QCOMPARE(box.text, text);
        QCOMPARE(box.title, QString("Dorvomax - Main"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                             [](QWidget *w) { return w->isVisible(); }));
    }

    void basePath_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("database");
        QTest::newRow("quoted with comma")
            << QByteArray("\"\\\\srv\\dados,loja\\dorvos.txt\",x\r\n") << "\\\\srv\\dados,loja\\dorvos.txt"
            << "\\\\srv\\dados,loja\\dorvos.mdb";
        QTest::newRow("unquoted then comma")
            << QByteArray("  /srv/loja/dorvos.dat , mais texto\r\n") << "/srv/loja/dorvos.dat" << "/srv/loja/dorvos.mdb";
        QTest::newRow("windows-1252") << QByteArray("C:\\Gest\xe3o\\Pr\xe9mios.txt\r\n")
                                      << QString::fromUtf8("C:\\Gestão\\Prémios.txt")
                                      << QString::fromUtf8("C:\\Gestão\\Prémios.mdb");
    }
    void basePath()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, caminho);
        QFETCH(QString, database);
        StartFolder folder;
        folder.write("dorvos.txt", content);
        startup::loadConfiguration(folder.path());
        QCOMPARE(startup::geral().CaminhoBase, caminho);
        QCOMPARE(startup::databasePath(startup::geral().CaminhoBase), database);
    }

    void shortBasePathFailsAtOpening()
    {
        try {
            startup::databasePath("ab");
            QFAIL("no error for a two-character base path");
        } catch (const rt::RuntimeError &e) {
            QCOMPARE(e.number(), 5);
        }
    }

    void settings()
    {
        StartFolder folder;
        folder.writeDorvosTxt();
        folder.writeIni("[loja]\nnome=Drogaria Conceição\n[troca]\nficheiro=/tmp/x/INFDORVO.TMP\n");
        startup::loadConfiguration(folder.path());
        const auto &g = startup::geral();
        QCOMPARE(g.NomeLoja.size(), 40);
        QCOMPARE(g.NomeLoja.trimmed(), QString("Drogaria Conceição"));
        QCOMPARE(g.settings.handoffFile, QString("/tmp/x/INFDORVO.TMP"));
        QVERIFY(g.settings.baseUrl.isEmpty());
        // Factory secrets hold without any [acesso] key, compared exactly.
        QVERIFY(startup::verifySecret("742059", g.settings.passwordHash));
        QVERIFY(!startup::verifySecret("742059 ", g.settings.passwordHash));
        QVERIFY(startup::verifySecret("503817", g.settings.accessCodeHash));
        QVERIFY(!startup::verifySecret("742059", g.settings.accessCodeHash));
    }

    void badSettingsNameTheFile_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("plain text password") << QByteArray("[acesso]\npalavra_chave=742059\n");
        QTest::newRow("malformed") << QByteArray("[loja\nnome=\"sem fim\n");
    }
    void badSettingsNameTheFile()
    {
        QFETCH(QByteArray, ini);
        StartFolder folder;
        folder.writeDorvosTxt();
        folder.writeIni(ini);
        QCOMPARE(startup::entryRoutine(folder.path(), "150"), nullptr);
        QCOMPARE(ui::testhook::shown().size(), 1);
        const QString text = ui::testhook::shown().first().text;
        QVERIFY2(text.startsWith("Problemas na iniciação (MAIN). Código:75"), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(folder.file("dorvos.ini"))), qPrintable(text));
        QVERIFY(!text.contains("742059"));
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"

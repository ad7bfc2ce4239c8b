// Start-up: dorvos.txt, dorvos.ini and the failure box.
#include "counter/dorvos_form.h"
#include "platform/msgbox.h"
#include "platform/runtime.h"
#include "settings/modulo.h"
#include "startfolder.h"
#include "startup/entry.h"
#include "settings/folders.h"

#include <QApplication>
#include <QPointer>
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
        // The numbered line as it always was; a missing dorvos.txt adds what to do after it.
        QCOMPARE(box.text.section("\n\r", 0, 0), text);
        if (present) {
            QCOMPARE(box.text, text);
        } else {
            QVERIFY2(box.text.contains(QDir::toNativeSeparators(folder.file("dorvos.txt"))), qPrintable(box.text));
            QVERIFY2(box.text.contains("dorvos-admin init"), qPrintable(box.text));
            QVERIFY2(!box.text.contains("setup-demo"), qPrintable(box.text));
        }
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
            << QByteArray("\"/srv/dados,loja/dorvos.txt\",x\r\n") << "/srv/dados,loja/dorvos.txt"
            << "/srv/dados,loja/dorvos.mdb";
        QTest::newRow("unquoted then comma")
            << QByteArray("  /srv/loja/dorvos.dat , mais texto\r\n") << "/srv/loja/dorvos.dat" << "/srv/loja/dorvos.mdb";
        QTest::newRow("windows-1252") << QByteArray("/srv/Gest\xe3o/Pr\xe9mios.txt\r\n")
                                      << QString::fromUtf8("/srv/Gestão/Prémios.txt")
                                      << QString::fromUtf8("/srv/Gestão/Prémios.mdb");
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
        QVERIFY(!g.settings.iniPassword.present && !g.settings.iniAccessCode.present);
        // The factory secrets, compared exactly.
        QVERIFY(startup::verifySecret("742059", startup::kFactoryPasswordHash));
        QVERIFY(!startup::verifySecret("742059 ", startup::kFactoryPasswordHash));
        QVERIFY(startup::verifySecret("503817", startup::kFactoryAccessCodeHash));
        QVERIFY(!startup::verifySecret("742059", startup::kFactoryAccessCodeHash));
    }

    // From the desktop entry the start folder is the user's configuration folder, and a first start
    // there offers the demonstration; elsewhere the current folder stays the start folder.
    void desktopStartFolder()
    {
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        const QString desktop = home.filePath("config/dorvos");
        QCOMPARE(startup::desktopStartFolder(), desktop);
        qunsetenv("DORVOS_DESKTOP");
        QCOMPARE(startup::startFolder(), QDir::currentPath());
        qputenv("DORVOS_DESKTOP", "1");
        QCOMPARE(startup::startFolder(), desktop);
        qunsetenv("DORVOS_DESKTOP");

        QCOMPARE(startup::entryRoutine(desktop, "Manutenção"), nullptr);
        QCOMPARE(ui::testhook::shown().size(), 1);
        const QString text = ui::testhook::shown().first().text;
        QVERIFY2(text.startsWith("Problemas na iniciação (MAIN). Código:53\n\r"), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(desktop + "/dorvos.txt")), qPrintable(text));
        QVERIFY2(text.contains("dorvos-admin setup-demo"), qPrintable(text));
        QVERIFY(!QFileInfo::exists(desktop)); // a failed start writes nothing
        qunsetenv("XDG_CONFIG_HOME");
    }

    // dorvos.ini texts against what is read: the shop name, the server, the hand-off file, and the
    // lines named as not used ("linha N, [secção] chave"); or the start-up refused.
    void iniText_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("handoff"); // empty: the default
        QTest::addColumn<QStringList>("named");
        const QStringList none;
        const QByteArray hash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo";
        QTest::newRow("comma in the value") << QByteArray("[loja]\nnome=Talho Silva, Lda.\n") << "Talho Silva, Lda." << ""
                                            << "" << none;
        QTest::newRow("semicolon in the value") << QByteArray("[loja]\nnome=Loja A; Filial 2\n") << "Loja A; Filial 2"
                                                << "" << "" << none;
        QTest::newRow("semicolon after a blank") << QByteArray("[loja]\nnome=Loja A ;2\n") << "Loja A ;2" << "" << ""
                                                 << none;
        QTest::newRow("names in any case")
            << QByteArray("[BASE]\nURL=postgresql://srv/loja?options=-c%20a=1,2\n[Loja]\nNome=Mercearia\n[TROCA]\nFicheiro=/tmp/t,1/INF.TMP\n")
            << "Mercearia" << "postgresql://srv/loja?options=-c%20a=1,2" << "/tmp/t,1/INF.TMP" << none;
        QTest::newRow("value after the first =") << QByteArray("[troca]\nficheiro = /tmp/a=b/INF.TMP \n") << "" << ""
                                                 << "/tmp/a=b/INF.TMP" << none;
        QTest::newRow("blanks around names and value") << QByteArray("  [ loja ]  \n   nome   =   Loja B   \n")
                                                       << "Loja B" << "" << "" << none;
        QTest::newRow("quotes removed when they surround") << QByteArray("[loja]\nnome=\"  Loja C, Lda.  \"\n")
                                                           << "  Loja C, Lda.  " << "" << "" << none;
        QTest::newRow("single quotes too") << QByteArray("[loja]\nnome='Loja D'\n") << "Loja D" << "" << "" << none;
        QTest::newRow("quote on one side kept") << QByteArray("[loja]\nnome=\"Loja E\n") << "\"Loja E" << "" << ""
                                                << none;
        QTest::newRow("quotes inside kept") << QByteArray("[loja]\nnome=O \"Barato\"\n") << "O \"Barato\"" << ""
                                            << "" << none;
        QTest::newRow("comments") << QByteArray("; nome=X\n[loja]\n# nome=Y\n  ;nome=W\nnome=Z\n") << "Z" << "" << ""
                                  << none;
        QTest::newRow("CR LF and CR alone") << QByteArray("[loja]\r\nnome=F\r[troca]\rficheiro=/tmp/f\r\n") << "F"
                                            << "" << "/tmp/f" << none;
        QTest::newRow("a line past 200 bytes")
            << QByteArray("[troca]\nficheiro=/tmp/" + QByteArray(300, 'x') + "/INF.TMP\n") << "" << ""
            << "/tmp/" + QString(300, 'x') + "/INF.TMP" << none;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[loja]\nnome=Drogaria Conceição\n")
                                        << "Drogaria Conceição" << "" << "" << none;
        QTest::newRow("UTF-8 without BOM") << QByteArray("[loja]\nnome=Drogaria Conceição\n") << "Drogaria Conceição"
                                           << "" << "" << none;
        QTest::newRow("Windows-1252") << QByteArray("[loja]\nnome=Drogaria Concei\xe7\xe3o \x80\n")
                                      << "Drogaria Conceição €" << "" << "" << none;
        const QString utf16 = QStringLiteral("[Loja]\r\nNome=Pastelaria Évora, Lda.\r\n");
        QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
        for (QChar c : utf16) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16 LE with BOM") << le << "Pastelaria Évora, Lda." << "" << "" << none;
        QTest::newRow("UTF-16 BE with BOM") << be << "Pastelaria Évora, Lda." << "" << "" << none;
        QTest::newRow("emptied file") << QByteArray() << "" << "" << "" << none;
        QTest::newRow("unknown key") << QByteArray("[loja]\nnomes=Loja G\n") << "" << "" << ""
                                     << QStringList{"linha 2, [loja] nomes: chave desconhecida"};
        QTest::newRow("unknown section") << QByteArray("[lojas]\nnome=Loja H\n") << "" << "" << ""
                                         << QStringList{"linha 2, [lojas] nome: secção desconhecida"};
        QTest::newRow("lost section line") << QByteArray("nome=Loja I\n[troca]\nficheiro=/tmp/i\n") << "" << ""
                                           << "/tmp/i" << QStringList{"linha 1, nome: chave fora de qualquer secção"};
        QTest::newRow("line without =") << QByteArray("[loja]\nnome: Loja J\nnome=J\n") << "J" << "" << ""
                                        << QStringList{"linha 2: linha ignorada, não tem '='"};
        QTest::newRow("section not closed") << QByteArray("[loja]\n[troca\nficheiro=/tmp/k\n") << "" << "" << ""
                                            << QStringList{"linha 2: linha ignorada, falta o ']'",
                                                           "linha 3, [loja] ficheiro: chave desconhecida"};
        QTest::newRow("no continuation lines") << QByteArray("[loja]\nnome=L\n   segunda linha\n") << "L" << "" << ""
                                               << QStringList{"linha 3: linha ignorada"};
        QTest::newRow("repeated key, the first holds") << QByteArray("[loja]\nnome=M1\n[LOJA]\nNOME=M2\n") << "M1" << ""
                                                       << "" << QStringList{"linha 4, [loja] nome: repetida"};
        QTest::newRow("label keys") << QByteArray("[Etiquetas]\nColunas=2\nlinhas=5\nlargura=64,5\n") << "" << "" << ""
                                    << none;
        QTest::newRow("hash that is not one") << QByteArray("[acesso]\npalavra_chave=742059\n") << "" << "" << ""
                                              << QStringList{"linha 2, [acesso] palavra_chave: não é um hash"};
        QTest::newRow("hash in any case") << QByteArray("[Acesso]\nPalavra_Chave=\"" + hash + "\"\n") << "" << "" << ""
                                          << none;
        QTest::newRow("password in the URL") << QByteArray("[base]\nurl=postgresql://caixa:segredo@srv/loja\n") << ""
                                             << "postgresql://caixa:segredo@srv/loja" << ""
                                             << QStringList{"linha 2, [base] url: tem uma palavra-passe à vista"};
#ifndef Q_OS_WIN
        QTest::newRow("Windows hand-off path") << QByteArray("[troca]\nficheiro=C:\\QUORVEX\\INFDORVO.TMP\n") << ""
                                               << "" << "" << QStringList{"linha 2, [troca] ficheiro: \"C:\\QUORVEX"};
#endif
    }
    void iniText()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, shop);
        QFETCH(QString, url);
        QFETCH(QString, handoff);
        QFETCH(QStringList, named);
        StartFolder folder;
        folder.writeIni(ini);
        const startup::Settings s = startup::loadSettings(folder.path());
        QCOMPARE(s.shopName, shop);
        QCOMPARE(s.baseUrl, url);
        QCOMPARE(s.handoffFile, handoff.isEmpty() ? startup::defaultHandoffFile() : handoff);
        QStringList said;
        for (const startup::SettingsNotice &n : s.problems())
            said << n.describe();
        QCOMPARE(said.size(), named.size());
        for (int i = 0; i < named.size(); ++i) {
            QVERIFY2(said[i].startsWith(QDir::toNativeSeparators(folder.file("dorvos.ini"))), qPrintable(said[i]));
            QVERIFY2(said[i].contains(named[i]), qPrintable(said[i] + " / " + named[i]));
        }
    }

    // The older places of the secrets' hashes, read in any case; a damaged one is kept as "present,
    // no hash" so that it never gives back the factory value.
    void iniSecrets()
    {
        StartFolder folder;
        const QString own = startup::hashSecret("segredo-da-loja");
        folder.writeIni("[ACESSO]\r\nPALAVRA_CHAVE = " + own.toLatin1() + "\r\ncodigo_criacao_tamanho=7\r\n");
        const startup::Settings s = startup::loadSettings(folder.path());
        QVERIFY(s.iniPassword.present && !s.iniAccessCode.present);
        QCOMPARE(s.iniPassword.hash, own);
        QCOMPARE(s.iniPassword.line, 2);
        QVERIFY(s.problems().isEmpty());
        QCOMPARE(s.notices.size(), 1); // the length is no longer used: a note
        folder.writeIni("[acesso]\ncodigo_criacao=" + own.left(20).mid(3).toLatin1() + "\n");
        const startup::Settings damaged = startup::loadSettings(folder.path());
        QVERIFY(damaged.iniAccessCode.present && damaged.iniAccessCode.hash.isEmpty());
        QCOMPARE(damaged.problems().size(), 1);
    }

    void iniRefused_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("why");
        QTest::newRow("UTF-16 cut in the middle") << QByteArray("\xFF\xFE[\0l\0o", 7) << "UTF-16";
        QTest::newRow("UTF-16 with a lone surrogate") << QByteArray("\xFF\xFE[\0\x00\xD8]\0", 8) << "UTF-16";
        QTest::newRow("UTF-16 without BOM") << QByteArray("[\0l\0o\0j\0a\0]\0", 12) << "nulos";
        QTest::newRow("UTF-8 BOM, then not UTF-8") << QByteArray("\xEF\xBB\xBF[loja]\nnome=\xe7\xe3o\n") << "UTF-8";
        QTest::newRow("URL of another kind") << QByteArray("[base]\nurl=srv/loja\n") << "linha 2, [base] url";
        QTest::newRow("a folder, not a file") << QByteArray() << "não pode ser lido";
    }
    void iniRefused()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, why);
        StartFolder folder;
        folder.writeDorvosTxt();
        if (QTest::currentDataTag() == QLatin1String("a folder, not a file"))
            QVERIFY(QDir(folder.path()).mkdir("dorvos.ini"));
        else
            folder.writeIni(ini);
        try {
            startup::loadSettings(folder.path());
            QFAIL("read without a word");
        } catch (const startup::SettingsError &e) {
            QCOMPARE(e.number(), 75);
            QVERIFY2(e.description().contains(why), qPrintable(e.description()));
        }
        // The program does not start, and says which file.
        QCOMPARE(startup::entryRoutine(folder.path(), "150"), nullptr);
        QCOMPARE(ui::testhook::shown().size(), 1);
        const QString text = ui::testhook::shown().first().text;
        QVERIFY2(text.startsWith("Problemas na iniciação (MAIN). Código:75"), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(folder.file("dorvos.ini"))), qPrintable(text));
    }

    // Problems are listed in one box before the counter opens; the program then starts.
    void problemsShownAtStartup()
    {
        StartFolder folder;
        folder.writeDorvosTxt();
        folder.writeIni("[loja]\nnome=Loja N\nnomes=Loja O\n[acesso]\npalavra_chave=742059\n");
        QPointer<counter::DorvosForm> form = startup::entryRoutine(folder.path(), "150");
        QVERIFY(form);
        QCOMPARE(ui::testhook::shown().size(), 1);
        const auto box = ui::testhook::shown().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.contains("linha 3, [loja] nomes") && box.text.contains("linha 5, [acesso] palavra_chave"),
                 qPrintable(box.text));
        QVERIFY(!box.text.contains("742059"));
        QCOMPARE(startup::geral().NomeLoja.trimmed(), QString("Loja N"));
        delete form;
    }

    void windowsPathInDorvosTxt()
    {
#ifdef Q_OS_WIN
        QSKIP("a Windows path is this system's own");
#endif
        StartFolder folder;
        folder.write("dorvos.txt", "\"C:\\DORVOS\\dorvos.dat\"\r\n");
        QCOMPARE(startup::entryRoutine(folder.path(), "150"), nullptr);
        const QString text = ui::testhook::shown().value(0).text;
        QVERIFY2(text.startsWith("Problemas na iniciação (MAIN). Código:76") && text.contains("C:\\DORVOS\\dorvos.dat")
                     && text.contains(QDir::toNativeSeparators(folder.file("dorvos.txt"))),
                 qPrintable(text));
        QVERIFY(!QFileInfo::exists(folder.file("C:\\DORVOS\\dorvos.mdb")));
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"

// Every handler that reaches the database traps what goes wrong on the way, working out where the
// database is included: a dorvos.txt whose value is too short to end in "mdb" fails every opening
// with 5, and each screen says so in its own message instead of ending the program.
#include "access/cria.h"
#include "data/database.h"
#include "data/schema.h"
#include "cards/manutcar.h"
#include "counter/dorvos_form.h"
#include "gridclicks.h"
#include "prizes/criapremios.h"
#include "screenhelpers.h"
#include "startfolder.h"
#include "startup/entry.h"
#include "settings/modulo.h"
#include "ui_common/grid.h"
#include "platform/msgbox.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using testsupport::child;

namespace {
// The separator between the lines of the error boxes, written in this exact order.
const QString kLf = QStringLiteral("\n\r");

void press(QWidget *form, const char *name) { QTest::mouseClick(child<QPushButton>(form, name), Qt::LeftButton); }
} // namespace

class TstHandlers : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::StartFolder> folder_;

private slots:
    // Each case starts from fresh global settings and a new start folder. Its dorvos.txt holds
    // "ab", too short to end in "mdb".
    void init()
    {
        ui::testhook::enable();
        ui::testhook::clear();
        startup::geral() = {};
        folder_ = std::make_unique<testsupport::StartFolder>();
        folder_->write(QStringLiteral("dorvos.txt"), "\"ab\"\r\n");
        folder_->load();
        // Points the handoff file into the start folder, so the end of the test can check that
        // nothing was written there.
        startup::geral().settings.handoffFile = folder_->handoffFile();
    }
    void cleanup() { testsupport::closeAllWindows(); }

    void shortDatabasePath_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("message"); // the first box shown; empty: none
        QTest::newRow("counter, Gravar") << "Bot_grava" << "Erro na gravação do Cartão. Código: 5";
        QTest::newRow("counter, Prémios")
            << "Bot_Prémios" << "Erro Nº 5" + kLf + "Modulo: Lista Prémios" + kLf + "Rotina: Bot_Prémios";
        QTest::newRow("counter, Descontar") << "Descontar" << "Erro na gravação(desconto) do Cartão. Código: 5";
        QTest::newRow("cards, listing") << "Manutcar" << "Erro visualização de Manut/Cartões nº  5";
        QTest::newRow("cards, Inserir")
            << "Manutcar.Bot_Linha" << "Erro Nº 5" + kLf + "Modulo: Grava(Manut) Cartões" + kLf + "Rotina: Bot_grava";
        QTest::newRow("cards, delete")
            << "Manutcar.Listagem_DblClick"
            << "Erro Nº 5" + kLf + "Modulo: Elimina(Manut) Cartões" + kLf + "Rotina: Listagem_DblClick";
        QTest::newRow("prizes, listing passes over 5") << "CriaPremios" << "";
        QTest::newRow("prizes, Gravar")
            << "CriaPremios.Bot_grava" << "Erro Nº 5" + kLf + "Modulo: Grava Prémios" + kLf + "Rotina: Bot_grava";
        QTest::newRow("batch, Criar cartões")
            << "Cria" << "Erro Nº 5" + kLf + "Modulo: Criação de cartões" + kLf + "Rotina: Bot_grava";
    }
    void shortDatabasePath()
    {
        QFETCH(QString, handler);
        QFETCH(QString, message);
        // Set by the cases that must leave their button enabled after the failure.
        QPushButton *stillEnabled = nullptr;
        if (handler == QLatin1String("Bot_grava") || handler == QStringLiteral("Bot_Prémios")
            || handler == QLatin1String("Descontar")) {
            QPointer<counter::DorvosForm> form = testsupport::startCounter(folder_->path(), QStringLiteral("150"));
            QVERIFY(form);
            auto *code = child<QLineEdit>(form, "CódCartão");
            code->setText(QStringLiteral("100001"));
            if (handler == QLatin1String("Bot_grava")) {
                code->setFocus();
                // Enter in the card code field runs the save.
                QTest::keyClick(code, Qt::Key_Return);
                stillEnabled = child<QPushButton>(form, "Bot_grava");
            } else if (handler == QStringLiteral("Bot_Prémios")) {
                form->Bot_Premios_Click();
            } else {
                // As if the prize list had been read: the debit is what fails.
                child<QPushButton>(form, "Descontar")->setEnabled(true);
                form->Descontar_Click();
                stillEnabled = child<QPushButton>(form, "Descontar");
            }
        } else if (handler.startsWith(QLatin1String("Manutcar"))) {
            auto *form = new cards::Manutcar;
            testsupport::showActive(form);
            if (handler.endsWith(QLatin1String("Bot_Linha"))) {
                // Drops the box from the screen's opening listing, so the first box recorded is
                // the insert's.
                ui::testhook::clear();
                child<QLineEdit>(form, "Código")->setText(QStringLiteral("100009"));
                press(form, "Bot_Linha");
            } else if (handler.endsWith(QLatin1String("DblClick"))) {
                // A listed card, as an earlier listing would have left it.
                form->listagem()->addItem(QStringLiteral("100001\tAna\t10\t7"), 1);
                ui::testhook::clear();
                // Answers Yes to the delete confirmation, so the delete actually runs and meets
                // the failure.
                ui::testhook::setNextAnswer(QMessageBox::Yes);
                testsupport::doubleClickGridRow(form->listagem(), 1);
                // The question comes first, then the failure; the line stays.
                QCOMPARE(ui::testhook::shown().size(), 2);
                QCOMPARE(ui::testhook::shown().first().text, QStringLiteral("Deseja eliminar este cartão?"));
                QCOMPARE(ui::testhook::shown().at(1).text, message);
                QCOMPARE(form->listagem()->text(1, 0), QStringLiteral("100001"));
                // This case has two boxes and returns after its own checks, skipping the
                // single-box checks below.
                return;
            }
        } else if (handler.startsWith(QLatin1String("CriaPremios"))) {
            auto *form = new prizes::CriaPremios;
            testsupport::showActive(form);
            if (handler.endsWith(QLatin1String("Bot_grava"))) {
                child<QLineEdit>(form, "Designação_mov")->setText(QStringLiteral("Caneca"));
                // A line must be added before the save has something to write.
                press(form, "Bot_Linha");
                press(form, "Bot_grava");
                stillEnabled = child<QPushButton>(form, "Bot_grava");
            }
        } else if (handler == QLatin1String("Cria")) {
            // The access code is read from a database that opens; the run then meets the short path.
            startup::geral().CaminhoBase = folder_->file(QStringLiteral("dorvos.dat"));
            // Creates a database that opens, so the access code can be checked before the path is
            // made short.
            data::initDatabase(data::sqliteLocation(folder_->file(QStringLiteral("dorvos.mdb"))));
            auto *form = new acesso::Cria;
            testsupport::showActive(form);
            QTest::keyClicks(child<QLineEdit>(form, "Text1"), "503817");
            // The panel is enabled only once the access code has been accepted.
            QVERIFY(child<QFrame>(form, "SSPanel1")->isEnabled());
            // The short path is set only now, so the save itself is what fails.
            startup::geral().CaminhoBase = QStringLiteral("ab");
            child<QLineEdit>(form, "CódigoX")->setText(QStringLiteral("1"));
            child<QLineEdit>(form, "CódigoY")->setText(QStringLiteral("5"));
            press(form, "Bot_grava");
            stillEnabled = child<QPushButton>(form, "Bot_grava");
        }

        // An empty message means the handler must show no box at all.
        if (message.isEmpty()) {
            QCOMPARE(ui::testhook::shown().size(), 0);
            return;
        }
        QVERIFY(!ui::testhook::shown().isEmpty());
        // The batch screen adds the error's own text on a line of its own.
        const QString shown = ui::testhook::shown().first().text;
        // The batch screen's message is compared only up to the expected text; its extra line
        // follows.
        QCOMPARE(handler == QLatin1String("Cria") ? shown.left(message.size()) : shown, message);
        if (stillEnabled)
            QVERIFY(stillEnabled->isEnabled());
        // A failed handler must not write the handoff file.
        QVERIFY(!QFile::exists(folder_->handoffFile()));
    }
};

QTEST_MAIN(TstHandlers)
#include "tst_handlers.moc"

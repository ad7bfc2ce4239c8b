// The prize screen CriaPremios driven through its widgets, on the engine of DORVOS_TEST_ENGINE:
// listing, entering, altering and deleting lines in the grid, the save, leaving, the beeps and boxes.
#include "maintenancescreen.h"

#include "data/connection.h"
#include "prizes/criapremios.h"
#include "ui_common/focus.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QRegularExpression>

using testsupport::child;

namespace {
// An invalid QVariant, passed to addPrize to store a missing dorvos or stock-out figure.
const QVariant kNull;
// The separator placed between the lines of the error box text, as the screen composes it.
const QString kLf = QStringLiteral("\n\r");
// What an empty grid row reads as: four single blanks.
const QStringList kFiller{" ", " ", " ", " "};
} // namespace

// Each test opens the screen on a freshly reset database and drives it through the helpers of
// MaintenanceScreen; across the tests the grid always has 1 header row, one row per listed or
// entered prize and 8 filler rows, and linha() is the next free row, one past the last prize.
class TstCriaPremios : public QObject, testsupport::MaintenanceScreen<prizes::CriaPremios> {
    Q_OBJECT

    // Three prizes whose three orders all differ.
    void seedThree() const
    {
        // Alphabetical gives Agenda, Bola, Caneca; dorvos ascending gives Bola (150), Caneca
        // (300), Agenda (500); stock-outs descending gives Caneca (7), Bola (3), Agenda (1).
        db_->addPrize(QStringLiteral("Agenda"), 500, 1);
        db_->addPrize(QStringLiteral("Bola"), 150, 3);
        db_->addPrize(QStringLiteral("Caneca"), 300, 7);
    }

    // Pressing Bot_Linha either appends at linha() or, after a click on a prize row, replaces that
    // row.
    void enterLine(const QString &descricao, const QString &dorvos) const
    {
        type("Designação_mov", descricao);
        type("Dorvos_mov", dorvos);
        press("Bot_Linha");
    }

    // The stored table in Id order: "description dorvos stock-outs".
    QStringList stored() const
    {
        // Each prize is turned into one "description dorvos stock-outs" string, so a whole table
        // can be compared in one line.
        QStringList rows;
        for (const auto &p : db_->prizes())
            rows << QStringLiteral("%1 %2 %3").arg(p.descricao.toString(), p.dorvos.toString(), p.saidas.toString());
        return rows;
    }
    // The ids let a test tell whether the save made new records or kept the old ones.
    QList<int> storedIds() const
    {
        QList<int> ids;
        for (const auto &p : db_->prizes())
            ids << p.id;
        return ids;
    }

private slots:
    // One database serves the whole test case; init resets its contents before each test.
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    void init() { resetForTest(); }
    // The lock timeout is put back to 5000 because tableInUseShowsTheWaitMessage lowers it to 300.
    void cleanup()
    {
        closeScreen();
        data::setLockTimeoutMs(5000);
    }
    void cleanupTestCase() { db_.reset(); }

    // With an empty table the grid is the header plus 8 fillers, and nothing is shown or stored
    // until a save.
    void openingOnAnEmptyTable()
    {
        auto *f = open();
        QCOMPARE(f->windowTitle(), QStringLiteral("Criação e Manutenção de Prémios"));
        QCOMPARE(button("Visualizar")->text(), QStringLiteral("     V&isualizar"));
        QVERIFY(button("Excel")->text().isEmpty());
        QVERIFY(!button("Excel")->icon().isNull());
        QCOMPARE(caption(), QStringLiteral("&Inserir"));
        QCOMPARE(button("Bot_grava")->text(), QStringLiteral("       &Gravar"));
        QVERIFY(!button("Bot_grava")->isEnabled());
        QCOMPARE(button("Bot_eliminar")->text(), QStringLiteral("      &Eliminar"));
        QCOMPARE(button("imprimir")->text(), QStringLiteral("       &Imprimir"));
        QCOMPARE(button("sair")->text(), QStringLiteral("      &Sair"));
        const QStringList options{"Descrição", "Dorvos", "Total de saídas"};
        for (int i = 1; i <= 3; ++i) {
            auto *o = child<QRadioButton>(f, qPrintable(QStringLiteral("Ordenar(%1)").arg(i)));
            QCOMPARE(o->text(), options[i - 1]);
            QCOMPARE(o->isChecked(), i == 1);
        }
        QStringList panels;
        for (auto *g : f->findChildren<QGroupBox *>())
            panels << g->title();
        panels.sort();
        QCOMPARE(panels, (QStringList{"Ordenar por", "Total de Prémios"}));

        QCOMPARE(grid()->objectName(), QStringLiteral("Listagem"));
        QCOMPARE(line(0), (QStringList{"Descrição do Prémio", "Dorvos", "Total de Saídas", "Movimento Gerado"}));
        // Column widths are in twips, converted by ui::twips to the pixel widths the grid uses.
        const int widths[] = {4510, 1305, 1305, 1505};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(grid()->colWidth(c), widths[c]);
            QCOMPARE(grid()->columnWidth(c), ui::twips(widths[c]));
            QCOMPARE(grid()->colAlignment(c),
                     c == 0 ? Qt::AlignLeft | Qt::AlignBottom : Qt::AlignRight | Qt::AlignVCenter);
        }
        // 9 rows: the header and 8 filler rows.
        QCOMPARE(grid()->rows(), 9);
        for (int r = 1; r < 9; ++r)
            QCOMPARE(line(r), kFiller);
        QCOMPARE(label("Total_mov"), QString());
        QCOMPARE(f->linha(), 1);
        QVERIFY(!f->alterado());
        QCOMPARE(ui::testhook::shown().size(), 0);

        // The first line goes to row 1 and is counted in plain digits.
        enterLine(QStringLiteral("Bola"), QStringLiteral("150"));
        QCOMPARE(line(1), (QStringList{"Bola", "150", "", ""}));
        QCOMPARE(line(2), kFiller);
        // Entering a line adds one row, keeping 8 fillers below the last prize.
        QCOMPARE(grid()->rows(), 10);
        QCOMPARE(label("Total_mov"), QStringLiteral("1"));
        QCOMPARE(f->linha(), 2);
        QVERIFY(f->alterado());
        QVERIFY(button("Bot_grava")->isEnabled());
        // After each entry dorvos resets to "0" and the description stays selected, so typing
        // replaces it.
        QCOMPARE(box("Dorvos_mov")->text(), QStringLiteral("0"));
        QVERIFY(box("Designação_mov")->hasFocus());
        QCOMPARE(box("Designação_mov")->selectedText(), QStringLiteral("Bola"));
        // Entered lines live only in the grid until Bot_grava.
        QCOMPARE(db_->prizes().size(), 0);
    }

    void orders_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("descriptions");
        QTest::newRow("Descrição, alphabetical") << 1 << QStringList{"Agenda", "Bola", "Caneca"};
        QTest::newRow("Dorvos, cheapest first") << 2 << QStringList{"Bola", "Caneca", "Agenda"};
        QTest::newRow("Total de saídas, most first") << 3 << QStringList{"Caneca", "Bola", "Agenda"};
    }
    // Checking an option changes ordem() at once, but the grid is relisted only by Visualizar.
    void orders()
    {
        QFETCH(int, option);
        QFETCH(QStringList, descriptions);
        seedThree();
        auto *f = open();
        QCOMPARE(f->ordem(), 1);
        child<QRadioButton>(f, qPrintable(QStringLiteral("Ordenar(%1)").arg(option)))->setChecked(true);
        QCOMPARE(f->ordem(), option);
        press("Visualizar");
        QCOMPARE((QStringList{grid()->text(1, 0), grid()->text(2, 0), grid()->text(3, 0)}), descriptions);
        // Bola's row number depends on the order; its movement is 150 × 3 = 450.00.
        const int bola = descriptions.indexOf(QStringLiteral("Bola")) + 1;
        QCOMPARE(line(bola), (QStringList{"Bola", "150", "3", "450.00"}));
        // 3 prizes: 1 header + 3 + 8 fillers = 12 rows.
        QCOMPARE(grid()->rows(), 3 + 9);
        QCOMPARE(line(4), kFiller);
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        QCOMPARE(f->linha(), 4);
        QVERIFY(box("Designação_mov")->hasFocus());
        QCOMPARE(ui::testhook::shown().size(), 0);
    }

    void movementInTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("bola");
        QTest::addColumn<QString>("caneca");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "450.00" << "2,100.00";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "450,00" << "2.100,00";
    }
    // The movement is dorvos × stock-outs in the default locale with two decimals: Caneca 300 × 7
    // = 2100 reads "2,100.00" in English and "2.100,00" in German.
    void movementInTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, bola);
        QFETCH(QString, caneca);
        QLocale::setDefault(locale);
        seedThree();
        // A missing factor leaves the movement empty.
        db_->addPrize(QStringLiteral("Dado"), kNull, 4);
        db_->addPrize(QStringLiteral("Estojo"), 20, kNull);
        db_->addPrize(QStringLiteral("Fita"), 20, 0);
        open();
        QCOMPARE(line(2), (QStringList{"Bola", "150", "3", bola}));
        QCOMPARE(line(3), (QStringList{"Caneca", "300", "7", caneca}));
        QCOMPARE(line(4), (QStringList{"Dado", "", "4", ""}));
        QCOMPARE(line(5), (QStringList{"Estojo", "20", "", ""}));
        // A stock-out count of 0 still gives a movement; only a missing factor leaves it empty.
        QCOMPARE(line(6), (QStringList{"Fita", "20", "0", locale.toString(0.0, 'f', 2)}));
        QCOMPARE(label("Total_mov"), QStringLiteral("6"));
    }

    // New lines are appended in the order entered, not sorted, so Ábaco comes last despite the
    // alphabetical option.
    void insertThreeLinesThenSave()
    {
        seedThree();
        auto *f = open();
        const QList<int> oldIds = storedIds();
        enterLine(QStringLiteral("Dado"), QStringLiteral("20"));
        enterLine(QStringLiteral("Estojo"), QStringLiteral("35"));
        enterLine(QStringLiteral("Ábaco"), QStringLiteral("5"));
        QCOMPARE(line(4), (QStringList{"Dado", "20", "", ""}));
        QCOMPARE(line(5), (QStringList{"Estojo", "35", "", ""}));
        QCOMPARE(line(6), (QStringList{"Ábaco", "5", "", ""}));
        QCOMPARE(line(7), kFiller);
        // 6 prizes: 1 header + 6 + 8 fillers = 15 rows.
        QCOMPARE(grid()->rows(), 6 + 8 + 1);
        QCOMPARE(label("Total_mov"), QStringLiteral("6"));
        QCOMPARE(f->linha(), 7);

        press("Bot_grava");
        QCOMPARE(ui::testhook::shown().size(), 0);
        QVERIFY(!f->alterado());
        // The save clears alterado() but leaves Bot_grava enabled.
        QVERIFY(button("Bot_grava")->isEnabled());
        // Exactly the grid's rows, in grid order, each a new record with no stock-outs.
        QCOMPARE(stored(), (QStringList{"Agenda 500 0", "Bola 150 0", "Caneca 300 0", "Dado 20 0", "Estojo 35 0",
                                        "Ábaco 5 0"}));
        // Every stored id is new: the save writes the grid rows as new records, and every
        // stock-out count is 0, even Bola's former 3.
        for (int id : storedIds())
            QVERIFY(!oldIds.contains(id));
        // The grid still shows the last listing's figures.
        QCOMPARE(line(2), (QStringList{"Bola", "150", "3", "450.00"}));
    }

    // A click on a prize row loads it into the boxes and turns the caption to &Alterar; entering
    // then rewrites that row in place.
    void alterInPlace()
    {
        seedThree();
        auto *f = open();
        clickRow(2);
        QCOMPARE(box("Designação_mov")->text(), QStringLiteral("Bola"));
        QCOMPARE(box("Dorvos_mov")->text(), QStringLiteral("150"));
        QCOMPARE(caption(), QStringLiteral("&Alterar"));
        QVERIFY(!f->alterado());
        enterLine(QStringLiteral("Bola de praia"), QStringLiteral("175"));
        // The altered row loses its stock-outs and movement; the row count and linha() do not
        // change.
        QCOMPARE(line(2), (QStringList{"Bola de praia", "175", "", ""}));
        QCOMPARE(line(3), (QStringList{"Caneca", "300", "7", "2,100.00"}));
        QCOMPARE(grid()->rows(), 12);
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        QCOMPARE(f->linha(), 4);
        QCOMPARE(caption(), QStringLiteral("&Inserir"));
        QCOMPARE(box("Dorvos_mov")->text(), QStringLiteral("0"));
        QVERIFY(box("Designação_mov")->hasFocus());

        press("Bot_grava");
        QCOMPARE(ui::testhook::shown().size(), 0);
        QCOMPARE(stored(), (QStringList{"Agenda 500 0", "Bola de praia 175 0", "Caneca 300 0"}));
    }

    void deleteAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes takes the row off the grid") << int(QMessageBox::Yes);
        QTest::newRow("No keeps it") << int(QMessageBox::No);
    }
    // The double click asks first; Yes removes the row, so Caneca moves up to row 2 and the count
    // goes from 5 to 4 rows of prizes (14 to 13 grid rows).
    void deleteAsks()
    {
        QFETCH(int, answer);
        const bool yes = answer == QMessageBox::Yes;
        seedThree();
        db_->addPrize(QStringLiteral("Dado"), 20, 0);
        db_->addPrize(QStringLiteral("Estojo"), 35, 0);
        auto *f = open();
        ui::testhook::setNextAnswer(QMessageBox::StandardButton(answer));
        doubleClickRow(2);
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        QCOMPARE(shown.text, QStringLiteral("Deseja eliminar este prémio?"));
        QCOMPARE(shown.title, QStringLiteral("Mensagem de Confirmação"));
        QCOMPARE(shown.icon, QMessageBox::NoIcon);
        QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(ui::testhook::beeps(), 0);

        QCOMPARE(grid()->rows(), yes ? 13 : 14);
        QCOMPARE(grid()->text(2, 0), yes ? QStringLiteral("Caneca") : QStringLiteral("Bola"));
        QCOMPARE(label("Total_mov"), yes ? QStringLiteral("4") : QStringLiteral("5"));
        QCOMPARE(f->linha(), yes ? 5 : 6);
        QCOMPARE(f->alterado(), yes);
        QCOMPARE(button("Bot_grava")->isEnabled(), yes);
        // The click before the double click loaded the line; a deletion ends the alteration.
        QCOMPARE(caption(), yes ? QStringLiteral("&Inserir") : QStringLiteral("&Alterar"));
        // The grid only: the table changes at the save.
        QCOMPARE(db_->prizes().size(), 5);

        if (yes) {
            press("Bot_grava");
            QCOMPARE(stored(), (QStringList{"Agenda 500 0", "Caneca 300 0", "Dado 20 0", "Estojo 35 0"}));
        }
    }

    // Each deletion asks its own question, so an answer is set before each double click on row 1;
    // the save itself shows no box.
    void savingAnEmptyListEmptiesTheTable()
    {
        seedThree();
        auto *f = open();
        for (int i = 0; i < 3; ++i) {
            ui::testhook::setNextAnswer(QMessageBox::Yes);
            doubleClickRow(1);
        }
        QCOMPARE(line(1), kFiller);
        QCOMPARE(f->linha(), 1);
        QCOMPARE(label("Total_mov"), QStringLiteral("0"));
        press("Bot_grava");
        QCOMPARE(ui::testhook::shown().size(), 3);
        QCOMPARE(db_->prizes().size(), 0);
        QVERIFY(!f->alterado());
    }

    // Dorvos "trinta" is not a number, so the save fails with the error box, and the stored rows
    // and their ids stay exactly as before.
    void lettersInDorvosKeepTheOldTable()
    {
        seedThree();
        db_->addPrize(QStringLiteral("Dado"), 20, 2);
        const QStringList before = stored();
        const QList<int> ids = storedIds();
        auto *f = open();
        enterLine(QStringLiteral("Estojo"), QStringLiteral("trinta"));
        press("Bot_grava");
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        QCOMPARE(shown.text, "Erro Nº 13" + kLf + "Modulo: Grava Prémios" + kLf + "Rotina: Bot_grava");
        QCOMPARE(shown.title, QStringLiteral("Mensagem de Erro"));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QCOMPARE(shown.buttons, QMessageBox::Ok);
        QCOMPARE(stored(), before);
        QCOMPARE(storedIds(), ids);
        // The unsaved list stays, and leaving still asks.
        QCOMPARE(line(5), (QStringList{"Estojo", "trinta", "", ""}));
        QVERIFY(f->alterado());

        // Corrected, the same list is saved.
        clickRow(5);
        enterLine(QStringLiteral("Estojo"), QStringLiteral("30"));
        press("Bot_grava");
        // The count stays 1: the successful save shows no new box.
        QCOMPARE(ui::testhook::shown().size(), 1);
        QCOMPARE(stored(), (QStringList{"Agenda 500 0", "Bola 150 0", "Caneca 300 0", "Dado 20 0", "Estojo 30 0"}));
    }

    // A second connection holds an uncommitted update on the table while the save runs, and the
    // 300 ms timeout makes the save give up quickly; the rollback comes after the press so the
    // holder's change never lands.
    void tableInUseShowsTheWaitMessage()
    {
        seedThree();
        const QStringList before = stored();
        auto *f = open();
        enterLine(QStringLiteral("Dado"), QStringLiteral("20"));
        data::setLockTimeoutMs(300);
        {
            data::Connection holder(db_->location());
            holder.begin();
            holder.query(QStringLiteral("UPDATE prémios SET saidas = saidas + 1 WHERE Id = 2")).exec();
            press("Bot_grava");
            holder.rollback();
        }
        verifyWaitMessage();
        // The remaining checks only make sense once the wait message was shown.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stored(), before);
        QVERIFY(f->alterado());
        QCOMPARE(line(4), (QStringList{"Dado", "20", "", ""}));
    }

    // Renaming the table makes the listing fail; it is renamed back at once so the checks and
    // later tests find the table.
    void listingErrorKeepsTheGrid()
    {
        seedThree();
        auto *f = open();
        enterLine(QStringLiteral("Dado"), QStringLiteral("20"));
        db_->exec(QStringLiteral("ALTER TABLE prémios RENAME TO prémios_fora"));
        press("Visualizar");
        db_->exec(QStringLiteral("ALTER TABLE prémios_fora RENAME TO prémios"));
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        // The engine's reason stands beside the number, with the command that makes the tables.
        QCOMPARE(shown.text, QStringLiteral("Erro visualização de prémios nº 3146\n\rA base de dados não tem a tabela "
                                            "prémios. As tabelas criam-se com: dorvos-admin init (%1)")
                                 .arg(db_->location().describe()));
        QCOMPARE(shown.title, ui::applicationTitle());
        QCOMPARE(shown.icon, QMessageBox::NoIcon);
        QCOMPARE(shown.buttons, QMessageBox::Ok);
        // The failed listing leaves the unsaved Dado line, the total and linha() untouched.
        QCOMPARE(line(4), (QStringList{"Dado", "20", "", ""}));
        QCOMPARE(label("Total_mov"), QStringLiteral("4"));
        QCOMPARE(f->linha(), 5);
    }

    void leaving_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::newRow("right after opening") << "none" << 0 << false;
        QTest::newRow("after a deletion, No") << "delete" << int(QMessageBox::No) << true;
        QTest::newRow("after an insertion, Yes") << "insert" << int(QMessageBox::Yes) << true;
        QTest::newRow("after a save") << "save" << 0 << false;
    }
    // Answer 0 sets no reply, for the rows where no question is expected.
    void leaving()
    {
        QFETCH(QString, change);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        seedThree();
        auto *f = open();
        if (change == QLatin1String("delete")) {
            ui::testhook::setNextAnswer(QMessageBox::Yes);
            doubleClickRow(1);
        } else if (change != QLatin1String("none")) {
            enterLine(QStringLiteral("Dado"), QStringLiteral("20"));
        }
        if (change == QLatin1String("save"))
            press("Bot_grava");
        // Boxes from the setup are cleared, so only the leave question is counted.
        ui::testhook::clear();
        if (answer)
            ui::testhook::setNextAnswer(QMessageBox::StandardButton(answer));
        press("sair");
        QCOMPARE(ui::testhook::shown().size(), asked ? 1 : 0);
        if (asked) {
            const ui::ShownBox shown = ui::testhook::shown().first();
            QCOMPARE(shown.text, QStringLiteral("Deseja abandonar o documento sem gravar"));
            QCOMPARE(shown.title, QStringLiteral("Mensagem de alerta"));
            QCOMPARE(shown.icon, QMessageBox::NoIcon);
            QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No);
        }
        // Only No keeps the screen open, with focus on the enabled Bot_grava; Yes or no question
        // closes it.
        const bool stays = answer == QMessageBox::No;
        QCOMPARE(f->isVisible(), stays);
        if (stays) {
            QVERIFY(button("Bot_grava")->isEnabled());
            QVERIFY(button("Bot_grava")->hasFocus());
        }
        // Leaving without saving leaves the table alone.
        QCOMPARE(db_->prizes().size(), change == QLatin1String("save") ? 4 : 3);
    }

    void eliminarIsRefused_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::newRow("supervisor logged in") << "Super";
        QTest::newRow("nobody logged in") << "";
    }
    // Both an operator named "Super" and no operator get the refusal, and the grid, the save
    // button and the table stay as they were.
    void eliminarIsRefused()
    {
        QFETCH(QString, operador);
        startup::geral().Operador = operador;
        seedThree();
        auto *f = open();
        clickRow(2);
        press("Bot_eliminar");
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        QCOMPARE(shown.text, QStringLiteral("Acesso Negado! Só o Supervisor do sistema é que tem acesso à eliminação"));
        QCOMPARE(shown.title, QStringLiteral("Aviso de acesso"));
        QCOMPARE(shown.icon, QMessageBox::Information);
        QCOMPARE(shown.buttons, QMessageBox::Ok);
        QCOMPARE(grid()->rows(), 12);
        QCOMPARE(line(2), (QStringList{"Bola", "150", "3", "450.00"}));
        QVERIFY(!f->alterado());
        QVERIFY(!button("Bot_grava")->isEnabled());
        QCOMPARE(db_->prizes().size(), 3);
    }

    void clicksOutsideThePrizesBeep_data() { outsideRows(); }
    // outsideRows supplies each row and whether it is double clicked; every click outside the
    // prize rows beeps once, and the typed description and the insert mode survive.
    void clicksOutsideThePrizesBeep()
    {
        QFETCH(int, row);
        QFETCH(bool, twice);
        seedThree();
        auto *f = open();
        type("Designação_mov", QStringLiteral("typed"));
        clickRow(row, twice);
        QCOMPARE(ui::testhook::beeps(), twice ? 2 : 1);
        QCOMPARE(ui::testhook::shown().size(), 0);
        QCOMPARE(box("Designação_mov")->text(), QStringLiteral("typed"));
        QCOMPARE(caption(), QStringLiteral("&Inserir"));
        QCOMPARE(grid()->rows(), 12);
        QVERIFY(!f->alterado());
        QVERIFY(!button("Bot_grava")->isEnabled());
    }

    // The empty description beeps and adds no row, yet the save is already enabled and alterado()
    // set.
    void emptyDescriptionBeepsAfterEnablingTheSave()
    {
        seedThree();
        auto *f = open();
        type("Designação_mov", QString());
        press("Bot_Linha");
        QCOMPARE(ui::testhook::beeps(), 1);
        QCOMPARE(grid()->rows(), 12);
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        QCOMPARE(f->linha(), 4);
        QVERIFY(f->alterado());
        QVERIFY(button("Bot_grava")->isEnabled());
    }

    // The beep on filler row 6 keeps the &Alterar caption, but the next entry beeps and changes
    // neither row 2 nor row 6; clicking row 2 again makes the alteration work.
    void alterationAfterAClickOnAFillerRowIsRefused()
    {
        seedThree();
        auto *f = open();
        clickRow(2);
        clickRow(6);
        QCOMPARE(ui::testhook::beeps(), 1);
        QCOMPARE(caption(), QStringLiteral("&Alterar"));
        enterLine(QStringLiteral("Bola grande"), QStringLiteral("200"));
        QCOMPARE(ui::testhook::beeps(), 2);
        QCOMPARE(line(2), (QStringList{"Bola", "150", "3", "450.00"}));
        QCOMPARE(line(6), kFiller);
        QCOMPARE(f->linha(), 4);

        clickRow(2);
        enterLine(QStringLiteral("Bola grande"), QStringLiteral("200"));
        QCOMPARE(line(2), (QStringList{"Bola grande", "200", "", ""}));
        press("Bot_grava");
        QCOMPARE(stored(), (QStringList{"Agenda 500 0", "Bola grande 200 0", "Caneca 300 0"}));
    }

    // Focus highlights the box and selects its text; Bot_Linha becomes the default button only
    // while the description has focus.
    void focusAndDefaultButton()
    {
        open();
        QLineEdit *dorvos = box("Dorvos_mov");
        QLineEdit *designacao = box("Designação_mov");
        dorvos->setText(QStringLiteral("12345"));
        dorvos->setFocus(Qt::TabFocusReason);
        QCOMPARE(ui::backgroundColour(dorvos), ui::highlightColour());
        QCOMPARE(dorvos->selectedText(), QStringLiteral("12345"));
        QVERIFY(form_->keys().defaultButton() != button("Bot_Linha"));
        designacao->setText(QStringLiteral("Caneca"));
        designacao->setFocus(Qt::TabFocusReason);
        QCOMPARE(ui::backgroundColour(dorvos), ui::normalColour());
        QCOMPARE(ui::backgroundColour(designacao), ui::highlightColour());
        QCOMPARE(designacao->selectedText(), QStringLiteral("Caneca"));
        QCOMPARE(form_->keys().defaultButton(), button("Bot_Linha"));

        // Enter now presses Bot_Linha.
        QTest::keyClick(designacao, Qt::Key_Return);
        // Return on the description pressed Bot_Linha, which took both boxes' text.
        QCOMPARE(line(1), (QStringList{"Caneca", "12345", "", ""}));
        QCOMPARE(label("Total_mov"), QStringLiteral("1"));
    }

    // The screen is opened through the counter menu entry; row 3 showing Caneca, the last of the
    // alphabetical order, shows it listed the table on opening.
    void openedFromTheCounterMenu()
    {
        seedThree();
        QString seen;
        QVERIFY(throughCounterMenu("Manut1(0)", [&seen](prizes::CriaPremios *screen) { seen = screen->listagem()->text(3, 0); }));
        QCOMPARE(seen, QStringLiteral("Caneca"));
    }
};

QTEST_MAIN(TstCriaPremios)
#include "tst_criapremios.moc"

// The card screen Manutcar driven through its widgets, on the engine of DORVOS_TEST_ENGINE:
// listing, insert and alter with their saves, deletion, the beeps and boxes the user meets.
#include "maintenancescreen.h"

#include "cards/manutcar.h"
#include "data/cartoes.h"
#include "ui_common/focus.h"

#include <QRadioButton>
#include <QTabWidget>

using testsupport::child;

namespace {
// An empty QVariant; passed as a name it stores a Null name.
const QVariant kNull;
// The separator the screen puts between the lines of its message texts.
const QString kLf = QStringLiteral("\n\r");
// How a filler row reads back: three blanks and an empty id cell.
const QStringList kFiller{" ", " ", " ", ""};
} // namespace

// The base supplies the screen helpers used here (open, box, label, button, press, type, clickRow,
// grid, line, db_, form_); init resets the base and seeds before every test, so each test starts
// from the same three cards.
class TstManutcar : public QObject, testsupport::MaintenanceScreen<cards::Manutcar> {
    Q_OBJECT
    int idRui_ = 0, idNull_ = 0, idAna_ = 0;

    // Three cards: a Null name, and a total of 1305.
    void seed()
    {
        // Inserted out of code order, so a listing in code order cannot just follow insertion
        // order; balances 300 + 1000 + 5 = 1305.
        idRui_ = db_->addCard(QStringLiteral("100002"), QStringLiteral("Rui"), 300);
        idNull_ = db_->addCard(QStringLiteral("100001"), kNull, 1000);
        idAna_ = db_->addCard(QStringLiteral("100003"), QStringLiteral("Ana"), 5);
    }

    // What the user sees in the boxes under the grid.
    QStringList boxes() const
    {
        // The caption is "&Inserir" or "&Alterar" and shows whether the next press of Bot_Linha
        // inserts or alters.
        return {box("Código")->text(), box("Nome")->text(), box("Dorvos_mov")->text(), label("Id"), caption()};
    }

private slots:
    void initTestCase() { DORVOS_OPEN_DATABASE(db_); }
    void init()
    {
        // The reset comes before seeding, so the seeded ids are the ones the test sees.
        resetForTest();
        seed();
    }
    void cleanup() { closeScreen(); }
    void cleanupTestCase() { db_.reset(); }

    void openingListsEveryCardInCodeOrder()
    {
        auto *f = open();
        QCOMPARE(f->windowTitle(), QStringLiteral("Listagens e manutênção de cartões"));
        auto *tabs = child<QTabWidget>(f, "SSTab1");
        QCOMPARE(tabs->tabText(0), QStringLiteral("Parametros"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Ordenação"));
        // The default range 0 to 9999999999999 takes in every seeded code.
        QCOMPARE(box("CódigoX")->text(), QStringLiteral("0"));
        QCOMPARE(box("CódigoY")->text(), QStringLiteral("9999999999999"));
        QVERIFY(child<QRadioButton>(f, "Ordenar(1)")->isChecked());
        QCOMPARE(child<QRadioButton>(f, "Ordenar(3)")->text(), QStringLiteral("Dorvos"));
        QCOMPARE(button("Visualizar")->text(), QStringLiteral("     V&isualizar"));
        QCOMPARE(button("imprimir")->text(), QStringLiteral("       &Imprimir"));
        QCOMPARE(button("sair")->text(), QStringLiteral("      &Sair"));
        // The boxes open empty, with Dorvos 0, no id and the insert caption.
        QCOMPARE(boxes(), (QStringList{"", "", "0", "", "&Inserir"}));

        QCOMPARE(grid()->objectName(), QStringLiteral("Listagem"));
        QCOMPARE(line(0), (QStringList{"Código", "Nome", "Dorvos", " "}));
        QCOMPARE(grid()->colWidth(1), 6000);
        // colWidth is kept in twips; columnWidth is the same width converted by ui::twips.
        QCOMPARE(grid()->columnWidth(1), ui::twips(6000));
        QCOMPARE(grid()->colAlignment(2), Qt::AlignRight | Qt::AlignVCenter);
        // Heading, three cards and eight filler rows: 1 + 3 + 8 = 12.
        QCOMPARE(grid()->rows(), 3 + 9);
        // 100001 lists first by code although it was seeded second, and its Null name shows as
        // empty.
        QCOMPARE(line(1), (QStringList{"100001", "", "1000", QString::number(idNull_)}));
        QCOMPARE(line(2), (QStringList{"100002", "Rui", "300", QString::number(idRui_)}));
        QCOMPARE(line(3), (QStringList{"100003", "Ana", "5", QString::number(idAna_)}));
        for (int r = 4; r < 12; ++r)
            QCOMPARE(line(r), kFiller);
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        // 300 + 1000 + 5 = 1305, grouped with a comma in the test's locale.
        QCOMPARE(label("Tdorvos"), QStringLiteral("1,305"));
        // After a listing the form's line counter equals the row count: 12 here and 9 for an empty
        // listing.
        QCOMPARE(f->linha(), 12);
        QCOMPARE(ui::testhook::shown().size(), 0);
    }

    void listingErrorShowsItsNumber()
    {
        open();
        // The database is out of reach when the listing runs again.
        startup::geral().settings.baseUrl.clear();
        startup::geral().CaminhoBase = QDir(db_->folder()).filePath(QStringLiteral("gone/dorvos.dat"));
        press("Visualizar");
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        // The number is part of the text the user sees.
        QCOMPARE(shown.text, QStringLiteral("Erro visualização de Manut/Cartões nº  3044"));
        QCOMPARE(shown.title, ui::applicationTitle());
        QCOMPARE(shown.icon, QMessageBox::NoIcon);
        QCOMPARE(shown.buttons, QMessageBox::Ok);
        // The grid was cleared before the query; the count and total are left as they were.
        QCOMPARE(grid()->rows(), 9);
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        QCOMPARE(label("Tdorvos"), QStringLiteral("1,305"));
    }

    void orders_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("Código") << 1 << QStringList{"100001", "100002", "100003"};
        QTest::newRow("Nome, the Null name first") << 2 << QStringList{"100001", "100003", "100002"};
        QTest::newRow("Dorvos, largest first") << 3 << QStringList{"100002", "100001", "100003"};
    }
    void orders()
    {
        QFETCH(int, option);
        QFETCH(QStringList, codes);
        // Raising Rui to 2000 makes the order by Dorvos (2000, 1000, 5) differ from the order by
        // code; the total becomes 2000 + 1000 + 5 = 3005.
        db_->exec(QStringLiteral("UPDATE cartões SET Dorvos = 2000 WHERE ID = ?"), {idRui_});
        auto *f = open();
        child<QRadioButton>(f, qPrintable(QStringLiteral("Ordenar(%1)").arg(option)))->setChecked(true);
        // The form's order follows the radio button that is checked.
        QCOMPARE(f->ordem(), option);
        press("Visualizar");
        QCOMPARE((QStringList{grid()->text(1, 0), grid()->text(2, 0), grid()->text(3, 0)}), codes);
        QCOMPARE(grid()->rows(), 12);
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        QCOMPARE(label("Tdorvos"), QStringLiteral("3,005"));
    }

    void emptyRangeThenInsert()
    {
        open();
        // A lower bound above the upper bound lists no card.
        type("CódigoX", QStringLiteral("9"));
        type("CódigoY", QStringLiteral("1"));
        press("Visualizar");
        QCOMPARE(grid()->rows(), 9);
        for (int r = 1; r < 9; ++r)
            QCOMPARE(line(r), kFiller);
        // With no card the count and total are blank, not 0.
        QCOMPARE(label("Total_mov"), QString());
        QCOMPARE(label("Tdorvos"), QString());
        QCOMPARE(form_->linha(), 9);
        QCOMPARE(ui::testhook::shown().size(), 0);

        type("Código", QStringLiteral("100009"));
        // The count goes from blank to 1, and the new line is appended at row 9, below the filler
        // rows.
        press("Bot_Linha");
        QCOMPARE(label("Total_mov"), QStringLiteral("1"));
        QCOMPARE(grid()->rows(), 10);
        QCOMPARE(grid()->text(9, 0), QStringLiteral("100009"));
        QCOMPARE(db_->cards().size(), 4);
    }

    void insertAfterListingThenAlterTheSameCard()
    {
        open();
        type("Código", QStringLiteral("100009"));
        type("Nome", QStringLiteral("Zé"));
        type("Dorvos_mov", QStringLiteral("77"));
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 0);
        // At the bottom, below the filler rows, with the new record's id.
        QCOMPARE(grid()->rows(), 13);
        const QString newId = grid()->text(12, 3);
        QVERIFY(!newId.isEmpty());
        QCOMPARE(line(12), (QStringList{"100009", "Zé", "77", newId}));
        QCOMPARE(line(11), kFiller);
        QCOMPARE(label("Total_mov"), QStringLiteral("4"));
        // 1305 + 77 = 1382.
        QCOMPARE(label("Tdorvos"), QStringLiteral("1,382"));
        // After an insertion the code and name stay, Dorvos goes back to 0, the id stays empty,
        // and focus returns to Código.
        QCOMPARE(boxes(), (QStringList{"100009", "Zé", "0", "", "&Inserir"}));
        QVERIFY(box("Código")->hasFocus());
        const auto stored = db_->card(newId.toInt());
        QVERIFY(stored);
        QCOMPARE(stored->codigo.toString(), QStringLiteral("100009"));
        QCOMPARE(stored->dorvos.toInt(), 77);
        QCOMPARE(db_->cards().size(), 4);

        clickRow(12);
        // Clicking the line loads it with its new id and switches to altering.
        QCOMPARE(boxes(), (QStringList{"100009", "Zé", "77", newId, "&Alterar"}));
        type("Nome", QStringLiteral("Zé Maria"));
        type("Dorvos_mov", QStringLiteral("80"));
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 0);
        // Altering updates the same record and adds no card.
        QCOMPARE(db_->cards().size(), 4);
        QCOMPARE(db_->card(newId.toInt())->nome.toString(), QStringLiteral("Zé Maria"));
        QCOMPARE(db_->card(newId.toInt())->dorvos.toInt(), 80);
        QCOMPARE(line(12), (QStringList{"100009", "Zé Maria", "80", newId}));
        QCOMPARE(label("Total_mov"), QStringLiteral("4"));

        // The next insertion is a new card again, never an edit of the one altered just before.
        type("Código", QStringLiteral("100010"));
        press("Bot_Linha");
        QCOMPARE(db_->cards().size(), 5);
        // The altered card keeps its code, so the insertion made a new record instead of reusing
        // the id loaded before.
        QCOMPARE(db_->card(newId.toInt())->codigo.toString(), QStringLiteral("100009"));
        QCOMPARE(grid()->rows(), 14);
    }

    void alterInPlace()
    {
        open();
        clickRow(2);
        QCOMPARE(boxes(), (QStringList{"100002", "Rui", "300", QString::number(idRui_), "&Alterar"}));
        type("Dorvos_mov", QStringLiteral("350"));
        type("Nome", QStringLiteral("Rui Sá"));
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 0);
        QCOMPARE(line(2), (QStringList{"100002", "Rui Sá", "350", QString::number(idRui_)}));
        QCOMPARE(grid()->rows(), 12);
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        // 1305 - 300 + 350 = 1355.
        QCOMPARE(label("Tdorvos"), QStringLiteral("1,355"));
        // After an alteration the caption returns to Inserir and Dorvos to 0, while the id box
        // keeps Rui's id.
        QCOMPARE(boxes(), (QStringList{"100002", "Rui Sá", "0", QString::number(idRui_), "&Inserir"}));
        QVERIFY(box("Código")->hasFocus());
        QCOMPARE(db_->card(idRui_)->dorvos.toInt(), 350);
        QCOMPARE(db_->card(idRui_)->nome.toString(), QStringLiteral("Rui Sá"));
        QCOMPARE(db_->cards().size(), 3);

        // Its own save is the balance the line now has from the database.
        clickRow(2);
        type("Dorvos_mov", QStringLiteral("400"));
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 0);
        // No message appears: the 350 the line holds matches the stored balance, so the save is
        // accepted.
        QCOMPARE(db_->card(idRui_)->dorvos.toInt(), 400);
    }

    void notANumberShowsTheNumberedMessage()
    {
        open();
        clickRow(2);
        type("Dorvos_mov", QStringLiteral("12abc"));
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        // The message gives the error number, module and routine on separate lines.
        QCOMPARE(shown.text, "Erro Nº 13" + kLf + "Modulo: Grava(Manut) Cartões" + kLf + "Rotina: Bot_grava");
        QCOMPARE(shown.title, QStringLiteral("Mensagem de Erro"));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        // The record keeps 300 while the line shows the text as typed.
        QCOMPARE(db_->card(idRui_)->dorvos.toInt(), 300);
        QCOMPARE(line(2), (QStringList{"100002", "Rui", "12abc", QString::number(idRui_)}));

        // A new line that could not be saved has no record: deleting it only takes it off the grid.
        type("Código", QStringLiteral("100009"));
        // Name is not retyped, so the new line takes "Rui" from the box.
        type("Dorvos_mov", QStringLiteral("x"));
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 2);
        // An insertion goes where the last written line was.
        QCOMPARE(line(2), (QStringList{"100009", "Rui", "x", ""}));
        QCOMPARE(line(3), (QStringList{"100002", "Rui", "12abc", QString::number(idRui_)}));
        ui::testhook::setNextAnswer(QMessageBox::Yes);
        doubleClickRow(2);
        // The third box is the deletion's confirmation; rows go back to 12 and the card count
        // stays 3, because the line had no record.
        QCOMPARE(ui::testhook::shown().size(), 3);
        QCOMPARE(grid()->rows(), 12);
        QCOMPARE(db_->cards().size(), 3);
    }

    // A card credited at the counter after the listing: the alteration is refused, the line shows
    // the card as stored now and the screen stays on altering it, so pressing Alterar again
    // alters that card (over its current balance) and never makes a second one.
    void creditSinceTheListingIsNotOverwritten()
    {
        open();
        // The credit goes straight to the database after the listing, so the line still shows 300
        // while the card holds 450.
        data::creditarCartao(db_->location(), QStringLiteral("100002"), 150, QString());
        clickRow(2);
        type("Nome", QStringLiteral("Rui Sá"));
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        QCOMPARE(shown.text, "O cartão 100002 foi alterado noutro posto depois de listado: tem agora 450 dorvos." + kLf +
                                 "Confira o saldo e prima Alterar para gravar de novo.");
        QCOMPARE(shown.title, QStringLiteral("Mensagem do control de utilizadores"));
        QCOMPARE(shown.icon, QMessageBox::Information);
        // Neither the balance nor the name was overwritten by the refused alteration.
        QCOMPARE(db_->card(idRui_)->dorvos.toInt(), 450);
        QCOMPARE(db_->card(idRui_)->nome.toString(), QStringLiteral("Rui"));
        QCOMPARE(line(2), (QStringList{"100002", "Rui", "450", QString::number(idRui_)}));
        // The typed name stays in its box; Dorvos takes the current 450, and the screen stays on
        // altering the same id.
        QCOMPARE(boxes(), (QStringList{"100002", "Rui Sá", "450", QString::number(idRui_), "&Alterar"}));
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        // 1305 + 150 = 1455.
        QCOMPARE(label("Tdorvos"), QStringLiteral("1,455"));
        QVERIFY(box("Dorvos_mov")->hasFocus());

        // What a supervisor does after the message: press it again.
        press("Bot_Linha");
        // The second press opens no new box: the balance it checks against is now the current 450.
        QCOMPARE(ui::testhook::shown().size(), 1);
        QCOMPARE(db_->cards().size(), 3);
        QCOMPARE(db_->card(idRui_)->nome.toString(), QStringLiteral("Rui Sá"));
        QCOMPARE(db_->card(idRui_)->dorvos.toInt(), 450);
        QCOMPARE(line(2), (QStringList{"100002", "Rui Sá", "450", QString::number(idRui_)}));
        // After the saved alteration the screen returns to inserting.
        QCOMPARE(caption(), QStringLiteral("&Inserir"));
    }

    // A new line whose code a card already has asks first, No by default.
    void insertWithACodeInUseAsks_data()
    {
        // With 0 no answer is set, and the box's default answer applies.
        QTest::addColumn<int>("answer"); // 0: Enter on the box, its default
        QTest::newRow("default") << 0;
        QTest::newRow("No") << int(QMessageBox::No);
        QTest::newRow("Yes") << int(QMessageBox::Yes);
    }
    void insertWithACodeInUseAsks()
    {
        QFETCH(int, answer);
        const bool yes = answer == QMessageBox::Yes;
        open();
        type("Código", QStringLiteral("100002"));
        type("Nome", QStringLiteral("Outro"));
        type("Dorvos_mov", QStringLiteral("5"));
        // An answer is queued only when one is given.
        if (answer)
            ui::testhook::setNextAnswer(QMessageBox::StandardButton(answer));
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        QCOMPARE(shown.text, "Já existe um cartão com o código 100002." + kLf +
                                 "Deseja criar outro cartão com o mesmo código?");
        QCOMPARE(shown.title, QStringLiteral("Mensagem de Confirmação"));
        QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No);
        // The code ends up on two cards only when the answer is Yes.
        QCOMPARE(db_->cardsByCode().value(QStringLiteral("100002")).size(), yes ? 2 : 1);
        QCOMPARE(grid()->rows(), yes ? 13 : 12);
        QCOMPARE(label("Total_mov"), yes ? QStringLiteral("4") : QStringLiteral("3"));
        // 1305 + 5 = 1310.
        QCOMPARE(label("Tdorvos"), yes ? QStringLiteral("1,310") : QStringLiteral("1,305"));
        // Yes resets Dorvos to 0 as any insertion does; No leaves all boxes as typed, so the user
        // can change the code.
        QCOMPARE(boxes(), (QStringList{"100002", "Outro", yes ? "0" : "5", "", "&Inserir"}));
    }

    // A balance no card can hold is refused before the grid changes; the screen goes on working.
    void balanceBeyond32BitsIsRefused_data()
    {
        QTest::addColumn<bool>("alter");
        QTest::addColumn<QString>("dorvos");
        // 3000000000 is above 2147483647 and -3000000000 below -2147483648; 1e10 is above both
        // limits.
        QTest::newRow("insert 3000000000") << false << "3000000000";
        QTest::newRow("insert -3000000000") << false << "-3000000000";
        QTest::newRow("alter 3000000000") << true << "3000000000";
        QTest::newRow("alter 1e10") << true << "1e10";
    }
    void balanceBeyond32BitsIsRefused()
    {
        QFETCH(bool, alter);
        QFETCH(QString, dorvos);
        open();
        if (alter)
            clickRow(2);
        else
            type("Código", QStringLiteral("100009"));
        type("Dorvos_mov", dorvos);
        const QStringList before = boxes();
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 1);
        QCOMPARE(ui::testhook::shown().first().text,
                 "Erro Nº 6" + kLf + "Modulo: Grava(Manut) Cartões" + kLf + "Rotina: Bot_grava");
        QCOMPARE(grid()->rows(), 12);
        QCOMPARE(line(2), (QStringList{"100002", "Rui", "300", QString::number(idRui_)}));
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        QCOMPARE(label("Tdorvos"), QStringLiteral("1,305"));
        // The boxes still hold what was typed, including the refused balance.
        QCOMPARE(boxes(), before);
        QCOMPARE(db_->cards().size(), 3);
        QCOMPARE(db_->card(idRui_)->dorvos.toInt(), 300);

        // Nothing is left behind: the corrected line goes through, and so does a deletion.
        type("Dorvos_mov", QStringLiteral("30"));
        // No new box opens, so the save after the refusal goes through.
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 1);
        // Altering Rui to 30 gives 1305 - 300 + 30 = 1035; inserting 30 gives 1305 + 30 = 1335.
        QCOMPARE(label("Tdorvos"), alter ? QStringLiteral("1,035") : QStringLiteral("1,335"));
        ui::testhook::setNextAnswer(QMessageBox::Yes);
        doubleClickRow(1);
        QCOMPARE(ui::testhook::shown().size(), 2);
        QVERIFY(!db_->card(idNull_));
        // Deleting 100001 takes away its 1000: 1035 - 1000 = 35, or 1335 - 1000 = 335.
        QCOMPARE(label("Tdorvos"), alter ? QStringLiteral("35") : QStringLiteral("335"));
    }

    // Balances that add up past 32 bits list, and their sum shows whole.
    void totalPast32Bits()
    {
        // Two cards hold 2000000000 each and Ana keeps 5.
        db_->exec(QStringLiteral("UPDATE cartões SET Dorvos = 2000000000 WHERE ID <> ?"), {idAna_});
        open();
        QCOMPARE(ui::testhook::shown().size(), 0);
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        // 2 × 2000000000 + 5 = 4000000005, above 2147483647, shown whole.
        QCOMPARE(label("Tdorvos"), QStringLiteral("4,000,000,005"));
        ui::testhook::setNextAnswer(QMessageBox::Yes);
        doubleClickRow(1);
        QCOMPARE(ui::testhook::shown().size(), 1);
        // Row 1 is 100001, one of the 2000000000 cards, so 2000000005 remains.
        QCOMPARE(label("Tdorvos"), QStringLiteral("2,000,000,005"));
    }

    void deleteAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes deletes") << int(QMessageBox::Yes);
        QTest::newRow("No keeps") << int(QMessageBox::No);
    }
    void deleteAsks()
    {
        QFETCH(int, answer);
        const bool yes = answer == QMessageBox::Yes;
        open();
        ui::testhook::setNextAnswer(QMessageBox::StandardButton(answer));
        // Row 2 is Rui's card, 100002.
        doubleClickRow(2);
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox shown = ui::testhook::shown().first();
        QCOMPARE(shown.text, QStringLiteral("Deseja eliminar este cartão?"));
        QCOMPARE(shown.title, QStringLiteral("Mensagem de Confirmação"));
        QCOMPARE(shown.icon, QMessageBox::NoIcon);
        QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No);
        // A deletion inside the cards does not beep.
        QCOMPARE(ui::testhook::beeps(), 0);

        QCOMPARE(db_->card(idRui_).has_value(), !yes);
        QCOMPARE(db_->cards().size(), yes ? 2 : 3);
        QCOMPARE(grid()->rows(), yes ? 11 : 12);
        // When the line is removed, 100003 moves up to row 2.
        QCOMPARE(grid()->text(2, 0), yes ? QStringLiteral("100003") : QStringLiteral("100002"));
        QCOMPARE(label("Total_mov"), yes ? QStringLiteral("2") : QStringLiteral("3"));
        // 1305 - 300 = 1005.
        QCOMPARE(label("Tdorvos"), yes ? QStringLiteral("1,005") : QStringLiteral("1,305"));
        // The click before the double click loaded the line; a deletion ends the alteration.
        QCOMPARE(boxes(), (QStringList{"100002", "Rui", "300", QString::number(idRui_), yes ? "&Inserir" : "&Alterar"}));
    }

    // The base supplies the row and twice columns.
    void clicksOutsideTheCardsBeep_data() { outsideRows(); }
    void clicksOutsideTheCardsBeep()
    {
        QFETCH(int, row);
        QFETCH(bool, twice);
        open();
        type("Código", QStringLiteral("typed"));
        type("Nome", QStringLiteral("name"));
        const QStringList before = boxes();
        clickRow(row, twice);
        // One beep for each click.
        QCOMPARE(ui::testhook::beeps(), twice ? 2 : 1);
        QCOMPARE(ui::testhook::shown().size(), 0);
        // Clicks outside the cards leave the typed boxes as they were.
        QCOMPARE(boxes(), before);
        QCOMPARE(db_->cards().size(), 3);
        QCOMPARE(grid()->rows(), 12);
    }

    void emptyCodeBeeps()
    {
        open();
        // Bot_Linha with an empty code only beeps; nothing is saved or listed.
        press("Bot_Linha");
        QCOMPARE(ui::testhook::beeps(), 1);
        QCOMPARE(grid()->rows(), 12);
        QCOMPARE(label("Total_mov"), QStringLiteral("3"));
        QCOMPARE(db_->cards().size(), 3);
    }

    void totalsGroupedInTheLocale()
    {
        // German grouping uses a dot.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        db_->clear();
        db_->exec(QStringLiteral("INSERT INTO cartões (Código, Nome, Dorvos) WITH RECURSIVE n(i) AS "
                                 "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
                                 "SELECT CAST(100000 + i AS TEXT), 'Cliente', 1 FROM n"));
        open();
        QCOMPARE(label("Total_mov"), QStringLiteral("1.234"));
        QCOMPARE(label("Tdorvos"), QStringLiteral("1.234"));
        // 1234 cards plus the heading and eight filler rows.
        QCOMPARE(grid()->rows(), 1234 + 9);

        // A balance typed with the locale's grouping counts and is stored by its value.
        clickRow(1);
        type("Dorvos_mov", QStringLiteral("2.000"));
        press("Bot_Linha");
        QCOMPARE(ui::testhook::shown().size(), 0);
        QCOMPARE(grid()->text(1, 2), QStringLiteral("2.000"));
        // 1234 - 1 + 2000 = 3233.
        QCOMPARE(label("Tdorvos"), QStringLiteral("3.233"));
        QCOMPARE(db_->scalar(QStringLiteral("SELECT Dorvos FROM cartões WHERE Código = '100001'")).toInt(), 2000);

        // An insertion counts on from the grouped count, shown without grouping.
        type("Código", QStringLiteral("200000"));
        press("Bot_Linha");
        // 1234 + 1, shown without grouping.
        QCOMPARE(label("Total_mov"), QStringLiteral("1235"));
    }

    void focusAndDefaultButton()
    {
        open();
        QLineEdit *dorvos = box("Dorvos_mov");
        dorvos->setText(QStringLiteral("12345"));
        // On focus, Dorvos_mov is highlighted and its text selected, and Bot_Linha is not the
        // default button.
        dorvos->setFocus(Qt::TabFocusReason);
        QCOMPARE(ui::backgroundColour(dorvos), ui::highlightColour());
        QCOMPARE(dorvos->selectedText(), QStringLiteral("12345"));
        QVERIFY(form_->keys().defaultButton() != button("Bot_Linha"));
        box("Nome")->setFocus(Qt::TabFocusReason);
        // When focus moves to Nome, Dorvos_mov returns to its normal colour and Bot_Linha becomes
        // the default button.
        QCOMPARE(ui::backgroundColour(dorvos), ui::normalColour());
        QCOMPARE(form_->keys().defaultButton(), button("Bot_Linha"));

        // Enter now presses Bot_Linha.
        type("Código", QStringLiteral("100009"));
        QTest::keyClick(box("Nome"), Qt::Key_Return);
        QCOMPARE(db_->cards().size(), 4);
        // The line saved by Return is appended at row 12.
        QCOMPARE(grid()->text(12, 0), QStringLiteral("100009"));

        // Each of the other boxes is highlighted when it gets focus.
        for (const char *name : {"CódigoX", "CódigoY", "Código", "Nome"}) {
            box(name)->setFocus(Qt::TabFocusReason);
            QCOMPARE(ui::backgroundColour(box(name)), ui::highlightColour());
        }
    }

    void openedFromTheCounterMenu()
    {
        QString seen;
        // The callback reads the listing the menu opened; 100003 in row 3 shows it is in code
        // order.
        QVERIFY(throughCounterMenu("Manut1(1)", [&seen](cards::Manutcar *screen) { seen = screen->listagem()->text(3, 0); }));
        QCOMPARE(seen, QStringLiteral("100003"));
    }
};

// QTEST_MAIN because the screen's widgets need a QApplication.
QTEST_MAIN(TstManutcar)
#include "tst_manutcar.moc"

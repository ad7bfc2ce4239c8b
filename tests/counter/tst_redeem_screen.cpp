// The counter's prize picker and the redemption, driven through the real main screen.
#include "counter/dorvos_form.h"
#include "enginedb.h"
#include "platform/msgbox.h"
#include "platform/runtime.h"
#include "platform/seqfile.h"
#include "screenhelpers.h"
#include "settings/modulo.h"
#include "startfolder.h"
#include "startup/entry.h"
#include "ui_common/form.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using testsupport::EngineDatabase;
using testsupport::StartFolder;
using testsupport::child;

namespace {
// A null QVariant, used for a card with no name or no balance.
const QVariant kNull;
// The clipboard text expected after a redemption that found no card or failed to write.
const QString kPrompt = QStringLiteral("Por favor, o seu cartão de dorvos!");
const QString kRefusal = QStringLiteral("Não tem dorvos suficientes no cartão para este prémio.\n\r"
                                        "Operação anulada. Tente com outro prémio.");
// Written before each test, so an untouched hand-off file can be told apart from a rewritten one.
const QByteArray kOldHandoff = "\"anterior\"\r\n";

// Joins two digit groups with the current locale's group separator, so the expected texts follow
// the locale. In a locale whose separator is ',', grouped("1", "150") gives "1,150".
QString grouped(const QString &high, const QString &low) { return high + QLocale().groupSeparator() + low; }
} // namespace

// Drives redemption through the real main form. Each test adds cards and prizes, enters redemption
// with Bot_Prémios, and presses Enter or clicks. It then checks the message boxes, captions,
// clipboard, hand-off file and the card and prize rows.
class TstRedeemScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;
    std::unique_ptr<StartFolder> folder_;
    QPointer<counter::DorvosForm> form_;

    // Unlike the crediting tests, no hand-off path is set here; init passes it to configure in the
    // [troca] ficheiro entry.
    counter::DorvosForm *start(const QString &commandLine)
    {
        form_ = testsupport::startCounter(folder_->path(), commandLine);
        return form_;
    }
    // Looks up a named child widget of type T on the form.
    template <typename T> T *w(const char *name) { return child<T>(form_, name); }
    QByteArray handoff() const
    {
        QFile f(folder_->handoffFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads the saidas count of a prize. prizeDeletedMeanwhile expects a null value once the row
    // is gone.
    QVariant saidas(int prizeId) const { return db_->scalar(QStringLiteral("SELECT saidas FROM prémios WHERE Id = ?"), {prizeId}); }

    // Types the code on the crediting panel and enters redemption mode with the button.
    void enterRedemption(const QString &code)
    {
        // No sale is credited first. The code is typed into CódCartão, and the tests expect it to
        // be copied to CódCartão2.
        w<QLineEdit>("CódCartão")->setText(code);
        w<QPushButton>("Bot_Prémios")->click();
    }
    // The index is found in CPrémios2, which holds plain descriptions, and then set on CPrémios.
    // This relies on both lists keeping the same order, which pickerAfterASale checks.
    void choose(const QString &descricao)
    {
        auto *list = w<QComboBox>("CPrémios");
        const int index = w<QComboBox>("CPrémios2")->findText(descricao);
        QVERIFY(index >= 0);
        list->setCurrentIndex(index);
    }
    // Sends Return to the focused widget, or to the form when nothing has focus, so the key
    // reaches whatever default button is set.
    void pressEnter() { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form_.data(), Qt::Key_Return); }

    // Checks the crediting layout: Painel2 moved back to y 2370 twips (60 in redemption mode),
    // Painel1 enabled and Bot_sair as the cancel button.
    void verifyCreditingMode()
    {
        QCOMPARE(w<QWidget>("Painel2")->geometry(), ui::twipsRect(60, 2370, 7335, 2235));
        QVERIFY(w<QWidget>("Painel1")->isEnabled());
        QCOMPARE(w<QLabel>("Label1(5)")->text(), QString("Total de Dorvos"));
        QCOMPARE(form_->keys().cancelButton(), w<QPushButton>("Bot_sair"));
        QTRY_VERIFY(w<QLineEdit>("CódCartão")->hasFocus());
        // Back on the crediting panel Enter never redeems on the hidden one: it offers the prizes
        // again once the sale is credited, and credits it before.
        auto *expected = w<QPushButton>("Bot_grava")->isEnabled() ? nullptr : w<QPushButton>("Bot_Prémios");
        QCOMPARE(form_->keys().defaultButton(), expected);
    }

private slots:
    void initTestCase()
    {
        // Registers the screens once, before any form is started.
        startup::registerScreens();
        DORVOS_OPEN_DATABASE(db_);
    }
    void cleanupTestCase() { db_.reset(); }
    void init()
    {
        ui::testhook::enable();
        ui::testhook::clear();
        // Clears any onShow hook left by an earlier test, so it cannot run on this test's boxes.
        ui::testhook::setOnShow(nullptr);
        startup::geral() = {};
        db_->clear();
        folder_ = std::make_unique<StartFolder>();
        db_->configure(*folder_, "[troca]\nficheiro=" + folder_->handoffFile().toUtf8() + "\n");
        // Seeds the hand-off file with kOldHandoff, so tests can tell a rewritten file from an
        // untouched one.
        folder_->write(QStringLiteral("INFDORVO.TMP"), kOldHandoff);
    }
    void cleanup()
    {
        ui::testhook::setOnShow(nullptr);
        delete form_;
        // Closes any window left open, so a leftover screen cannot affect the next test's focus or
        // default button.
        testsupport::closeAllWindows();
    }

    // Crediting a sale of 150 to a card holding 1000 gives "1,150". Both panels are then checked
    // before and after one redemption.
    void pickerAfterASale()
    {
        db_->addCard(QStringLiteral("100002"), QStringLiteral("Ana"), 1000);
        db_->addPrize(QStringLiteral("Toalha"), 300);
        db_->addPrize(QStringLiteral("Trotinete"), 40000);
        db_->addPrize(QStringLiteral("Caneca d'Ouro"), 0);
        db_->addPrize(QStringLiteral("Bicicleta"), 12345);
        start(QStringLiteral("150"));
        auto *code = w<QLineEdit>("CódCartão");
        QTRY_VERIFY(code->hasFocus());
        QTest::keyClicks(code, QStringLiteral("100002"));
        // The first Enter reaches the code box and credits the sale.
        pressEnter(); // credits the sale
        QCOMPARE(w<QLabel>("Totaldorvos")->text(), grouped("1", "150"));
        // The second Enter goes to Bot_Prémios, now the default button, and opens the prize
        // picker.
        pressEnter(); // the prizes button is now the default one

        auto *list = w<QComboBox>("CPrémios");
        auto *list2 = w<QComboBox>("CPrémios2");
        auto *desconto = w<QLabel>("Desconto");
        auto *descontar = w<QPushButton>("Descontar");
        QVERIFY(!w<QWidget>("Painel1")->isEnabled());
        // In redemption mode, Painel2 moves up to y 60 twips and Painel1 is disabled.
        QCOMPARE(w<QWidget>("Painel2")->geometry(), ui::twipsRect(60, 60, 7335, 2235));
        QCOMPARE(w<QLineEdit>("CódCartão2")->text(), QString("100002"));
        QTRY_VERIFY(w<QLineEdit>("CódCartão2")->hasFocus());
        QVERIFY(descontar->isEnabled());
        QCOMPARE(form_->keys().defaultButton(), descontar);
        QCOMPARE(form_->keys().cancelButton(), w<QPushButton>("Sair2"));
        QCOMPARE(w<QLabel>("Totaldorvos2")->text(), grouped("1", "150"));
        QVERIFY(!list2->isVisible());

        // The list is ordered by description, not by cost. A cost of 0 shows nothing before " - ",
        // and thousands are grouped, e.g. 12345 becomes "12,345".
        const QStringList texts{grouped("12", "345") + " - Bicicleta", " - Caneca d'Ouro", "300 - Toalha",
                                grouped("40", "000") + " - Trotinete"};
        const QList<int> costs{12345, 0, 300, 40000};
        QCOMPARE(list->count(), texts.size());
        QCOMPARE(list2->count(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(list->itemText(i), texts[i]);
            QCOMPARE(list->itemData(i).toInt(), costs[i]);
            QVERIFY(texts[i].endsWith(" - " + list2->itemText(i)));
        }
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(list2->currentIndex(), 0);
        // Desconto shows the plain cost without grouping, here 12345.
        QCOMPARE(desconto->text(), QString("12345"));

        // Choosing keeps the hidden list in step and shows the plain cost, 32 bits wide.
        const QList<std::pair<int, QString>> choices{{3, "40000"}, {1, "0"}, {-1, "0"}, {2, "300"}};
        for (const auto &[index, shown] : choices) {
            list->setCurrentIndex(index);
            QCOMPARE(list2->currentIndex(), index);
            QCOMPARE(desconto->text(), shown);
        }
        QCOMPARE(ui::testhook::shown().size(), 0);

        // Redeem, leave, and come back: each prize listed once and the button ready again.
        pressEnter();
        QCOMPARE(ui::testhook::shown().size(), 1);
        QVERIFY(!descontar->isEnabled());
        QCOMPARE(w<QLabel>("Label1(5)")->text(), QString("Total de Dorvos Restantes"));
        // Redeeming Toalha leaves 1150 - 300 = 850, which is below a thousand and so shown without
        // a separator.
        QCOMPARE(w<QLabel>("Totaldorvos2")->text(), QString("850"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        verifyCreditingMode();
        db_->addPrize(QStringLiteral("Agenda"), 50);
        w<QPushButton>("Bot_Prémios")->click();
        // Agenda sorts first. A count of 5, not 9, shows the lists are rebuilt rather than
        // appended to.
        QCOMPARE(list->count(), 5);
        QCOMPARE(list2->count(), 5);
        QCOMPARE(list->itemText(0), QString("50 - Agenda"));
        QCOMPARE(list2->itemText(4), QString("Trotinete"));
        QCOMPARE(desconto->text(), QString("50"));
        QVERIFY(descontar->isEnabled());
        QCOMPARE(form_->keys().defaultButton(), descontar);
        // The crediting panel's total is copied again; the redemption's one is gone.
        QCOMPARE(w<QLabel>("Totaldorvos2")->text(), grouped("1", "150"));
    }

    // In each row, after equals stored minus cost when the balance suffices; otherwise the balance
    // is left as it was. For example, 500 - 500 = 0 shows an empty total, and 52000 - 40000 =
    // 12000 shows "12,000". A refusal (499 < 500, or a null balance) keeps the "Total de Dorvos"
    // caption with total "0".
    void redeem_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("cost");
        QTest::addColumn<bool>("imprime");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QVariant>("after");
        const QString restantes = QStringLiteral("Total de Dorvos Restantes");
        const QString total = QStringLiteral("Total de Dorvos");
        QTest::newRow("down to exactly 0, receipt")
            << QVariant(500) << 500 << true << "500 dorvos descontados no cartão 100002\n\r\n\rTotal de Dorvos: " << restantes
            << "" << QVariant(0);
        QTest::newRow("one dorvo short, receipt") << QVariant(499) << 500 << true << kRefusal << total << "0" << QVariant(499);
        QTest::newRow("null balance, no receipt") << kNull << 500 << false << kRefusal << total << "0" << kNull;
        QTest::newRow("five-digit cost, no receipt")
            << QVariant(52000) << 40000 << false
            << "40000 dorvos descontados no cartão 100002\n\r\n\rTotal de Dorvos: " + grouped("12", "000") << restantes
            << grouped("12", "000") << QVariant(12000);
    }
    void redeem()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, cost);
        QFETCH(bool, imprime);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(QString, total);
        QFETCH(QVariant, after);
        const int card = db_->addCard(QStringLiteral("100002"), kNull, stored);
        // Agenda is never chosen; its saidas must stay 0, which shows that only the chosen prize
        // is counted.
        const int other = db_->addPrize(QStringLiteral("Agenda"), 5);
        const int prize = db_->addPrize(QStringLiteral("Toalha"), cost);
        // A sale of "0" starts the form without crediting anything.
        start(QStringLiteral("0"));
        enterRedemption(QStringLiteral("100002"));
        choose(QStringLiteral("Toalha"));
        w<QCheckBox>("Imprime")->setChecked(imprime);
        auto *descontar = w<QPushButton>("Descontar");
        bool disabledWhileShown = false;
        QString clipboardWhileShown;
        // The hook runs while the box is up, proving Descontar is disabled and the clipboard
        // already holds the message before the box appears.
        ui::testhook::setOnShow([&](const ui::ShownBox &) {
            disabledWhileShown = !descontar->isEnabled();
            clipboardWhileShown = QGuiApplication::clipboard()->text();
        });
        pressEnter();

        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox box = ui::testhook::shown().first();
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, ui::applicationTitle());
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(disabledWhileShown);
        QCOMPARE(clipboardWhileShown, message);
        QCOMPARE(QGuiApplication::clipboard()->text(), message);
        QCOMPARE(w<QLabel>("Label1(5)")->text(), caption);
        QCOMPARE(w<QLabel>("Totaldorvos2")->text(), total);

        const QVariant now = db_->card(card)->dorvos;
        QCOMPARE(now.isNull(), after.isNull());
        QCOMPARE(now.toInt(), after.toInt());
        // Only a debit switches the caption to "Restantes", so the caption tells whether saidas
        // should have risen by one.
        const bool debited = caption != QLatin1String("Total de Dorvos");
        QCOMPARE(saidas(prize).toInt(), debited ? 1 : 0);
        QCOMPARE(saidas(other).toInt(), 0);

        // The receipt fields are code, "0", cost and the total caption, followed by the cost
        // formatted with "###,###,###" and the prize description. With Imprime checked, the
        // refused row "one dorvo short" also expects a receipt, carrying total "0".
        const QString costText = rt::Format(cost, QStringLiteral("###,###,###"));
        const QByteArray receipt = seqfile::encodeCp1252(QStringLiteral("\"100002\",\"0\",\"%1\",\"%2\"\r\n\"%3 - Toalha\",\"\"\r\n")
                                                             .arg(QString::number(cost), total, costText));
        QCOMPARE(handoff(), imprime ? receipt : kOldHandoff);
    }

    // The first Enter redeems the only prize (1000 - 300 = 700) with Imprime unchecked, which
    // disables Descontar.
    void disabledButtonBeeps()
    {
        const int card = db_->addCard(QStringLiteral("100002"), kNull, 1000);
        const int prize = db_->addPrize(QStringLiteral("Toalha"), 300);
        start(QStringLiteral("0"));
        enterRedemption(QStringLiteral("100002"));
        pressEnter();
        QCOMPARE(ui::testhook::shown().size(), 1);
        const QString clipboard = QGuiApplication::clipboard()->text();
        // Enter still reaches the disabled default button: only a beep, and the code box.
        auto *imprime = w<QCheckBox>("Imprime");
        imprime->setChecked(true);
        imprime->setFocus();
        QTRY_VERIFY(imprime->hasFocus());
        // Enter from the checkbox reaches the disabled default button. The test expects one beep,
        // no second box and no second debit. The hand-off file stays old even though Imprime is
        // now checked.
        QTest::keyClick(imprime, Qt::Key_Return);
        QCOMPARE(ui::testhook::beeps(), 1);
        QCOMPARE(ui::testhook::shown().size(), 1);
        QTRY_VERIFY(w<QLineEdit>("CódCartão2")->hasFocus());
        QCOMPARE(db_->card(card)->dorvos.toInt(), 700);
        QCOMPARE(saidas(prize).toInt(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(handoff(), kOldHandoff);
    }

    // An empty code is expected to behave like an unknown one.
    void unknownCard_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown code") << "999999";
        QTest::newRow("empty code") << "";
    }
    // The unknown code shows a warning box titled "Cartão inválido". The balance, saidas and
    // hand-off file stay untouched even with Imprime checked. Descontar stays enabled and the
    // clipboard returns to kPrompt.
    void unknownCard()
    {
        QFETCH(QString, code);
        const int card = db_->addCard(QStringLiteral("100002"), kNull, 1000);
        const int prize = db_->addPrize(QStringLiteral("Toalha"), 300);
        start(QStringLiteral("0"));
        enterRedemption(code);
        QCOMPARE(w<QLineEdit>("CódCartão2")->text(), code);
        w<QCheckBox>("Imprime")->setChecked(true);
        pressEnter();
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox box = ui::testhook::shown().first();
        QCOMPARE(box.text, QString("Problemas de procura do cartão. Os dorvos não foram descontados"));
        QCOMPARE(box.title, QString("Cartão inválido"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(w<QPushButton>("Descontar")->isEnabled());
        QCOMPARE(QGuiApplication::clipboard()->text(), kPrompt);
        QCOMPARE(handoff(), kOldHandoff);
        QCOMPARE(db_->card(card)->dorvos.toInt(), 1000);
        QCOMPARE(saidas(prize).toInt(), 0);

        // A corrected code can be tried at once.
        auto *code2 = w<QLineEdit>("CódCartão2");
        code2->setFocus();
        code2->setText(QStringLiteral("100002"));
        // The corrected code is redeemed with no need to leave the screen: 1000 - 300 = 700, and a
        // second box is shown.
        pressEnter();
        QCOMPARE(ui::testhook::shown().size(), 2);
        QVERIFY(ui::testhook::shown().last().text.startsWith("300 dorvos descontados no cartão 100002"));
        QCOMPARE(db_->card(card)->dorvos.toInt(), 700);
        QCOMPARE(saidas(prize).toInt(), 1);
    }

    void prizeDeletedMeanwhile_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("still there") << false;
        QTest::newRow("deleted meanwhile") << true;
    }
    // The prize rows are deleted after the list has been loaded. The redemption still uses the
    // listed cost, 1000 - 300 = 700, and the deleted row's saidas reads as null.
    void prizeDeletedMeanwhile()
    {
        QFETCH(bool, deleted);
        const int card = db_->addCard(QStringLiteral("100002"), kNull, 1000);
        const int prize = db_->addPrize(QStringLiteral("Caneca d'Ouro"), 300);
        start(QStringLiteral("0"));
        enterRedemption(QStringLiteral("100002"));
        if (deleted)
            db_->exec(QStringLiteral("DELETE FROM prémios"));
        pressEnter();
        QCOMPARE(ui::testhook::shown().size(), 1);
        QCOMPARE(ui::testhook::shown().first().text,
                 QString("300 dorvos descontados no cartão 100002\n\r\n\rTotal de Dorvos: 700"));
        QCOMPARE(db_->card(card)->dorvos.toInt(), 700);
        if (!deleted)
            QCOMPARE(saidas(prize).toInt(), 1);
        else
            QVERIFY(saidas(prize).isNull());
    }

    void failedRedemptionWritesNothing()
    {
        // The count cannot pass 32 bits: the failure comes after the debit, which must not stay.
        const int card = db_->addCard(QStringLiteral("100002"), kNull, 1000);
        // The third argument seeds saidas at the largest 32-bit int, so adding one cannot be
        // stored.
        const int prize = db_->addPrize(QStringLiteral("Toalha"), 300, 2147483647);
        start(QStringLiteral("0"));
        enterRedemption(QStringLiteral("100002"));
        w<QCheckBox>("Imprime")->setChecked(true);
        pressEnter();
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox box = ui::testhook::shown().first();
        QCOMPARE(box.text, QString("Erro na gravação(desconto) do Cartão. Código: 6"));
        QCOMPARE(box.title, ui::applicationTitle());
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        // After the failure, Descontar is enabled again and the caption is back to "Total de
        // Dorvos", so a retry is possible. The clipboard shows kPrompt and the hand-off file stays
        // old.
        QVERIFY(w<QPushButton>("Descontar")->isEnabled());
        QCOMPARE(w<QLabel>("Label1(5)")->text(), QString("Total de Dorvos"));
        QCOMPARE(QGuiApplication::clipboard()->text(), kPrompt);
        QCOMPARE(handoff(), kOldHandoff);
        QCOMPARE(db_->card(card)->dorvos.toInt(), 1000);
        QCOMPARE(saidas(prize).toInt(), 2147483647);
    }

    void receiptFolderMissing()
    {
        // The debit is done by then: it stays, and the file's error is told with its number.
        const int card = db_->addCard(QStringLiteral("100002"), kNull, 1000);
        db_->addPrize(QStringLiteral("Toalha"), 300);
        start(QStringLiteral("0"));
        // Set after start, so the missing "falta" folder applies only when the receipt is written.
        startup::geral().settings.handoffFile = folder_->file(QStringLiteral("falta/INFDORVO.TMP"));
        enterRedemption(QStringLiteral("100002"));
        w<QCheckBox>("Imprime")->setChecked(true);
        pressEnter();
        // Two boxes are expected: first the debit's success, then the file error.
        QCOMPARE(ui::testhook::shown().size(), 2);
        QVERIFY(ui::testhook::shown().first().text.startsWith("300 dorvos descontados no cartão 100002"));
        QCOMPARE(ui::testhook::shown().last().text,
                 "Erro na gravação(desconto) do Cartão. Código: 76\n\rO ficheiro de troca " +
                     QDir::toNativeSeparators(folder_->file(QStringLiteral("falta/INFDORVO.TMP"))) +
                     " não foi gravado.\n\rVerifique se a pasta existe, ou indique outro ficheiro em dorvos.ini, na "
                     "chave [troca] ficheiro.");
        QCOMPARE(db_->card(card)->dorvos.toInt(), 700);
        // Descontar stays disabled, because the debit of 300 has already been made and kept.
        QVERIFY(!w<QPushButton>("Descontar")->isEnabled());
    }

    void noPrizesToShow_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        // The icon is stored as an int and compared as an int after fetching.
        QTest::newRow("empty catalogue") << false << "Não existem prémios no ficheiro" << ui::applicationTitle()
                                         << int(QMessageBox::NoIcon);
        QTest::newRow("database unreachable") << true << "Erro Nº 3044\n\rModulo: Lista Prémios\n\rRotina: Bot_Prémios"
                                              << "Mensagem de Erro" << int(QMessageBox::Warning);
    }
    // Clicking Bot_Prémios with an empty catalogue, or with no reachable database, shows one box
    // and stays in crediting mode with an empty CPrémios.
    void noPrizesToShow()
    {
        QFETCH(bool, unreachable);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, icon);
        db_->addCard(QStringLiteral("100002"), kNull, 1000);
        start(QStringLiteral("0"));
        if (unreachable) {
            // Clears baseUrl and points CaminhoBase inside a missing folder, so the prize list
            // cannot be read from either setting.
            startup::geral().settings.baseUrl.clear();
            startup::geral().CaminhoBase = folder_->file(QStringLiteral("falta/dorvos.dat"));
        }
        enterRedemption(QStringLiteral("100002"));
        QCOMPARE(ui::testhook::shown().size(), 1);
        const ui::ShownBox box = ui::testhook::shown().first();
        QCOMPARE(box.text, text);
        QCOMPARE(box.title, title);
        QCOMPARE(int(box.icon), icon);
        verifyCreditingMode();
        QCOMPARE(w<QComboBox>("CPrémios")->count(), 0);
    }
};

// Creates the application object and runs each private slot, with its data rows, in order.
QTEST_MAIN(TstRedeemScreen)
#include "tst_redeem_screen.moc"

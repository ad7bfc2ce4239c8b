// The card screen's listings leaving the screen: imprimir prints the grid as it stands (PDF
// files in [impressao] destino, read back with pdftotext) and Excel hands it to a new workbook.
#include "listingsuite.h"
#include "screenhelpers.h"

#include "cards/manutcar.h"
#include "platform/msgbox.h"
#include "ui_common/grid.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

using testsupport::child;

class TstManutcarListagens : public QObject, testsupport::ListingSuite {
    Q_OBJECT
    QPointer<cards::Manutcar> form_;

    ui::Grid *grid() const { return form_->listagem(); }
    void press(const char *name) const { QTest::mouseClick(child<QPushButton>(form_, name), Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        DORVOS_OPEN_DATABASE(db_);
        catchExports();
    }
    void init()
    {
        QVERIFY(startTest());
        db_->addCard(QStringLiteral("100002"), QStringLiteral("Rui"), 300);
        db_->addCard(QStringLiteral("100001"), QStringLiteral("Zé"), 1234567);
        form_ = new cards::Manutcar;
        form_->show();
    }
    void cleanup() { delete form_; }
    void cleanupTestCase()
    {
        releaseExports();
        db_.reset();
    }

    // Listed by code, then the order option changed without listing again: the title names the
    // new order over the rows in the old one; the blank filler rows print as empty lines.
    void printsTheGridWithTheOrderChosenNow()
    {
        child<QRadioButton>(form_, "Ordenar(3)")->setChecked(true);
        press("imprimir");
        QVERIFY(ui::testhook::shown().isEmpty());
        const QStringList pages = pdfs();
        QCOMPARE(pages.size(), 1);
        const QString page = pages.first();
        QVERIFY2(page.contains(QStringLiteral("Loja do Largo Listagem de cartões - Ordeneda por: Dorvos Página Nº 1 "
                                              "Código Nome Dorvos 100001 Zé 1,234,567 100002 Rui 300 Totais: 1,234,867 "
                                              "Fim da listagem de cartões")),
                 qPrintable(page));
    }

    // Printing leaves the current cell where the user put it, so Alterar rewrites the clicked line.
    void alterAfterPrintingRewritesTheClickedLine()
    {
        const QModelIndex second = grid()->model()->index(1, 0);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(second).center());
        QCOMPARE(grid()->row(), 2);
        press("imprimir");
        const int rows = grid()->rows();
        child<QLineEdit>(form_, "Nome")->setText(QStringLiteral("Rui Sá"));
        press("Bot_Linha");
        QCOMPARE(grid()->rows(), rows);
        QCOMPARE(grid()->text(2, 1), QStringLiteral("Rui Sá"));
        QCOMPARE(grid()->text(rows - 1, 0), QStringLiteral(" "));
        QCOMPARE(db_->scalar(QStringLiteral("SELECT Nome FROM cartões WHERE Código = '100002'")).toString(),
                 QStringLiteral("Rui Sá"));
    }

    // Excel: the whole grid, filler rows included, in a new workbook handed to the opener.
    void excelHandsTheGridToANewWorkbook()
    {
        press("Excel");
        QCOMPARE(opened_.size(), 1);
        const QString path = opened_.first().toLocalFile();
        QCOMPARE(QFileInfo(path).absolutePath(), exportsFolder());
        const QString xml = sheetXml(path).value_or(QString());
        QVERIFY2(xml.contains(QStringLiteral("<dimension ref=\"A1:D%1\"/>").arg(grid()->rows())), qPrintable(xml.left(400)));
        QVERIFY(xml.contains(QStringLiteral("<c r=\"B2\" t=\"inlineStr\"><is><t>Zé</t></is></c>")));
        // The balance is a number the spreadsheet can sum; the code stays text as shown.
        QVERIFY2(xml.contains(QRegularExpression(QStringLiteral("<c r=\"C2\" s=\"\\d+\"><v>1234567</v></c>"))),
                 qPrintable(xml.mid(xml.indexOf(QStringLiteral("<sheetData")), 600)));
        QVERIFY(xml.contains(QRegularExpression(QStringLiteral("<c r=\"A2\" t=\"inlineStr\"><is><t>\\d+</t></is></c>"))));
        press("Excel");
        QCOMPARE(opened_.size(), 2);
        QVERIFY(opened_[0] != opened_[1]);
    }
};

QTEST_MAIN(TstManutcarListagens)
#include "tst_manutcar_listagens.moc"

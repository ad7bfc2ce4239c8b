// The prize screen's listings leaving the screen: imprimir prints the grid as it stands, unsaved
// lines included (PDF files in [impressao] destino, read back with pdftotext), and Excel hands
// it to a new workbook.
#include "listingsuite.h"
#include "screenhelpers.h"

#include "platform/msgbox.h"
#include "prizes/criapremios.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

using testsupport::child;

class TstCriaPremiosListagens : public QObject, testsupport::ListingSuite {
    Q_OBJECT
    QPointer<prizes::CriaPremios> form_;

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
        db_->addPrize(QStringLiteral("Bola"), 150, 3);
        db_->addPrize(QStringLiteral("Caneca"), 1200, 1000);
        form_ = new prizes::CriaPremios;
        form_->show();
    }
    void cleanup() { delete form_; }
    void cleanupTestCase()
    {
        releaseExports();
        db_.reset();
    }

    // Listed by description; a line entered and not saved; the order option changed without
    // listing again: the title names the new order, the new line prints with its two right-hand
    // fields empty.
    void printsTheGridAsItStands()
    {
        child<QLineEdit>(form_, "Designação_mov")->setText(QStringLiteral("Novo prémio"));
        child<QLineEdit>(form_, "Dorvos_mov")->setText(QStringLiteral("75"));
        press("Bot_Linha");
        child<QRadioButton>(form_, "Ordenar(3)")->setChecked(true);
        press("imprimir");
        QVERIFY(ui::testhook::shown().isEmpty());

        const QStringList pages = pdfs();
        QCOMPARE(pages.size(), 1);
        const QString page = pages.first();
        QVERIFY2(page.contains(QStringLiteral("Loja do Largo Listagem de prémios - Ordeneda por: Total de saídas Página Nº 1 "
                                              "Descrição Dorvos Total de Saidas Movimento Gerado "
                                              "Bola 150 3 450.00 Caneca 1,200 1,000 1,200,000.00 Novo prémio 75 ")),
                 qPrintable(page));
        QVERIFY2(page.endsWith(QStringLiteral("Fim da listagem de prémios")), qPrintable(page));
    }

    void excelHandsTheGridToANewWorkbook()
    {
        press("Excel");
        QCOMPARE(opened_.size(), 1);
        const std::optional<QString> sheet = sheetXml(opened_.first().toLocalFile());
        QVERIFY(sheet);
        const QString &xml = *sheet;
        QVERIFY2(xml.contains(QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t>Descrição do Prémio</t></is></c>")), qPrintable(xml.mid(xml.indexOf(QStringLiteral("<sheetData")), 600)));
        // Cost, stock-outs and movement are numbers the spreadsheet can sum.
        for (const char *cell : {"B3\" s=\"\\d+\"><v>1200<", "C3\" s=\"\\d+\"><v>1000<", "D3\" s=\"\\d+\"><v>1200000<"})
            QVERIFY2(xml.contains(QRegularExpression(QStringLiteral("<c r=\"") + QLatin1String(cell))),
                     qPrintable(xml.mid(xml.indexOf(QStringLiteral("<sheetData")), 900)));
    }
};

QTEST_MAIN(TstCriaPremiosListagens)
#include "tst_criapremios_listagens.moc"

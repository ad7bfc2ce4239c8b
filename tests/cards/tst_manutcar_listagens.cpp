// The card screen's listings leaving the screen: imprimir prints the grid as it stands (PDF
// files in [impressao] destino, read back with pdftotext) and Excel hands it to a new workbook.
#include "enginedb.h"

#include "cards/manutcar.h"
#include "export/exporta_excel.h"
#include "platform/outfiles.h"
#include "startup/modulo.h"
#include "ui_common/grid.h"
#include "ui_common/msgbox.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::EngineDatabase;

namespace {
template <typename T> T *child(QWidget *w, const char *name)
{
    auto *c = w->findChild<T *>(QString::fromUtf8(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TstManutcarListagens : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;
    QTemporaryDir tmp_;
    QPointer<cards::Manutcar> form_;
    QList<QUrl> opened_;

    QString pdfFolder() const { return tmp_.filePath(QStringLiteral("pdf")); }
    QStringList pdfs() const
    {
        QStringList out;
        for (const QString &f : QDir(pdfFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            out << run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QDir(pdfFolder()).filePath(f),
                                                     QStringLiteral("-")}).simplified();
        return out;
    }
    ui::Grid *grid() const { return form_->listagem(); }
    void press(const char *name) const { QTest::mouseClick(child<QPushButton>(form_, name), Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        db_ = std::make_unique<EngineDatabase>();
        DORVOS_REQUIRE_DATABASE(*db_);
        exportacao::setOpener([this](const QUrl &url) {
            opened_ << url;
            return true;
        });
        outfiles::setExportsFolder(tmp_.filePath(QStringLiteral("exports")));
    }
    void init()
    {
        ui::testhook::enable();
        ui::testhook::clear();
        opened_.clear();
        QDir(pdfFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(pdfFolder()));
        startup::geral() = {};
        db_->useInGeral();
        startup::geral().NomeLoja = startup::fixedShopName(QStringLiteral("Loja do Largo"));
        startup::geral().settings.printDestination = pdfFolder();
        db_->clear();
        db_->addCard(QStringLiteral("100002"), QStringLiteral("Rui"), 300);
        db_->addCard(QStringLiteral("100001"), QStringLiteral("Zé"), 1234567);
        form_ = new cards::Manutcar;
        form_->show();
    }
    void cleanup() { delete form_; }
    void cleanupTestCase()
    {
        exportacao::setOpener({});
        outfiles::setExportsFolder({});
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
        QCOMPARE(QFileInfo(path).absolutePath(), tmp_.filePath(QStringLiteral("exports")));
        const QString xml = QString::fromUtf8(
            [&] {
                QProcess p;
                p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
                p.waitForFinished(30000);
                return p.readAllStandardOutput();
            }());
        QVERIFY2(xml.contains(QStringLiteral("<dimension ref=\"A1:D%1\"/>").arg(grid()->rows())), qPrintable(xml.left(400)));
        QVERIFY(xml.contains(QStringLiteral("<c r=\"B2\" t=\"inlineStr\"><is><t>Zé</t></is></c>")));
        QVERIFY(xml.contains(QStringLiteral("<c r=\"C2\" t=\"inlineStr\"><is><t>1234567</t></is></c>")));
        press("Excel");
        QCOMPARE(opened_.size(), 2);
        QVERIFY(opened_[0] != opened_[1]);
    }
};

QTEST_MAIN(TstManutcarListagens)
#include "tst_manutcar_listagens.moc"

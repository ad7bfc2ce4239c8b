// The prize screen's listings leaving the screen: imprimir prints the grid as it stands, unsaved
// lines included (PDF files in [impressao] destino, read back with pdftotext), and Excel hands
// it to a new workbook.
#include "enginedb.h"

#include "export/exporta_excel.h"
#include "platform/outfiles.h"
#include "prizes/criapremios.h"
#include "startup/modulo.h"
#include "ui_common/grid.h"
#include "ui_common/msgbox.h"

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

class TstCriaPremiosListagens : public QObject {
    Q_OBJECT
    std::unique_ptr<EngineDatabase> db_;
    QTemporaryDir tmp_;
    QPointer<prizes::CriaPremios> form_;
    QList<QUrl> opened_;

    QString pdfFolder() const { return tmp_.filePath(QStringLiteral("pdf")); }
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
        db_->addPrize(QStringLiteral("Bola"), 150, 3);
        db_->addPrize(QStringLiteral("Caneca"), 1200, 1000);
        form_ = new prizes::CriaPremios;
        form_->show();
    }
    void cleanup() { delete form_; }
    void cleanupTestCase()
    {
        exportacao::setOpener({});
        outfiles::setExportsFolder({});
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

        const QStringList files = QDir(pdfFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString page = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QDir(pdfFolder()).filePath(files[0]),
                                                               QStringLiteral("-")})
                                 .simplified();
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
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), opened_.first().toLocalFile(),
                                          QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(p.waitForFinished(30000));
        const QString xml = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(xml.contains(QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t>Descrição do Prémio</t></is></c>")), qPrintable(xml.mid(xml.indexOf(QStringLiteral("<sheetData")), 600)));
        QVERIFY(xml.contains(QStringLiteral("<c r=\"D3\" t=\"inlineStr\"><is><t>1,200,000.00</t></is></c>")));
    }
};

QTEST_MAIN(TstCriaPremiosListagens)
#include "tst_criapremios_listagens.moc"

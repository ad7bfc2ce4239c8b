// The supervisor's report from the counter's menu: a small dialog for the period, then the file
// in the exports folder, opened as the spreadsheet exports are.
#include "export/exporta_excel.h"
#include "reports/relatorio_ficheiros.h"

#include "platform/outfiles.h"
#include "platform/runtime.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QPushButton>
#include <QUrl>

namespace relatorios {

namespace {
const QString kBreak = QStringLiteral("\n\r");

QDateEdit *dateEdit(QWidget *parent, const char *name, QDate value)
{
    auto *e = new QDateEdit(value, parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    e->setCalendarPopup(true);
    return e;
}
} // namespace

QString RelatorioPorPeriodo(const data::Location &where, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("RelatorioPeriodo"));
    dialog.setWindowTitle(QStringLiteral("Relatório por Período"));
    const QDate today = QDate::currentDate();
    QDateEdit *de = dateEdit(&dialog, "De", QDate(today.year(), today.month(), 1));
    QDateEdit *ate = dateEdit(&dialog, "Até", today);
    auto *por = new QComboBox(&dialog);
    por->setObjectName(QStringLiteral("Agrupar"));
    por->addItems({QStringLiteral("Dia"), QStringLiteral("Semana"), QStringLiteral("Mês")});
    auto *formato = new QComboBox(&dialog);
    formato->setObjectName(QStringLiteral("Formato"));
    formato->addItems({QStringLiteral("Livro de Excel (.xlsx)"), QStringLiteral("Documento PDF (.pdf)")});
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Gravar e abrir"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Gravar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("&De:"), de);
    form->addRow(QStringLiteral("&Até:"), ate);
    form->addRow(QStringLiteral("Agrupar &por:"), por);
    form->addRow(QStringLiteral("&Formato:"), formato);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (de->date() > ate->date()) {
            ui::msgBox(&dialog, QStringLiteral("A data inicial (%1) é posterior à final (%2): corrija o período.")
                                    .arg(de->text(), ate->text()),
                       QStringLiteral("Relatório por Período"), QMessageBox::Warning);
            de->setFocus();
            return;
        }
        dialog.accept();
    });
    de->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return {};

    const data::Agrupamento agrupamento = por->currentIndex() == 0   ? data::Agrupamento::Dia
                                          : por->currentIndex() == 1 ? data::Agrupamento::Semana
                                                                     : data::Agrupamento::Mes;
    const bool pdf = formato->currentIndex() == 1;
    QString path;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const data::Relatorio r = data::relatorio(where, de->date(), ate->date(), agrupamento);
        path = outfiles::createNewFile(outfiles::exportsFolder(),
                                       QStringLiteral("Relatório %1 a %2 %3")
                                           .arg(r.de.toString(Qt::ISODate), r.ate.toString(Qt::ISODate),
                                                outfiles::timestamp()),
                                       pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx"), true);
        if (pdf)
            escreveRelatorioPdf(r, path);
        else
            escreveRelatorioXlsx(r, path);
    } catch (const rt::RuntimeError &e) {
        QApplication::restoreOverrideCursor();
        if (!path.isEmpty())
            QFile::remove(path);
        ui::msgBox(parent, QStringLiteral("Não foi possível gravar o relatório.") + kBreak + e.description() + kBreak +
                               QStringLiteral("Erro Nº ") + QString::number(e.number()),
                   QStringLiteral("Mensagem de Erro"), QMessageBox::Critical);
        return {};
    }
    QApplication::restoreOverrideCursor();
    exportacao::abre(path, parent, QStringLiteral("O relatório foi gravado em") + kBreak + QDir::toNativeSeparators(path) +
                                       kBreak + QStringLiteral("mas nenhum programa o abriu."));
    return path;
}

} // namespace relatorios

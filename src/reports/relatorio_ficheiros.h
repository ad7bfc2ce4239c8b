#pragma once
// The period report as a workbook (a sheet per part; the periods with a native chart, numbers
// as numbers and dates as dates) and as a PDF document (tables and a drawn chart), and the
// supervisor's menu entry that writes one into the exports folder and opens it.
#include "data/relatorio.h"

#include <QString>

class QWidget;

namespace relatorios {

// Both replace what is at path; a failure raises rt::RuntimeError (75) naming the file.
void escreveRelatorioXlsx(const data::Relatorio &r, const QString &path);
void escreveRelatorioPdf(const data::Relatorio &r, const QString &path);

// The report's title line: "Relatório de dorvos de 01-01-2026 a 31-03-2026, por mês".
QString tituloDoRelatorio(const data::Relatorio &r);

// Asks the period (keyboard-first), reads the report, writes it as a new file in the exports
// folder and opens it as exports are. Returns the file's path, or empty when none was written.
QString RelatorioPorPeriodo(const data::Location &where, QWidget *parent = nullptr);

} // namespace relatorios

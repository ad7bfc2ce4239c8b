/*
 * Writes a data::Relatorio to disk as an xlsx workbook or as a PDF. escreveRelatorioXlsx builds a
 * workbook with libxlsxwriter: a summary sheet with one row per period, a total row and two charts
 * that read those rows by cell range, then sheets of redeemed prizes, credited cards and idle
 * cards. Every worksheet call goes through Folha, which turns a library error into
 * rt::PathFileAccess, while Livro closes a workbook left open by an exception. escreveRelatorioPdf
 * draws the same content on A4 through Documento, a cursor that moves down in points and opens a
 * new page when a line or table row would not fit, and desenhaGrafico paints the chart directly.
 */
#include "reports/relatorio_ficheiros.h"

#include "platform/runtime.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace relatorios {

namespace {

// Sheet names. The chart series also refer to kResumo, so it must stay the name the summary sheet
// is created with.
const char *const kResumo = "Resumo";
const char *const kPremios = "Prémios";
const char *const kCartoes = "Cartões";
const char *const kInactivos = "Inactivos";

QString dia(QDate d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

// Uses the grouping separators of the default locale.
QString numero(qint64 n) { return QLocale().toString(n); }

// Every write failure of the workbook ends here, with the library's own text for the error code.
[[noreturn]] void falhaLivro(const QString &path, lxw_error error)
{
    rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível escrever %1: %2")
                                      .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
}

// The worksheet calls, each checked, on one workbook.
class Folha {
public:
    // The path is held only for error messages.
    Folha(lxw_worksheet *ws, const QString &path) : ws_(ws), path_(path) {}
    void texto(int row, int col, const QString &text, lxw_format *f = nullptr)
    {
        // The library takes UTF-8 C strings; the buffer lives until the call returns.
        const QByteArray utf8 = text.toUtf8();
        check(worksheet_write_string(ws_, lxw_row_t(row), lxw_col_t(col), utf8.constData(), f));
    }
    void numero(int row, int col, double value, lxw_format *f)
    {
        check(worksheet_write_number(ws_, lxw_row_t(row), lxw_col_t(col), value, f));
    }
    void data(int row, int col, QDate d, lxw_format *f)
    {
        // The time fields are zero, so the cell holds the date at midnight, shown through the date
        // format.
        lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
        check(worksheet_write_datetime(ws_, lxw_row_t(row), lxw_col_t(col), &dt, f));
    }
    // First and last column are equal, so this sets the width of that one column.
    void largura(int col, double width) { check(worksheet_set_column(ws_, lxw_col_t(col), lxw_col_t(col), width, nullptr)); }
    void check(lxw_error e) const
    {
        if (e != LXW_NO_ERROR)
            falhaLivro(path_, e);
    }
    lxw_worksheet *ws() const { return ws_; }

private:
    lxw_worksheet *ws_;
    QString path_;
};

// Closes the workbook when an exception leaves escreveRelatorioXlsx while wb is still set. The
// success path clears wb first, so the workbook is closed once.
struct Livro {
    lxw_workbook *wb = nullptr;
    ~Livro()
    {
        if (wb)
            workbook_close(wb);
    }
};

// Categories are dates and values are whole numbers, hence the two axis formats; the legend goes
// under the plot.
lxw_chart *grafico(lxw_workbook *wb, uint8_t type, const QString &title)
{
    lxw_chart *chart = workbook_add_chart(wb, type);
    const QByteArray t = title.toUtf8();
    chart_title_set_name(chart, t.constData());
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    chart_axis_set_num_format(chart->x_axis, "dd-mm-yyyy");
    chart_axis_set_num_format(chart->y_axis, "#,##0");
    return chart;
}

// Category labels come from column 0 (the period start dates) and values from column col, both
// over rows first..last; the series name is the header cell of col. Example: with header 4 and
// three periods, the rows are 5..7, and column 2 names the series "Creditados".
void serie(lxw_chart *chart, int header, int first, int last, int col)
{
    lxw_chart_series *s = chart_add_series(chart, nullptr, nullptr);
    chart_series_set_categories(s, kResumo, lxw_row_t(first), 0, lxw_row_t(last), 0);
    chart_series_set_values(s, kResumo, lxw_row_t(first), lxw_col_t(col), lxw_row_t(last), lxw_col_t(col));
    chart_series_set_name_range(s, kResumo, lxw_row_t(header), lxw_col_t(col));
}

} // namespace

QString tituloDoRelatorio(const data::Relatorio &r)
{
    return QStringLiteral("Relatório de dorvos de %1 a %2, por %3")
        .arg(dia(r.de), dia(r.ate), data::nomeDoAgrupamento(r.por));
}

void escreveRelatorioXlsx(const data::Relatorio &r, const QString &path)
{
    // encodeName gives the file name in the local 8-bit encoding the C library opens.
    const QByteArray file = QFile::encodeName(path);
    Livro livro;
    livro.wb = workbook_new(file.constData());
    // workbook_new returns only a pointer, so a null one is reported under a fixed error code.
    if (!livro.wb)
        falhaLivro(path, LXW_ERROR_CREATING_TMPFILE);
    lxw_workbook *wb = livro.wb;
    // The formats belong to the workbook and are freed when it closes.
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd-mm-yyyy");
    lxw_format *num = workbook_add_format(wb);
    format_set_num_format(num, "#,##0");
    lxw_format *boldNum = workbook_add_format(wb);
    format_set_num_format(boldNum, "#,##0");
    format_set_bold(boldNum);

    Folha resumo(workbook_add_worksheet(wb, kResumo), path);
    resumo.texto(0, 0, tituloDoRelatorio(r), bold);
    resumo.texto(1, 0, QStringLiteral("Datas em UTC, ambas incluídas. Saldo total: a soma dos saldos de todos os cartões"
                                      " (o que a loja deve aos clientes)."));
    resumo.texto(2, 0, QStringLiteral("Saldo total no início"));
    // The starting balance goes in column 4, so it lines up with the "Saldo total" column below.
    resumo.numero(2, 4, double(r.saldoInicial), num);
    // Rows 0–2 hold the title, the note and the starting balance, and row 3 stays blank. The
    // headings go in row 4 and the periods start at row 5.
    const int header = 4;
    const QStringList heads{QStringLiteral("Início"), QStringLiteral("Fim"), QStringLiteral("Creditados"),
                            QStringLiteral("Resgatados"), QStringLiteral("Saldo total")};
    for (int c = 0; c < heads.size(); ++c)
        resumo.texto(header, c, heads[c], bold);
    int row = header + 1;
    for (const data::PeriodoRelatorio &p : r.periodos) {
        resumo.data(row, 0, p.inicio, date);
        resumo.data(row, 1, p.fim, date);
        resumo.numero(row, 2, double(p.creditados), num);
        resumo.numero(row, 3, double(p.resgatados), num);
        resumo.numero(row, 4, double(p.saldo), num);
        ++row;
    }
    // last is the final period row, so the Total row written just after it stays outside the chart
    // ranges.
    const int last = row - 1;
    resumo.texto(row, 0, QStringLiteral("Total"), bold);
    resumo.numero(row, 2, double(r.creditados), boldNum);
    resumo.numero(row, 3, double(r.resgatados), boldNum);
    resumo.numero(row, 4, double(r.saldoFinal), boldNum);
    resumo.largura(0, 22);
    for (int c = 1; c < 5; ++c)
        resumo.largura(c, 14);

    // Both charts read the summary cells: columns 2 and 3 become the bars and column 4 the line.
    lxw_chart *movimento = grafico(wb, LXW_CHART_COLUMN, QStringLiteral("Dorvos creditados e resgatados"));
    serie(movimento, header, header + 1, last, 2);
    serie(movimento, header, header + 1, last, 3);
    lxw_chart *saldo = grafico(wb, LXW_CHART_LINE, QStringLiteral("Saldo total (o que a loja deve)"));
    serie(saldo, header, header + 1, last, 4);
    // Zero-initialised, so every option left unset keeps the library default; only the scale
    // changes, to 1.5 wide and 1.2 high.
    lxw_chart_options placement = {};
    placement.x_scale = 1.5;
    placement.y_scale = 1.2;
    // Both charts sit from column 6 onwards, beside the table, and the second starts 19 rows below
    // the first.
    resumo.check(worksheet_insert_chart_opt(resumo.ws(), lxw_row_t(header), 6, movimento, &placement));
    resumo.check(worksheet_insert_chart_opt(resumo.ws(), lxw_row_t(header + 19), 6, saldo, &placement));

    Folha premios(workbook_add_worksheet(wb, kPremios), path);
    premios.texto(0, 0, QStringLiteral("Prémio"), bold);
    premios.texto(0, 1, QStringLiteral("Resgates"), bold);
    premios.texto(0, 2, QStringLiteral("Dorvos"), bold);
    // The heading is in row 0, so the prizes start at row 1.
    row = 1;
    for (const data::PremioResgatado &p : r.premios) {
        premios.texto(row, 0, p.descricao);
        premios.numero(row, 1, double(p.resgates), num);
        premios.numero(row, 2, double(p.dorvos), num);
        ++row;
    }
    premios.largura(0, 40);
    premios.largura(1, 12);
    premios.largura(2, 14);

    Folha cartoes(workbook_add_worksheet(wb, kCartoes), path);
    const QStringList cardHeads{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Dorvos creditados"),
                                QStringLiteral("Créditos")};
    for (int c = 0; c < cardHeads.size(); ++c)
        cartoes.texto(0, c, cardHeads[c], bold);
    row = 1;
    for (const data::CartaoCreditado &k : r.cartoes) {
        cartoes.texto(row, 0, k.codigo);
        // An empty name leaves the cell blank instead of writing an empty string.
        if (!k.nome.isEmpty())
            cartoes.texto(row, 1, k.nome);
        cartoes.numero(row, 2, double(k.creditados), num);
        cartoes.numero(row, 3, double(k.creditos), num);
        ++row;
    }
    cartoes.largura(0, 16);
    cartoes.largura(1, 30);
    cartoes.largura(2, 18);
    cartoes.largura(3, 10);

    Folha inactivos(workbook_add_worksheet(wb, kInactivos), path);
    // The cut-off date takes row 0 of the idle sheet, the headings row 1, and the cards start at
    // row 2.
    inactivos.texto(0, 0, QStringLiteral("Sem movimentos desde %1").arg(dia(r.inactivosDesde)), bold);
    const QStringList idleHeads{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Dorvos"),
                                QStringLiteral("Último movimento")};
    for (int c = 0; c < idleHeads.size(); ++c)
        inactivos.texto(1, c, idleHeads[c], bold);
    row = 2;
    for (const data::CartaoInactivo &k : r.inactivos) {
        inactivos.texto(row, 0, k.codigo);
        if (!k.nome.isEmpty())
            inactivos.texto(row, 1, k.nome);
        // An absent balance or last movement leaves that cell blank.
        if (k.dorvos)
            inactivos.numero(row, 2, double(*k.dorvos), num);
        if (k.ultimo)
            inactivos.data(row, 3, *k.ultimo, date);
        ++row;
    }
    inactivos.largura(0, 16);
    inactivos.largura(1, 30);
    inactivos.largura(2, 12);
    inactivos.largura(3, 18);

    // Cleared before closing, so that if the close fails and falhaLivro throws, the destructor
    // does not close the workbook again.
    livro.wb = nullptr;
    // workbook_close writes the file and frees the workbook; its result reports whether the save
    // failed.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR)
        falhaLivro(path, e);
}

namespace {

// A page cursor in points on an A4 PDF: lines of text, tables that continue on the next page.
class Documento {
public:
    // At 72 dots per inch one unit is one point; the margins are 15 mm on each side.
    explicit Documento(const QString &path) : writer_(path)
    {
        writer_.setPageSize(QPageSize(QPageSize::A4));
        writer_.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer_.setResolution(72);
        writer_.setCreator(QStringLiteral("Dorvos"));
        // A painter that cannot begin means the file cannot be written.
        if (!painter_.begin(&writer_))
            rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível escrever %1.").arg(QDir::toNativeSeparators(path)));
        // area_ starts at (0, 0) because the painter's origin is the corner of the printable area
        // inside the margins; only its size is taken.
        area_ = QRectF(QPointF(0, 0), writer_.pageLayout().paintRectPixels(72).size());
        fonte(10, false);
    }
    QPainter &painter() { return painter_; }
    const QRectF &area() const { return area_; }
    double y() const { return y_; }
    void avanca(double dy) { y_ += dy; }

    static QFont fonteDe(double points, bool bold)
    {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }
    void fonte(double points, bool bold) { painter_.setFont(fonteDe(points, bold)); }
    double linha() const { return QFontMetricsF(painter_.font()).height() * 1.25; }

    // Breaks the page only when h would run past the bottom; the caller then draws at y_, which is
    // 0 after a break.
    void espaco(double h)
    {
        if (y_ + h > area_.height())
            novaPagina();
    }
    void novaPagina()
    {
        writer_.newPage();
        y_ = 0;
    }
    // The font is set first, so that espaco and linha measure the new size.
    void texto(const QString &text, double points = 10, bool bold = false)
    {
        fonte(points, bold);
        espaco(linha());
        painter_.drawText(QRectF(0, y_, area_.width(), linha()), Qt::AlignLeft | Qt::AlignVCenter, text);
        y_ += linha();
    }

    // widths as fractions of the page; right: the columns aligned right (numbers). A table may
    // run to a thousand pages (the idle cards): the fonts and their metrics are made once, and
    // each cell is drawn at a point of its own (a rectangle with alignment lays the text out again).
    void tabela(const QStringList &heads, const std::vector<double> &widths, const std::vector<bool> &right,
                const std::vector<QStringList> &rows)
    {
        // Each weight's style is made once per table.
        struct Estilo {
            QFont font;
            double h;           // the line, as linha() gives it
            QFontMetricsF page; // on the page, where the text is placed
        };
        auto estilo = [&](bool bold) {
            const QFont f = fonteDe(9, bold);
            // h comes from the default metrics, matching linha(). The writer's metrics place and
            // measure the text as it lands in the PDF.
            return Estilo{f, QFontMetricsF(f).height() * 1.25, QFontMetricsF(f, &writer_)};
        };
        const Estilo plain = estilo(false), bold = estilo(true);
        // Each column's text runs from its left edge plus 2 to its right edge minus 2 points.
        // Example: widths {0.6, 0.2, 0.2} on a 500-point area give lefts 2, 302, 402 and rights
        // 298, 398, 498.
        std::vector<double> lefts, rights;
        double x = 0;
        for (double w : widths) {
            lefts.push_back(x + 2);
            rights.push_back(x + w * area_.width() - 2);
            x += w * area_.width();
        }
        auto draw = [&](const QStringList &cells, const Estilo &e) {
            // Centres the page font's height in the line, then drops by its ascent to reach the
            // baseline.
            const double baseline = y_ + (e.h - e.page.height()) / 2 + e.page.ascent();
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const QString &text = cells[c];
                // Empty cells are skipped. The arrays right, lefts and rights are indexed by
                // column, so no row may have more cells than widths has entries.
                if (text.isEmpty())
                    continue;
                const auto i = std::size_t(c);
                // Right-aligned text starts one text width before the column's right edge.
                painter_.drawText(QPointF(right[i] ? rights[i] - e.page.horizontalAdvance(text) : lefts[i], baseline), text);
            }
            y_ += e.h;
        };
        auto header = [&] {
            painter_.setFont(bold.font);
            draw(heads, bold);
            painter_.setFont(plain.font);
        };
        // Reserves room for the heading only; each row checks its own room below.
        espaco(bold.h);
        header();
        for (const QStringList &r : rows) {
            // A row that would pass the bottom starts a new page and repeats the heading at its
            // top.
            if (y_ + plain.h > area_.height()) {
                novaPagina();
                header();
            }
            draw(r, plain);
        }
        // Leaves half a line of space after the table.
        y_ += plain.h / 2;
    }

private:
    // writer_ is declared before painter_, so the painter is built after the writer and destroyed
    // before it.
    QPdfWriter writer_;
    QPainter painter_;
    QRectF area_;
    double y_ = 0;
};

// Columns of credited and redeemed dorvos per period on the left scale, the running total of
// all balances as a line on the right scale, the first day of some periods under the axis.
void desenhaGrafico(QPainter &p, const QRectF &box, const data::Relatorio &r)
{
    const QColor credit(0x2e, 0x7d, 0x32), redeem(0xc6, 0x28, 0x28), balance(0x15, 0x65, 0xc0);
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPointSizeF(7);
    p.setFont(small);
    const QFontMetricsF fm(small);
    const double legendH = fm.height() * 1.6;
    // The label width fits a nine-digit grouped number. The plot is inset by that width on both
    // sides for the two scales, and keeps room below for the date row and the legend.
    const double labelW = fm.horizontalAdvance(QStringLiteral("000.000.000")) + 4;
    const QRectF plot(box.left() + labelW, box.top() + 4, box.width() - 2 * labelW, box.height() - legendH - fm.height() * 2);

    // top starts at 1, so the bar scale never divides by zero. lo and hi start at the first
    // balance and widen over all periods.
    qint64 top = 1, lo = 0, hi = 1;
    bool first = true;
    for (const data::PeriodoRelatorio &q : r.periodos) {
        top = std::max({top, q.creditados, q.resgatados});
        if (first) {
            lo = hi = q.saldo;
            first = false;
        }
        lo = std::min(lo, q.saldo);
        hi = std::max(hi, q.saldo);
    }
    // lo is at most 0, so the scale always includes zero, and hi is kept above lo. Example:
    // balances 500 and 800 give lo 0 and hi 800; a single balance of -5 gives lo -5 and hi -4.
    lo = std::min<qint64>(lo, 0);
    if (hi <= lo)
        hi = lo + 1;

    p.setPen(QPen(Qt::gray, 0.5));
    p.drawRect(plot);
    // Draws five gridlines at quarters of the height. The left labels are top·i/4 (top 1000 gives
    // 0, 250, 500, 750, 1000); the right labels are lo plus the same quarters of hi - lo.
    for (int i = 0; i <= 4; ++i) {
        const double y = plot.bottom() - plot.height() * i / 4;
        p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0.5));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(credit.darker(130));
        p.drawText(QRectF(box.left(), y - fm.height() / 2, labelW - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   numero(qint64(std::llround(double(top) * i / 4))));
        p.setPen(balance);
        p.drawText(QRectF(plot.right() + 4, y - fm.height() / 2, labelW - 4, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   numero(lo + qint64(std::llround(double(hi - lo) * i / 4))));
    }

    const int n = int(r.periodos.size());
    // Each period gets an equal slot, and max(n, 1) keeps the width finite when there are no
    // periods. Each bar is 35% of a slot, at least 0.3 points.
    const double slot = plot.width() / std::max(n, 1);
    const double bar = std::max(0.3, slot * 0.35);
    QPainterPath line;
    // every is how many periods share one date label, so that labels do not overlap. Example: a
    // plot 400 points wide with labels 42 wide fits 8 labels; 30 periods then give ceil(3.75) = 4,
    // so every fourth period is labelled.
    const int every = std::max(1, int(std::ceil(n / (plot.width() / (fm.horizontalAdvance(QStringLiteral("00-00-0000")) + 8)))));
    for (int i = 0; i < n; ++i) {
        const data::PeriodoRelatorio &q = r.periodos[std::size_t(i)];
        const double x = plot.left() + slot * i + slot / 2;
        const double hc = plot.height() * double(q.creditados) / double(top);
        const double hr = plot.height() * double(q.resgatados) / double(top);
        // The credit bar stands left of the slot's centre and the redeem bar right of it.
        p.fillRect(QRectF(x - bar, plot.bottom() - hc, bar, hc), credit);
        p.fillRect(QRectF(x, plot.bottom() - hr, bar, hr), redeem);
        // Balances are mapped so that lo sits at the bottom of the plot and hi at the top.
        const QPointF point(x, plot.bottom() - plot.height() * double(q.saldo - lo) / double(hi - lo));
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
        if (i % every == 0) {
            p.setPen(Qt::black);
            // Each date label is centred across the slots it stands for.
            p.drawText(QRectF(x - slot * every / 2, plot.bottom() + 2, slot * every, fm.height()), Qt::AlignCenter,
                       dia(q.inicio));
        }
    }
    p.setPen(QPen(balance, 1.5));
    p.setBrush(Qt::NoBrush);
    // A path of one point draws nothing, so a single period is marked with a small circle; with no
    // periods the path is empty and nothing is drawn.
    if (n == 1)
        p.drawEllipse(line.currentPosition(), 2, 2);
    p.drawPath(line);

    double x = plot.left();
    const double ly = box.bottom() - legendH / 2;
    // Each legend entry moves x past its colour swatch, its text and a gap.
    auto legend = [&](const QColor &c, const QString &text) {
        p.fillRect(QRectF(x, ly - 3, 10, 6), c);
        p.setPen(Qt::black);
        p.drawText(QPointF(x + 14, ly + fm.ascent() / 2 - 1), text);
        x += 14 + fm.horizontalAdvance(text) + 16;
    };
    legend(credit, QStringLiteral("Creditados"));
    legend(redeem, QStringLiteral("Resgatados"));
    legend(balance, QStringLiteral("Saldo total (escala à direita)"));
}

} // namespace

void escreveRelatorioPdf(const data::Relatorio &r, const QString &path)
{
    Documento doc(path);
    doc.texto(tituloDoRelatorio(r), 14, true);
    doc.texto(QStringLiteral("Datas em UTC, ambas incluídas. Saldo total: a soma dos saldos de todos os cartões"
                             " (o que a loja deve aos clientes)."),
              8);
    doc.avanca(6);
    doc.texto(QStringLiteral("Dorvos creditados: %1    Dorvos resgatados: %2").arg(numero(r.creditados), numero(r.resgatados)),
              10, true);
    doc.texto(QStringLiteral("Saldo total no início: %1    Saldo total no fim: %2")
                  .arg(numero(r.saldoInicial), numero(r.saldoFinal)),
              10, true);
    doc.avanca(6);

    // The chart takes 35% of the page height; espaco moves it to a new page when it does not fit
    // below the totals.
    const double chartH = doc.area().height() * 0.35;
    doc.espaco(chartH);
    desenhaGrafico(doc.painter(), QRectF(0, doc.y(), doc.area().width(), chartH), r);
    // The cursor moves past the chart and 10 more points, since the chart was drawn without moving
    // it.
    doc.avanca(chartH + 10);

    std::vector<QStringList> rows;
    for (const data::PeriodoRelatorio &p : r.periodos)
        rows.push_back({dia(p.inicio), dia(p.fim), numero(p.creditados), numero(p.resgatados), numero(p.saldo)});
    // The Total row is the last row of the periods table and has no end date.
    rows.push_back({QStringLiteral("Total"), QString(), numero(r.creditados), numero(r.resgatados), numero(r.saldoFinal)});
    doc.texto(QStringLiteral("Por %1").arg(data::nomeDoAgrupamento(r.por)), 11, true);
    doc.tabela({QStringLiteral("Início"), QStringLiteral("Fim"), QStringLiteral("Creditados"), QStringLiteral("Resgatados"),
                QStringLiteral("Saldo total")},
               {0.2, 0.2, 0.2, 0.2, 0.2}, {false, false, true, true, true}, rows);

    rows.clear();
    for (const data::PremioResgatado &p : r.premios)
        rows.push_back({p.descricao, numero(p.resgates), numero(p.dorvos)});
    doc.texto(QStringLiteral("Prémios resgatados"), 11, true);
    // An empty section prints a sentence instead of a table with only its heading.
    if (rows.empty())
        doc.texto(QStringLiteral("Nenhum prémio foi resgatado no período."), 9);
    else
        doc.tabela({QStringLiteral("Prémio"), QStringLiteral("Resgates"), QStringLiteral("Dorvos")}, {0.6, 0.2, 0.2},
                   {false, true, true}, rows);

    rows.clear();
    for (const data::CartaoCreditado &k : r.cartoes)
        rows.push_back({k.codigo, k.nome, numero(k.creditados), numero(k.creditos)});
    doc.texto(QStringLiteral("Os %1 cartões com mais dorvos creditados").arg(data::kCartoesNoRelatorio), 11, true);
    if (rows.empty())
        doc.texto(QStringLiteral("Nenhum cartão recebeu dorvos no período."), 9);
    else
        doc.tabela({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Dorvos creditados"),
                    QStringLiteral("Créditos")},
                   {0.2, 0.45, 0.2, 0.15}, {false, false, true, true}, rows);

    rows.clear();
    // A card with no last movement shows "nenhum"; an absent balance leaves the cell blank.
    for (const data::CartaoInactivo &k : r.inactivos)
        rows.push_back({k.codigo, k.nome, k.dorvos ? numero(*k.dorvos) : QString(),
                        k.ultimo ? dia(*k.ultimo) : QStringLiteral("nenhum")});
    doc.texto(QStringLiteral("Cartões sem movimentos desde %1").arg(dia(r.inactivosDesde)), 11, true);
    if (rows.empty())
        doc.texto(QStringLiteral("Nenhum."), 9);
    else
        doc.tabela({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Dorvos"),
                    QStringLiteral("Último movimento")},
                   {0.2, 0.45, 0.15, 0.2}, {false, false, true, false}, rows);
    // end() finishes the PDF; a false result means the file was not written, which is raised as an
    // access error.
    if (!doc.painter().end())
        rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível escrever %1.").arg(QDir::toNativeSeparators(path)));
}

} // namespace relatorios

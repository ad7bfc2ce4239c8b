/*
 * Draws card labels on a paged device, printer or PDF. preparaPagina sets the page size with no
 * margins. desenhaEtiquetas encodes each code and has Desenho draw it into the next slot, starting
 * a page when the sheet is full. escrevePdf runs that through a QSaveFile, so the file at path
 * changes only when a run completes. Refused codes take no slot.
 */
#include "labels/folha.h"

#include "labels/codigo_barras.h"
#include "platform/runtime.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>

namespace etiquetas {

namespace {

constexpr double kMmPorPolegada = 25.4;
constexpr double kPontosPorMm = 72.0 / kMmPorPolegada;

// Each text line takes this share of the label's inner height, up to kLinhaMaxMm.
constexpr double kLinhaParte = 0.17;
// On a 37 mm label with a 4 mm inner margin, 29 × 0.17 = 4.93 mm, so the line is capped at 4.2 mm.
constexpr double kLinhaMaxMm = 4.2;

// Layout shared by every label: fonts, line height and inner width in device dots, and the shop
// name elided once. It keeps the painter and settings by reference.
class Desenho {
public:
    Desenho(QPainter &p, const Definicoes &d, const QString &nomeLoja, double dpi)
        : p_(p), d_(d), nome_(nomeLoja.trimmed()), dpi_(dpi)
    {
        const double interiorAltura = d.altura - 2 * d.margemInterior;
        // In device dots: at 1200 dpi, 4.2 mm is about 198 dots.
        linha_ = px(std::min(interiorAltura * kLinhaParte, kLinhaMaxMm));
        fonteNome_ = QFont(QStringLiteral("Arial"));
        fonteNome_.setBold(true);
        // Text is 1/1.2 of the line, converted from dots to points: 198 / 1.2 × 72 / 1200 ≈ 9.9
        // pt.
        fonteNome_.setPointSizeF(linha_ / 1.2 * 72.0 / dpi_);
        fonteCodigo_ = QFont(QStringLiteral("Arial"));
        fonteCodigo_.setPointSizeF(linha_ / 1.2 * 72.0 / dpi_);
        // Measured on the device so that elision matches its resolution; optional because
        // QFontMetricsF has no default constructor.
        metricasNome_.emplace(fonteNome_, p.device());
        larguraInterior_ = px(d.largura - 2 * d.margemInterior);
        nomeCortado_ = metricasNome_->elidedText(nome_, Qt::ElideRight, larguraInterior_);
        p_.setPen(Qt::NoPen);
        p_.setBrush(Qt::black);
        barras_.reserve(64);
    }

    double px(double mm) const { return mm * dpi_ / kMmPorPolegada; }

    // The label at slot (from the page's first) for the encoded symbol; false when the bars do
    // not fit at the narrowest readable width.
    bool etiqueta(int slot, const Simbolo &s)
    {
        const double total = s.modulos + s.zonaEsquerda + s.zonaDireita;
        // Whole device dots per module, so that every bar prints the same width.
        double modulo = std::floor(std::min(larguraInterior_ / total, px(kModuloMaximoMm)));
        if (modulo < 1 || modulo * kMmPorPolegada / dpi_ < kModuloMinimoMm - 1e-9)
            return false;

        // Slots fill rows left to right: with 3 columns, slot 4 is column 1, row 1.
        const int coluna = slot % d_.colunas, linha = slot / d_.colunas;
        const double esquerda = px(d_.x(coluna) + d_.margemInterior);
        const double topo = px(d_.y(linha) + d_.margemInterior);
        const double fundo = px(d_.y(linha) + d_.altura - d_.margemInterior);
        const double folga = linha_ * 0.15;

        double barrasTopo = topo;
        if (!nome_.isEmpty()) {
            p_.setFont(fonteNome_);
            p_.setPen(Qt::black);
            p_.drawText(QRectF(esquerda, topo, larguraInterior_, linha_), Qt::AlignHCenter | Qt::AlignVCenter, nomeCortado_);
            barrasTopo += linha_ + folga;
        }
        // The code's line sits at the bottom of the inner area; the bars take the height left
        // between it and the name or the top.
        const double textoTopo = fundo - linha_;
        const double barrasAltura = textoTopo - folga - barrasTopo;

        const double largura = s.modulos * modulo;
        // The bars are centred in the inner width, with their edges rounded to whole dots.
        const double x0 = std::round(esquerda + (larguraInterior_ - largura) / 2);
        barras_.clear();
        for (const Barra &b : s.barras)
            barras_.append(QRectF(x0 + std::round(b.x * modulo), barrasTopo + b.topo * barrasAltura,
                                  std::round(b.largura * modulo), b.altura * barrasAltura));
        p_.setPen(Qt::NoPen);
        p_.drawRects(barras_);

        p_.setFont(fonteCodigo_);
        p_.setPen(Qt::black);
        p_.drawText(QRectF(esquerda, textoTopo, larguraInterior_, linha_), Qt::AlignHCenter | Qt::AlignVCenter, s.lido);
        return true;
    }

private:
    QPainter &p_;
    const Definicoes &d_;
    QString nome_;
    double dpi_;
    double linha_ = 0;
    double larguraInterior_ = 0;
    QFont fonteNome_, fonteCodigo_;
    std::optional<QFontMetricsF> metricasNome_;
    QString nomeCortado_;
    QList<QRectF> barras_;
};

} // namespace

void preparaPagina(QPagedPaintDevice &device, const Definicoes &d)
{
    // A page wider than tall (a label printer's) is given as the portrait size turned, so that
    // the page comes out as wide as the label instead of being turned back upright.
    const bool deitada = d.pagina.width() > d.pagina.height();
    // FuzzyMatch lets a size close to a standard one take that standard. A 62x29 page is given as
    // 29 × 62 and laid out landscape.
    const QPageSize size(deitada ? d.pagina.transposed() : d.pagina, QPageSize::Millimeter, d.nomePagina,
                         QPageSize::FuzzyMatch);
    // No margins, since x and y measure from the page's corner.
    device.setPageLayout(QPageLayout(size, deitada ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

Resultado desenhaEtiquetas(QPagedPaintDevice &device, const Definicoes &d, const QString &nomeLoja,
                           const QStringList &codigos, const Progresso &progresso)
{
    Resultado r;
    QPainter p;
    if (!p.begin(&device))
        rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível começar a imprimir as etiquetas."));
    // Turned off so that bar edges are not blended into grey.
    p.setRenderHint(QPainter::Antialiasing, false);
    Desenho desenho(p, d, nomeLoja, device.logicalDpiX());
    Codificador codificador;
    Simbolo simbolo;
    QString why;
    int slot = 0;
    for (const QString &codigo : codigos) {
        if (!codificador.codifica(codigo, d.simbologia, simbolo, &why)) {
            r.recusados << QStringLiteral("%1: %2").arg(codigo, why);
            continue;
        }
        // A new page starts only when a drawable code finds the sheet full, so no blank page ends
        // the run. If progress returns false, the run stops before that page.
        if (slot == d.porPagina()) {
            ++r.paginas;
            if (progresso && !progresso(r.impressas)) {
                r.completo = false;
                break;
            }
            if (!device.newPage()) {
                p.end();
                rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível começar uma nova página de etiquetas."));
            }
            slot = 0;
        }
        // The slot stays free, so the next code takes it.
        if (!desenho.etiqueta(slot, simbolo)) {
            r.recusados << QStringLiteral("%1: o código de barras não cabe na etiqueta de %2 mm com barras de pelo menos %3 mm")
                               .arg(codigo, QString::number(d.largura, 'g', 6), QString::number(kModuloMinimoMm));
            continue;
        }
        ++slot;
        ++r.impressas;
    }
    // Counts the last, partly filled page; a run whose codes were all refused counts 0 pages.
    if (r.completo && slot > 0)
        ++r.paginas;
    // A stopped run sends nothing to a printer (a PDF is dropped by its writer).
    if (auto *printer = dynamic_cast<QPrinter *>(&device); printer && !r.completo)
        printer->abort();
    if (!p.end())
        rt::raise(rt::PathFileAccess, QStringLiteral("Não foi possível terminar a impressão das etiquetas."));
    // The final progress call carries the full count, and is made only for a completed run.
    if (r.completo && progresso)
        progresso(r.impressas);
    return r;
}

Resultado escrevePdf(const QString &path, const Definicoes &d, const QString &nomeLoja, const QStringList &codigos,
                     const Progresso &progresso)
{
    const auto falhou = [&](const QString &why) {
        rt::raise(rt::PathFileAccess,
                  QStringLiteral("Não foi possível escrever %1: %2").arg(QDir::toNativeSeparators(path), why));
    };
    // QSaveFile writes to a temporary file that replaces path only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        falhou(file.errorString());
    Resultado r;
    {
        // Scoped so that the writer is gone before the file is committed or cancelled.
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Dorvos"));
        pdf.setTitle(QStringLiteral("Etiquetas"));
        pdf.setResolution(1200);
        preparaPagina(pdf, d);
        r = desenhaEtiquetas(pdf, d, nomeLoja, codigos, progresso);
    }
    if (!r.completo) {
        file.cancelWriting();
        return r;
    }
    if (!file.commit())
        falhou(file.errorString());
    return r;
}

} // namespace etiquetas

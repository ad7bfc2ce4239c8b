/*
 * Turns the [etiquetas] keys into a Definicoes and refuses any layout that cannot print. Leitor
 * reads each key. It returns nothing for an absent or blank key, and raises error 75 with the
 * file, key, value and expected form for an unusable one. lerDefinicoes applies symbology, page,
 * grid and spacing in that order, then checks the grid against the page and each label's inner
 * area. Definicoes::x and y place the labels, centring the grid when no margin is set, and the
 * same functions measure the fit.
 */
#include "labels/definicoes.h"

#include "platform/runtime.h"
#include "settings/modulo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace etiquetas {

namespace {

// Below these the bars and the two lines of text no longer fit inside a label.
constexpr double kLarguraUtilMinima = 20;
constexpr double kAlturaUtilMinima = 10;
// With three labels of 70.003 mm the grid is 210.009 mm wide. On A4 it starts at 0 and ends within
// 0.01 mm of the edge, so it passes.
constexpr double kFolga = 0.01; // mm: rounding in the settings never refuses a grid that fits

class Leitor {
public:
    // Holds ini by reference, so the map must outlive the reader, as it does within lerDefinicoes.
    Leitor(const QMap<QString, QString> &ini, const QString &file) : ini_(ini), file_(file) {}

    [[noreturn]] void recusa(const QString &why) const
    {
        rt::raise(rt::PathFileAccess, QStringLiteral("O ficheiro de configuração %1 %2.")
                                          .arg(QDir::toNativeSeparators(file_), why));
    }
    [[noreturn]] void invalido(const QString &key, const QString &value, const QString &expected) const
    {
        recusa(QStringLiteral("tem um valor inválido em etiquetas/%1: «%2» (%3)").arg(key, value, expected));
    }

    // The value of key, trimmed; null when absent or empty.
    QString texto(const QString &key) const
    {
        const QString v = ini_.value(key).trimmed();
        return v.isEmpty() ? QString() : v;
    }

    std::optional<double> milimetros(const QString &key, bool zeroAllowed) const
    {
        const QString v = texto(key);
        if (v.isNull())
            return std::nullopt;
        bool ok = false;
        const double mm = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // Accepted range: above 0, or from 0 when zero is allowed, up to 2000 mm.
        if (!ok || !(zeroAllowed ? mm >= 0 : mm > 0) || mm > 2000)
            invalido(key, v, zeroAllowed ? QStringLiteral("milímetros, 0 ou mais") : QStringLiteral("milímetros, mais de 0"));
        return mm;
    }

    std::optional<int> inteiro(const QString &key) const
    {
        const QString v = texto(key);
        if (v.isNull())
            return std::nullopt;
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < 1 || n > 100)
            invalido(key, v, QStringLiteral("um número inteiro de 1 a 100"));
        return n;
    }

private:
    const QMap<QString, QString> &ini_;
    QString file_;
};

} // namespace

double Definicoes::x(int coluna) const
{
    const double grelha = colunas * largura + (colunas - 1) * espacoHorizontal;
    // A given margin wins, even 0. A grid wider than the page starts at 0 rather than off its
    // edge.
    const double inicio = margemEsquerda ? *margemEsquerda : std::max(0.0, (pagina.width() - grelha) / 2);
    return inicio + coluna * (largura + espacoHorizontal);
}

double Definicoes::y(int linha) const
{
    // Defaults: 8 × 37 = 296 mm of grid on a 297 mm page, so the first row starts 0.5 mm down.
    const double grelha = linhas * altura + (linhas - 1) * espacoVertical;
    const double inicio = margemSuperior ? *margemSuperior : std::max(0.0, (pagina.height() - grelha) / 2);
    return inicio + linha * (altura + espacoVertical);
}

Definicoes lerDefinicoes(const QMap<QString, QString> &ini, const QString &file)
{
    const Leitor l(ini, file);
    Definicoes d;

    if (const QString s = l.texto(QStringLiteral("simbologia")); !s.isNull()) {
        // Case, hyphens and spaces are dropped, so "EAN-13", "ean 13" and "Code128" all match.
        const QString k = s.toLower().remove(QLatin1Char('-')).remove(QLatin1Char(' '));
        if (k == QLatin1String("code128"))
            d.simbologia = Simbologia::Code128;
        else if (k == QLatin1String("ean13"))
            d.simbologia = Simbologia::Ean13;
        else
            l.invalido(QStringLiteral("simbologia"), s, QStringLiteral("code128 ou ean13"));
    }

    if (const QString p = l.texto(QStringLiteral("pagina")); !p.isNull()) {
        static const QRegularExpression medida(
            QStringLiteral(R"(^\s*(\d+(?:[.,]\d+)?)\s*[xX×]\s*(\d+(?:[.,]\d+)?)\s*(?:mm)?\s*$)"));
        // Named sizes are compared upper-cased, so "a4", "Letter" and "carta" are accepted.
        const QString k = p.toUpper();
        if (k == QLatin1String("A4"))
            d.pagina = {210, 297};
        else if (k == QLatin1String("A5"))
            d.pagina = {148, 210};
        else if (k == QLatin1String("LETTER") || k == QLatin1String("CARTA"))
            d.pagina = {215.9, 279.4};
        else if (const auto m = medida.match(p); m.hasMatch()) {
            const double w = m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
            const double h = m.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
            if (w < 10 || h < 10 || w > 2000 || h > 2000)
                l.invalido(QStringLiteral("pagina"), p, QStringLiteral("cada medida de 10 a 2000 mm"));
            d.pagina = {w, h};
        } else {
            l.invalido(QStringLiteral("pagina"), p, QStringLiteral("A4, A5, Letter ou LARGURAxALTURA em mm, por exemplo 62x29"));
        }
        d.nomePagina = p;
        // A page given by its size is a label printer's: one label filling it, unless the grid
        // is set too.
        const bool grelhaDada = ini.contains(QStringLiteral("largura")) || ini.contains(QStringLiteral("altura"))
                                || ini.contains(QStringLiteral("colunas")) || ini.contains(QStringLiteral("linhas"));
        // Only a size given as numbers fills the page with one label; A4 and the other names keep
        // the default grid. A page of 62x29 gives one label of 62 × 29 mm with an inner margin of
        // min(4, 2.9) = 2.9 mm.
        if (medida.match(p).hasMatch() && !grelhaDada) {
            d.colunas = d.linhas = 1;
            d.largura = d.pagina.width();
            d.altura = d.pagina.height();
            d.margemInterior = std::min(d.margemInterior, std::min(d.largura, d.altura) / 10);
        }
    }

    // Read after the page, so each grid key given overrides what the page set.
    if (auto v = l.inteiro(QStringLiteral("colunas")))
        d.colunas = *v;
    if (auto v = l.inteiro(QStringLiteral("linhas")))
        d.linhas = *v;
    if (auto v = l.milimetros(QStringLiteral("largura"), false))
        d.largura = *v;
    if (auto v = l.milimetros(QStringLiteral("altura"), false))
        d.altura = *v;
    // Assigned even when absent: a missing key leaves the margin empty, which centres the grid.
    d.margemEsquerda = l.milimetros(QStringLiteral("margem_esquerda"), true);
    d.margemSuperior = l.milimetros(QStringLiteral("margem_superior"), true);
    if (auto v = l.milimetros(QStringLiteral("espaco_horizontal"), true))
        d.espacoHorizontal = *v;
    if (auto v = l.milimetros(QStringLiteral("espaco_vertical"), true))
        d.espacoVertical = *v;
    if (auto v = l.milimetros(QStringLiteral("margem_interior"), true))
        d.margemInterior = *v;

    const auto mm = [](double v) { return QString::number(v, 'g', 6); };
    // Right edge of the last column, found through x so that margin and centring count: with the
    // defaults, 0 + 2 × 70 + 70 = 210 mm.
    const double ocupaLargura = d.x(d.colunas - 1) + d.largura;
    if (ocupaLargura > d.pagina.width() + kFolga)
        l.recusa(QStringLiteral("pede etiquetas que não cabem na página: %1 colunas de %2 mm (com espaços e margem) "
                                "ocupam %3 mm, e a página %4 tem %5 mm de largura")
                     .arg(d.colunas).arg(mm(d.largura), mm(ocupaLargura), d.nomePagina, mm(d.pagina.width())));
    // With the defaults, 0.5 + 7 × 37 + 37 = 296.5 mm, inside 297.
    const double ocupaAltura = d.y(d.linhas - 1) + d.altura;
    if (ocupaAltura > d.pagina.height() + kFolga)
        l.recusa(QStringLiteral("pede etiquetas que não cabem na página: %1 linhas de %2 mm (com espaços e margem) "
                                "ocupam %3 mm, e a página %4 tem %5 mm de altura")
                     .arg(d.linhas).arg(mm(d.altura), mm(ocupaAltura), d.nomePagina, mm(d.pagina.height())));
    // The defaults leave 62 × 29 mm inside a 4 mm margin; the 62x29 page leaves 56.2 × 23.2 mm.
    if (d.largura - 2 * d.margemInterior < kLarguraUtilMinima || d.altura - 2 * d.margemInterior < kAlturaUtilMinima)
        l.recusa(QStringLiteral("pede etiquetas pequenas demais: dentro da margem interior (%1 mm) uma etiqueta "
                                "precisa de pelo menos %2 x %3 mm, e tem %4 x %5 mm")
                     .arg(mm(d.margemInterior), mm(kLarguraUtilMinima), mm(kAlturaUtilMinima),
                          mm(d.largura - 2 * d.margemInterior), mm(d.altura - 2 * d.margemInterior)));
    return d;
}

// The keys come from startup::loadSettings for that folder; the joined file path only names the
// file in messages.
Definicoes carregarDefinicoes(const QString &folder)
{
    // Read as the rest of dorvos.ini is: an unreadable file raises, commas stay in their values.
    return lerDefinicoes(startup::loadSettings(folder).labels,
                         QDir(folder).filePath(QStringLiteral("dorvos.ini")));
}

} // namespace etiquetas

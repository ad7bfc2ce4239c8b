#pragma once
// The label settings: the [etiquetas] section of dorvos.ini. Every key is optional; the defaults
// print a common A4 sheet of 3 x 8 labels of 70 x 37 mm with Code 128.
//
// Keys (sizes in millimetres, '.' or ',' before decimals):
//   simbologia        code128 | ean13 (EAN-13 for codes of 12 digits, check digit added)
//   pagina            A4 | A5 | Letter | LARGURAxALTURA (e.g. 62x29 for a label printer)
//   colunas, linhas   labels across and down one page
//   largura, altura   size of one label
//   margem_esquerda, margem_superior   where the first label starts; empty = grid centred
//   espaco_horizontal, espaco_vertical gap between labels
//   margem_interior   blank border inside each label
#include <QMap>
#include <QSizeF>
#include <QString>

#include <optional>


namespace etiquetas {

enum class Simbologia { Code128, Ean13 };

struct Definicoes {
    Simbologia simbologia = Simbologia::Code128;
    QString nomePagina = QStringLiteral("A4"); // as written in the settings, for messages
    QSizeF pagina{210, 297};                   // mm, portrait
    int colunas = 3;
    int linhas = 8;
    double largura = 70;
    double altura = 37;
    std::optional<double> margemEsquerda; // empty: centred across the page
    std::optional<double> margemSuperior; // empty: centred down the page
    double espacoHorizontal = 0;
    double espacoVertical = 0;
    double margemInterior = 4;

    int porPagina() const { return colunas * linhas; }
    // Top left corner of the label at column, row (from 0), in mm from the page's corner.
    double x(int coluna) const;
    double y(int linha) const;
};

// Reads the [etiquetas] keys (lower-case name -> value); file names the file in messages. A value that cannot be used
// (not a number, a layout that does not fit the page) raises rt::RuntimeError 75 saying which
// key and what it should be.
Definicoes lerDefinicoes(const QMap<QString, QString> &ini, const QString &file);
// dorvos.ini in folder; a missing file gives the defaults.
Definicoes carregarDefinicoes(const QString &folder);

} // namespace etiquetas

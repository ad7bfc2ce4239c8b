#pragma once
// A card code as barcode bars, through libzint: the bars in modules (the narrowest bar's width),
// ready to be scaled onto a label, and the digits a scanner reads back.
#include "labels/definicoes.h"

#include <QString>

#include <memory>
#include <vector>

struct zint_symbol;

namespace etiquetas {

struct Barra {
    double x = 0, largura = 0; // modules from the symbol's left edge
    double topo = 0, altura = 1; // fractions of the symbol's height
};

struct Simbolo {
    Simbologia simbologia = Simbologia::Code128; // the one used, not always the one asked for
    double modulos = 0;       // width of the bars, quiet zones left out
    double zonaEsquerda = 10; // blank modules a scanner needs either side
    double zonaDireita = 10;
    std::vector<Barra> barras;
    QString lido; // what a scanner reads: the code, or for EAN-13 from 12 digits the code and its check digit
};

// One zint symbol reused for every code: encoding thousands of labels creates none per label.
class Codificador {
public:
    Codificador();
    ~Codificador();
    Codificador(const Codificador &) = delete;
    Codificador &operator=(const Codificador &) = delete;

    // Code 128 by default. With EAN-13 asked for, a code of 12 digits gets EAN-13 and its check
    // digit, and so does a code of 13 digits whose last digit is its check digit; any other code
    // stays Code 128, which reads back as the same digits. False, with why, for a code no
    // scanner would read back as typed: empty, or with characters outside printable ASCII.
    bool codifica(const QString &codigo, Simbologia pedida, Simbolo &out, QString *why = nullptr);

private:
    bool zint(int symbology, const QByteArray &data, Simbolo &out, QString *why);
    zint_symbol *symbol_;
};

// The EAN-13 check digit of 12 digits.
int digitoControloEan13(const QString &doze);

} // namespace etiquetas

/*
 * Turns a card code into bars measured in modules, using one zint symbol that is reused for every
 * code. codifica checks the code and chooses EAN-13 or Code 128. zint then clears the symbol,
 * encodes the bytes to a vector and converts each bar rectangle from zint's units into modules
 * across and fractions of the height down.
 */
#include "labels/codigo_barras.h"

#include <zint.h>

#include <new>

namespace etiquetas {

namespace {
bool soDigitos(const QString &s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

int digitoControloEan13(const QString &doze)
{
    int soma = 0;
    // Needs at least 12 characters, all digits; codifica calls it only after soDigitos and a
    // length of 12 or 13.
    for (int i = 0; i < 12; ++i)
        soma += (doze[i].unicode() - '0') * (i % 2 ? 3 : 1);
    // Weights run 1, 3, 1, … from the left: for 000000000001 soma is 3 and the digit is 7. The
    // outer % 10 turns a sum ending in 0 into 0 instead of 10.
    return (10 - soma % 10) % 10;
}

Codificador::Codificador() : symbol_(ZBarcode_Create())
{
    if (!symbol_)
        throw std::bad_alloc();
}

Codificador::~Codificador() { ZBarcode_Delete(symbol_); }

bool Codificador::codifica(const QString &codigo, Simbologia pedida, Simbolo &out, QString *why)
{
    if (codigo.isEmpty()) {
        if (why)
            *why = QStringLiteral("código vazio");
        return false;
    }
    for (const QChar c : codigo) {
        if (c.unicode() < 32 || c.unicode() > 126) {
            if (why)
                *why = QStringLiteral("o carácter «%1» não se lê num código de barras").arg(c);
            return false;
        }
    }
    // Every character passed the 32 to 126 check, so the Latin-1 bytes hold the code exactly.
    const QByteArray data = codigo.toLatin1();
    if (pedida == Simbologia::Ean13 && soDigitos(codigo)
        && (codigo.size() == 12 || (codigo.size() == 13 && digitoControloEan13(codigo) == codigo[12].unicode() - '0'))) {
        if (!zint(BARCODE_EANX, data, out, why))
            return false;
        out.simbologia = Simbologia::Ean13;
        // EAN-13's quiet zones: 11 modules before, 7 after.
        out.zonaEsquerda = 11;
        out.zonaDireita = 7;
        // For 13 digits the last one was just checked, so this rebuilds the same code; for 12 it
        // appends the check digit.
        out.lido = codigo.left(12) + QString::number(digitoControloEan13(codigo));
        return true;
    }
    if (!zint(BARCODE_CODE128, data, out, why))
        return false;
    out.simbologia = Simbologia::Code128;
    out.zonaEsquerda = out.zonaDireita = 10;
    out.lido = codigo;
    return true;
}

bool Codificador::zint(int symbology, const QByteArray &data, Simbolo &out, QString *why)
{
    ZBarcode_Clear(symbol_);
    symbol_->symbology = symbology;
    symbol_->show_hrt = 0; // the digits are drawn by the label, in its own font
    symbol_->whitespace_width = 0;
    symbol_->border_width = 0;
    symbol_->scale = 1;
    symbol_->input_mode = DATA_MODE;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol_, reinterpret_cast<const unsigned char *>(data.constData()),
                                                     int(data.size()), 0);
    // Return codes below ZINT_ERROR are warnings and still give a symbol.
    if (rc >= ZINT_ERROR || !symbol_->vector || symbol_->width <= 0) {
        if (why)
            *why = QString::fromLatin1(symbol_->errtxt);
        return false;
    }
    const zint_vector *v = symbol_->vector;
    // zint's units per module: a vector 190 wide for a 95-module symbol gives 2.
    const double porModulo = v->width / symbol_->width;
    out.modulos = symbol_->width;
    out.barras.clear();
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next) {
        if (r->colour != -1 && r->colour != 7) // foreground or black; anything else is not a bar
            continue;
        out.barras.push_back({r->x / porModulo, r->width / porModulo, r->y / v->height, r->height / v->height});
    }
    return !out.barras.empty();
}

} // namespace etiquetas

#include "platform/runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rt {

namespace {

// Numbers without their own text get the generic application-error text.
QString standardDescription(int number)
{
    switch (number) {
    case InvalidCall: return QStringLiteral("Chamada de procedimento ou argumento inválido");
    case Overflow: return QStringLiteral("Capacidade excedida");
    case TypeMismatch: return QStringLiteral("Tipos incompatíveis");
    case FileNotFound: return QStringLiteral("Ficheiro não encontrado");
    case InputPastEnd: return QStringLiteral("Leitura após o fim do ficheiro");
    case PathFileAccess: return QStringLiteral("Erro de acesso ao caminho/ficheiro");
    case PathNotFound: return QStringLiteral("Caminho não encontrado");
    default: return QStringLiteral("Erro de aplicação");
    }
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isExponentMark(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    return u == u'E' || u == u'D';
}

// An exponent (E or D, optional sign, digits) at i: appended to plain as "e..." and the
// position after it returned; without one (or without its digits) plain is left alone and i returned.
qsizetype readExponent(QStringView s, qsizetype i, QString &plain)
{
    // With no digits after the mark, as in "1E+", plain is untouched and i is returned, so
    // parseLocaleNumber rejects the leftover "E+" and Val ignores it.
    if (i >= s.size() || !isExponentMark(s.at(i)))
        return i;
    qsizetype j = i + 1;
    QString exponent = QStringLiteral("e");
    if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
        exponent += s.at(j++);
    const qsizetype start = j;
    while (j < s.size() && isDigit(s.at(j)))
        exponent += s.at(j++);
    if (j == start)
        return i;
    plain += exponent;
    return j;
}

// Digits already checked: "[-]int[.frac][e[-]exp]" in the C locale. Overflow gives +-inf,
// underflow gives 0.
double toDouble(const QString &plain)
{
    bool ok = false;
    const double d = QLocale::c().toDouble(plain, &ok);
    // A failed conversion gives 0, but an infinite result is kept so that CDbl and IsNumeric can
    // tell overflow apart.
    if (!ok && !std::isinf(d))
        return 0.0;
    return d;
}

// Hex or octal digits after &H / &O; short forms are 16- or 32-bit signed, as literals are.
double radixValue(const QString &s, qsizetype from, int base)
{
    // big holds the value of any number of digits; value keeps only the first 16, for the width
    // checks.
    double big = 0.0;
    quint64 value = 0;
    int count = 0;
    for (qsizetype i = from; i < s.size(); ++i) {
        const char16_t c = s.at(i).toUpper().unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        // Stops at the first digit outside the base, so "&O78" reads only the 7.
        if (d < 0 || d >= base)
            break;
        big = big * base + d;
        if (count < 16)
            value = value * base + quint64(d);
        ++count;
    }
    // Short forms wrap to signed: "&HFFFF" gives -1, "&H10000" (5 digits) gives 65536,
    // "&HFFFFFFFF" gives -1, and octal "&O177777" (6 digits, 65535) gives -1.
    const bool fits16 = base == 16 ? count <= 4 : (count <= 6 && value <= 0xFFFF);
    const bool fits32 = base == 16 ? count <= 8 : (count <= 11 && value <= 0xFFFFFFFFu);
    if (fits16)
        return double(qint16(quint16(value)));
    if (fits32)
        return double(qint32(quint32(value)));
    return big;
}

// A default Parsed has ok false, so each "return {}" below means "not a number".
struct Parsed {
    bool ok = false;
    double value = 0.0;
};

// Locales that group with a (narrow) no-break space: users type a plain blank there.
bool isSpaceLike(QChar c) { return c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char(' '); }

// The locale-aware reading shared by IsNumeric and the conversions.
Parsed parseLocaleNumber(const QString &text, const QLocale &locale)
{
    // Only blanks and tabs are trimmed, and a text of nothing else is not numeric.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype b = 0, e = text.size();
    while (b < e && blank(text.at(b)))
        ++b;
    while (e > b && blank(text.at(e - 1)))
        --e;
    QStringView s = QStringView(text).mid(b, e - b);
    if (s.isEmpty())
        return {};

    const QString minus = locale.negativeSign(), plus = locale.positiveSign();
    // Signs are tried at the start and only then at the end, and one at most is removed, so "12-"
    // is -12 while "-12-" keeps a trailing "-" and fails the end check.
    auto signAt = [&](QStringView v, bool atStart, bool &negative) -> qsizetype {
        for (const QString &sign : {QStringLiteral("-"), minus, QStringLiteral("+"), plus}) {
            if (sign.isEmpty())
                continue;
            if (atStart ? v.startsWith(sign) : v.endsWith(sign)) {
                negative = sign == QLatin1String("-") || sign == minus;
                return sign.size();
            }
        }
        return 0;
    };
    bool negative = false;
    if (const qsizetype n = signAt(s, true, negative))
        s = s.mid(n);
    else if (const qsizetype n = signAt(s, false, negative))
        s.chop(n);

    const QString group = locale.groupSeparator();
    const QString point = locale.decimalPoint();
    const bool spaceGroup = group.size() == 1 && isSpaceLike(group.at(0));
    // Length of a group separator at i, 0 if none.
    auto groupAt = [&](qsizetype i) -> qsizetype {
        if (spaceGroup)
            return isSpaceLike(s.at(i)) ? 1 : 0;
        return !group.isEmpty() && s.mid(i).startsWith(group) ? group.size() : 0;
    };

    QString plain;
    if (negative)
        plain += QLatin1Char('-');
    qsizetype i = 0;
    int digits = 0;
    // A group separator counts only after a digit and before another, and its spacing is not
    // checked: a locale grouping with ',' reads "1,2,3" as 123, and one grouping with '.' reads
    // "1.5" as 15.
    while (i < s.size()) {
        if (isDigit(s.at(i))) {
            plain += s.at(i++);
            ++digits;
        } else if (const qsizetype g = digits > 0 ? groupAt(i) : 0;
                   g > 0 && i + g < s.size() && isDigit(s.at(i + g))) {
            i += g;
        } else {
            break;
        }
    }
    // The fraction may be empty or stand alone, so "5." and ".5" both have digits.
    if (!point.isEmpty() && s.mid(i).startsWith(point)) {
        i += point.size();
        plain += QLatin1Char('.');
        while (i < s.size() && isDigit(s.at(i))) {
            plain += s.at(i++);
            ++digits;
        }
    }
    // A lone sign or decimal point has no digits and is rejected.
    if (digits == 0)
        return {};
    i = readExponent(s, i, plain);
    // Any character left over, such as a second sign or letters, makes the whole text non-numeric.
    if (i != s.size())
        return {};
    return {true, toDouble(plain)};
}

// Halves go to the even neighbour, as the runtime's conversions to whole numbers do.
double roundHalfEven(double v)
{
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, which is odd)
    // gives -2.
    const double r = std::floor(v);
    const double diff = v - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0))
        return r + 1.0;
    return r;
}

template <typename T>
T toWhole(double value)
{
    // NaN fails every comparison, so the range test below would let it through.
    if (std::isnan(value))
        raise(Overflow);
    const double r = roundHalfEven(value);
    // The range is checked after rounding: for qint16, 32767.4 gives 32767 but 32767.5 rounds to
    // 32768 and overflows, while -32768.5 rounds up to -32768 and fits.
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        raise(Overflow);
    return static_cast<T>(r);
}

struct Mask {
    QString prefix, suffix;
    bool group = false;
    bool hasPoint = false;
    int minInt = 0;
    int decimals = 0;
    int minDecimals = 0;
};

bool isPlaceholder(QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('0'); }

// Prefix and suffix are whatever lies outside the first and last of "#0.,". A comma groups only
// after a placeholder. minInt counts from the first '0' of the whole part to its end, so "#,##0"
// gives 1 and "0##" gives 3. minDecimals is the position of the last '0' after the point, so
// ".#0#" gives 3 decimals with 2 kept.
Mask parseMask(const QString &mask)
{
    Mask m;
    auto numeric = [](QChar c) { return isPlaceholder(c) || c == QLatin1Char('.') || c == QLatin1Char(','); };
    qsizetype first = 0, last = mask.size();
    while (first < mask.size() && !numeric(mask.at(first)))
        ++first;
    while (last > first && !numeric(mask.at(last - 1)))
        --last;
    m.prefix = mask.left(first);
    m.suffix = mask.mid(last);
    const QStringView body = QStringView(mask).mid(first, last - first);
    const qsizetype dot = body.indexOf(QLatin1Char('.'));
    const QStringView whole = dot < 0 ? body : body.left(dot);
    int placeholders = 0;
    for (QChar c : whole) {
        if (c == QLatin1Char(','))
            m.group = m.group || placeholders > 0;
        else if (c == QLatin1Char('0') && m.minInt == 0)
            m.minInt = 1;
        else if (isPlaceholder(c) && m.minInt > 0)
            ++m.minInt;
        if (isPlaceholder(c))
            ++placeholders;
    }
    if (dot >= 0) {
        m.hasPoint = true;
        for (QChar c : body.mid(dot + 1)) {
            if (!isPlaceholder(c))
                continue;
            ++m.decimals;
            if (c == QLatin1Char('0'))
                m.minDecimals = m.decimals;
        }
    }
    return m;
}

// Adds one unit in the last place of a string of decimal digits; true when it carries out.
bool incrementDigits(QString &digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return false;
        }
    }
    return true;
}

} // namespace

// what_ is built once and stored, so what() points at data that lives as long as the error.
RuntimeError::RuntimeError(int number, QString description)
    : number_(number),
      description_(description.isEmpty() ? standardDescription(number) : std::move(description)),
      what_(QStringLiteral("Erro %1: %2").arg(number).arg(description_).toUtf8())
{
}

void raise(int number, const QString &description)
{
    throw RuntimeError(number, description);
}

// Blanks are removed everywhere, not only at the ends, so "1 2 3" reads as 123. Reading stops at
// the first character that does not fit, so "12abc" gives 12.
double Val(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;

    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar kind = s.at(1).toUpper();
        if (kind == QLatin1Char('H'))
            return radixValue(s, 2, 16);
        if (kind == QLatin1Char('O'))
            return radixValue(s, 2, 8);
        // An '&' followed by anything but H or O gives 0. A lone "&" is too short for this branch
        // and gives 0 below.
        return 0.0;
    }

    QString plain;
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        plain += s.at(i++);
    int digits = 0;
    while (i < s.size() && isDigit(s.at(i))) {
        plain += s.at(i++);
        ++digits;
    }
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        plain += s.at(i++);
        while (i < s.size() && isDigit(s.at(i))) {
            plain += s.at(i++);
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    // The returned position is not needed, since text after the number is ignored.
    readExponent(s, i, plain);
    return toDouble(plain);
}

bool IsNumeric(const QString &text, const QLocale &locale)
{
    const Parsed p = parseLocaleNumber(text, locale);
    // A number too large to hold, such as "1E999", parses but is infinite, so it is not numeric
    // here while CDbl raises 6 for it.
    return p.ok && std::isfinite(p.value);
}

double CDbl(const QString &text, const QLocale &locale)
{
    const Parsed p = parseLocaleNumber(text, locale);
    if (!p.ok)
        raise(TypeMismatch);
    if (!std::isfinite(p.value))
        raise(Overflow);
    return p.value;
}

// The text goes through CDbl first, so non-numeric text raises 13 before any range check.
qint32 CLng(const QString &text, const QLocale &locale) { return CLng(CDbl(text, locale)); }
qint16 CInt(const QString &text, const QLocale &locale) { return CInt(CDbl(text, locale)); }
qint32 CLng(double value) { return toWhole<qint32>(value); }
qint16 CInt(double value) { return toWhole<qint16>(value); }

QString Format(double value, const QString &mask, const QLocale &locale)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (mask.isEmpty())
        return QString::number(value, 'g', 15).replace(QLatin1Char('.'), locale.decimalPoint());
    const Mask m = parseMask(mask);

    // Fifteen significant digits, as the runtime shows a double; rounding works on them.
    const QByteArray sci = QByteArray::number(std::fabs(value), 'e', 14); // d.dddddddddddddde+XX
    const QString mantissa = QString::fromLatin1(sci.left(1) + sci.mid(2, 14));
    const int pointPos = sci.mid(sci.indexOf('e') + 1).toInt() + 1; // digits before the point
    QString whole, frac;
    if (pointPos <= 0) {
        frac = QString(-pointPos, QLatin1Char('0')) + mantissa;
    } else if (pointPos >= mantissa.size()) {
        whole = mantissa + QString(pointPos - mantissa.size(), QLatin1Char('0'));
    } else {
        whole = mantissa.left(pointPos);
        frac = mantissa.mid(pointPos);
    }
    if (frac.size() > m.decimals) {
        // Only the first dropped digit decides, and the magnitude is rounded, so halves go away
        // from zero. 2.345 renders as "2.34500000000000", so "0.00" gives 2.35.
        const bool up = frac.at(m.decimals) >= QLatin1Char('5'); // halves away from zero
        frac.truncate(m.decimals);
        if (up && incrementDigits(frac) && incrementDigits(whole))
            whole.prepend(QLatin1Char('1'));
    }
    frac = frac.leftJustified(m.decimals, QLatin1Char('0'));

    qsizetype lead = 0;
    while (lead < whole.size() && whole.at(lead) == QLatin1Char('0'))
        ++lead;
    whole.remove(0, lead);
    // Zero is judged before padding, so -0.001 with "0.00" prints "0.00" with no minus sign.
    const bool isZero =
        whole.isEmpty() && std::all_of(frac.cbegin(), frac.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    // A mask with only '#' leaves whole empty, so a value rounding below one prints no digits
    // before the point.
    if (whole.size() < m.minInt)
        whole = whole.rightJustified(m.minInt, QLatin1Char('0'));
    // Zeros past the last '0' of the mask's fraction are dropped.
    while (frac.size() > m.minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);

    if (m.group) {
        const QString sep = locale.groupSeparator();
        // Separators go in every three digits from the right: "1234567" becomes "1,234,567".
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, sep);
    }
    QString out;
    // The minus sign goes before the prefix.
    if (value < 0 && !isZero)
        out += QLatin1Char('-');
    out += m.prefix + whole;
    if (m.hasPoint)
        out += locale.decimalPoint() + frac;
    return out + m.suffix;
}

QString FormatText(const QString &text, const QString &mask, const QLocale &locale)
{
    const Parsed p = parseLocaleNumber(text, locale);
    if (!p.ok || !std::isfinite(p.value))
        return text;
    return Format(p.value, mask, locale);
}

// 5 gives " 5 " and -5 gives "-5 ".
QString PrintNumber(qint64 value)
{
    return (value < 0 ? QString() : QStringLiteral(" ")) + QString::number(value) + QLatin1Char(' ');
}

} // namespace rt

#pragma once
// Conversions with the rules of the original runtime, so that screens, files and reports
// read and print numbers exactly as the shop's users and the sales suite expect.
#include <QLocale>
#include <QString>
#include <exception>

namespace rt {

// Error numbers that screens show to the user.
enum ErrorNumber : int {
    InvalidCall = 5,
    Overflow = 6,
    TypeMismatch = 13,
    FileNotFound = 53,
    InputPastEnd = 62,
    PathFileAccess = 75,
    PathNotFound = 76,
};

// A run-time error with the number that messages show. Without a description it carries
// the runtime's own text for the number.
class RuntimeError : public std::exception {
public:
    explicit RuntimeError(int number, QString description = {});
    int number() const noexcept { return number_; }
    const QString &description() const noexcept { return description_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    int number_;
    QString description_;
    QByteArray what_;
};

[[noreturn]] void raise(int number, const QString &description = {});

// The number a text begins with; blanks, tabs and line feeds are dropped first; '.' is always
// the decimal point; &H / &O read hex / octal; no number gives 0. Never fails.
double Val(const QString &text);

// Locale-aware numeric test: blanks around, one sign before or after, the locale's group
// separator between digits of the whole part (a plain blank too where the locale groups
// with a no-break space), the locale's decimal separator, an optional exponent (E or D).
bool IsNumeric(const QString &text, const QLocale &locale = QLocale());

// Locale-aware conversions to whole numbers, halves to even.
// Not numeric (or empty) raises 13; out of range raises 6.
qint32 CLng(const QString &text, const QLocale &locale = QLocale());
qint16 CInt(const QString &text, const QLocale &locale = QLocale());
qint32 CLng(double value);   // raises 6 out of range
qint16 CInt(double value);   // raises 6 out of range
double CDbl(const QString &text, const QLocale &locale = QLocale()); // raises 13

// Number masks: "###,###,###,###", "###,###", "#,###,###,###", "###,###,###,##0.00", ...
// '#' prints no leading zeros (0 gives "" unless the mask has a '0'), ',' groups with the
// locale's group separator, '.' is the locale's decimal separator. Values are rounded to the
// mask's decimals, halves away from zero. Text before the first and after the last placeholder
// is copied as it stands; an empty mask prints the plain number.
QString Format(double value, const QString &mask, const QLocale &locale = QLocale());
// A text cell formatted through a mask: numeric text is converted first, other text
// (including empty) is returned unchanged, as the runtime does.
QString FormatText(const QString &text, const QString &mask, const QLocale &locale = QLocale());

// A number as a print item: a blank before a positive number (sign position), a blank after.
QString PrintNumber(qint64 value);

} // namespace rt

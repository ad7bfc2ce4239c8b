#pragma once
// Every entry box behaves alike: on getting the focus it turns the highlight colour and its whole
// text is selected, so that typing replaces the old value; on losing it, it turns white again.
#include <QColor>
#include <functional>

class QLineEdit;
class QWidget;

namespace ui {

// &H0000C0C0& and &H00FFFFFF& of the original colour properties.
inline QColor highlightColour() { return QColor(192, 192, 0); }
inline QColor normalColour() { return QColor(255, 255, 255); }

void RealcaCor(QWidget *box);
void SeleccionaTexto(QLineEdit *box);
void RestauraCor(QWidget *box);
// The background colour a box shows now.
QColor backgroundColour(const QWidget *box);

struct FocusSteps {
    std::function<void()> afterGot;   // after highlighting and selecting
    std::function<void()> beforeLost; // before restoring the colour
    std::function<void()> afterLost;  // after restoring the colour
};

// Wires a box's focus events to RealcaCor + SeleccionaTexto and RestauraCor, with extra steps.
void wireFocus(QLineEdit *box, FocusSteps steps = {});

} // namespace ui

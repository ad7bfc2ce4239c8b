#pragma once
// Runs a printout on the printer the settings choose, and tells the user what went wrong or
// where the pages went when there was no printer to send them to.
#include "platform/printer.h"
#include "platform/printer_device.h"

#include <QString>
#include <functional>

class QWidget;

namespace ui {

using PrintTarget = printing::Target;

// Where the settings send printouts (printing::target of [impressao] destino).
PrintTarget printTarget();

using PrintJob = std::function<void(printing::Printer &)>;

// Runs job on the target's printer. A failure shows a message naming it (pages already sent
// stay printed; the page being drawn is abandoned); PDFs written for want of a printer are named
// in a message. Returns whether the job ran to its end.
bool imprime(QWidget *parent, const QString &docName, const PrintJob &job);
bool imprime(QWidget *parent, const QString &docName, const PrintTarget &target, const PrintJob &job);

} // namespace ui

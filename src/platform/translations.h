#pragma once
// Qt's own texts (standard buttons of message boxes, dialogs) in Portuguese, whatever the
// desktop's language: the whole interface is Portuguese.
class QCoreApplication;

namespace translations {

// Installs Qt's Portuguese catalogues into app: the European Portuguese one first, with the
// Brazilian qtbase catalogue for what it lacks (the standard buttons among them). Returns whether
// any was found; without them Qt's English texts stay.
bool installQtPortuguese(QCoreApplication &app);

} // namespace translations

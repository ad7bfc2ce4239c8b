#pragma once
// After a batch run: the offer to print the labels of the cards it added, keyboard first
// (Enter prints, Esc or N skips), with progress for a long run and a message for what went wrong.
#include <QStringList>

#include <functional>

class QWidget;

namespace etiquetas {

// Asks whether to print labels for criados cards; on yes, reads the codes with codigos (after
// the answer, so a "no" costs no query) and prints them where listings go. Every failure is
// shown in a message; nothing is raised.
void ofereceEtiquetas(QWidget *parent, qint64 criados, const std::function<QStringList()> &codigos);

// Prints labels for codigos where listings go, with a progress window that can stop it, and
// tells the user where they went and which codes got none. Returns whether all were printed.
bool imprimeComProgresso(QWidget *parent, const QStringList &codigos);

} // namespace etiquetas

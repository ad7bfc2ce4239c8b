#pragma once
// The movements of one card, read-only, opened from the card screen (Ctrl+M or the grid's
// context menu on a clicked line).
#include "data/database.h"

#include <QDialog>

class QTableWidget;

namespace cards {

class MovimentosCartao : public QDialog {
    Q_OBJECT
public:
    // Reads the movements of the card with the id; a read failure raises rt::RuntimeError.
    MovimentosCartao(const data::Location &where, qint64 id, const QString &codigo, QWidget *parent = nullptr);
    QTableWidget *tabela() const { return tabela_; }

private:
    QTableWidget *tabela_ = nullptr;
};

} // namespace cards

#pragma once
// The operation a screen asks for, by its id: the same id while the user asks again for the same
// thing (a retry after a failure whose outcome was unknown), a new one once it was done or the
// request changed. The data operations apply an id once.
#include <QString>

namespace rt {

// A fresh operation id: a UUID as text whose first 48 bits are the time in milliseconds (the
// layout of a version 7 UUID), so that ids made one after another sit side by side in the
// ledger's unique index instead of each landing on an index page of its own.
QString novoIdOperacao();

class OperacaoPendente {
public:
    QString para(const QString &pedido)
    {
        if (id_.isEmpty() || pedido != pedido_) {
            id_ = novoIdOperacao();
            pedido_ = pedido;
        }
        return id_;
    }
    void feita() { id_.clear(); }

private:
    QString id_;
    QString pedido_;
};

} // namespace rt

#pragma once
// The operation a screen asks for, by its id (a random UUID as text): the same id while the user
// asks again for the same thing (a retry after a failure whose outcome was unknown), a new one
// once it was done or the request changed. The data operations apply an id once.
#include <QString>
#include <QUuid>

namespace rt {

class OperacaoPendente {
public:
    QString para(const QString &pedido)
    {
        if (id_.isEmpty() || pedido != pedido_) {
            id_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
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

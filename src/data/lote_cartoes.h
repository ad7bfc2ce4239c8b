#pragma once
// Card batch creation: a card with 0 dorvos for every number of a run that has none yet.
#include "data/database.h"

#include <QtGlobal>

#include <functional>

namespace data {

struct Lote {
    qint64 criados = 0;   // cards added
    bool completo = true; // false when progress asked to stop
    qint64 maiorBloqueioNs = 0; // longest time one chunk held the write lock, begin to commit
};

struct LoteOpcoes {
    // How long one chunk should hold the write lock: every chunk is measured and the next one
    // sized to fit, with room to spare below the 150 ms others may be kept waiting.
    int alvoMs = 30;
    // SQLite: the write lock is left free this long between chunks. A waiting workstation polls
    // for it (SQLite has no queue): without a pause it waited for the whole run, with 20 ms it
    // gets in at about the next chunk (bench/batch.cpp, contended).
    int pausaMs = 20;
    int codigosFixos = 0; // > 0: every chunk holds this many codes (tests)
};

// Creates, in ascending order, a card for every number from primeiro to ultimo whose code (the
// number in decimal, no leading zeros, '-' when negative) no card has. Existing codes are left
// alone. Work is committed in chunks so that other workstations wait at most one chunk; after each
// one, progress(last number done) runs outside any transaction, and returning false stops the run.
// An error raises rt::RuntimeError with the mapped number; the chunks committed before it stay,
// and running the same range again completes it. primeiro > ultimo creates nothing.
Lote criarCartoes(const Location &where, qint32 primeiro, qint32 ultimo,
                  const std::function<bool(qint32)> &progress = {}, const LoteOpcoes &opcoes = {});

} // namespace data
